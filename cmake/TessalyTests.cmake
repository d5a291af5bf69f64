# How tests are registered, once for all of them.
#
#   tessaly_discover_tests(target <gtest_discover_tests arguments>...)
#     gtest_discover_tests, without printed parameter values in the names
#     (NO_PRETTY_VALUES), and except that a test program that was not built
#     (its build failed, or never ran) fails the run as "<target>.NOT_BUILT"
#     with a message saying so, carrying the labels its tests would have
#     carried, instead of a stand-in without them that `ctest -L` leaves out.
#
#   tessaly_add_gtest(name SOURCES file... LIBRARIES lib... [DISCOVER arg...])
#     A GoogleTest program with its own main-less sources, our warnings,
#     and, given DISCOVER, its tests registered by tessaly_discover_tests
#     with those arguments (without it, the caller adds its tests itself).
#
#   tessaly_add_qt_test(name SOURCES file... LIBRARIES lib...)
#     A test program of real dialogs on Qt's offscreen platform, with the Qt
#     test main, the shared Qt helpers, the leak suppressions for the
#     toolkit's caches, the "qt" label and a bound on how long it may hang.
include(GoogleTest)

function(tessaly_discover_tests target)
  # Test names are the suites' own names and their name generators', never
  # a printed parameter: those hold addresses and bytes, differ from build
  # to build, and would make the names hundreds of columns wide.
  gtest_discover_tests(${target} NO_PRETTY_VALUES ${ARGN})
  # gtest_discover_tests appends its own include file; it goes, and ours,
  # which includes it only when the program exists, takes its place.
  get_property(includes DIRECTORY PROPERTY TEST_INCLUDE_FILES)
  list(POP_BACK includes discovered)
  set(labels "")
  list(FIND ARGN LABELS at)
  if(at GREATER -1)
    math(EXPR at "${at} + 1")
    list(GET ARGN ${at} labels)
  endif()
  set(guard ${CMAKE_CURRENT_BINARY_DIR}/${target}_guard.cmake)
  file(GENERATE OUTPUT ${guard} CONTENT
"if(EXISTS [[$<TARGET_FILE:${target}>]])
  include([[${discovered}]])
else()
  add_test(${target}.NOT_BUILT [[${CMAKE_COMMAND}]] -E echo
           [[${target} was not built: the build failed or has not run, so none of its tests ran]])
  set_tests_properties(${target}.NOT_BUILT PROPERTIES WILL_FAIL TRUE LABELS [[${labels}]])
endif()
")
  list(APPEND includes ${guard})
  set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES ${includes})
endfunction()

function(tessaly_add_gtest name)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBRARIES;DISCOVER" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} GTest::gtest_main)
  tessaly_warnings(${name})
  if(arg_DISCOVER)
    tessaly_discover_tests(${name} ${arg_DISCOVER})
  endif()
endfunction()

function(tessaly_add_qt_test name)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} tessaly_qt_test_main)
  tessaly_warnings(${name})
  # Each property holds one entry: gtest_discover_tests splits lists apart.
  tessaly_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      ENVIRONMENT_MODIFICATION
        "LSAN_OPTIONS=set:suppressions=${PROJECT_SOURCE_DIR}/tests/support/qt/lsan-qt.supp:print_suppressions=0"
      LABELS "qt"
      TIMEOUT 120)
endfunction()
