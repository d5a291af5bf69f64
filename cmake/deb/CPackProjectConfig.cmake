# Read by cpack when it runs, whichever generator it runs.
include(${CPACK_TESSALY_SOURCE_DIR}/cmake/SourceDateEpoch.cmake)
tessaly_source_date_epoch(${CPACK_TESSALY_SOURCE_DIR})
