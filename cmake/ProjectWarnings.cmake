# The one place that sets the warnings for our own code. Third-party headers
# (Qt, GoogleTest) come in as system includes, so -Werror applies to us only.
function(tessaly_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Werror)
  # GCC's flow analysis under the sanitizers' instrumentation reports
  # standard-library internals (std::regex, std::function) as maybe
  # uninitialised; the normal build keeps the warning.
  if(TESSALY_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
endfunction()
