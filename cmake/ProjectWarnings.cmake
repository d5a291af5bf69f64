# The one place that sets the warnings for our own code. Third-party headers
# (Qt, GoogleTest) come in as system includes, so -Werror applies to us only.
function(tessaly_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Werror)
endfunction()
