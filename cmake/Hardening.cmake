# The one place that hardens what we build, as Debian builds its own
# packages: every target of every folder below gets it, so any program that
# is added and installed is hardened without a line of its own. The programs
# read datagrams from the network, and one of them may hold cap_net_raw.
#
#   position-independent executables (PIE), so that ASLR moves the program
#   -fstack-protector-strong, and -fstack-clash-protection where the
#                            compiler has it
#   -D_FORTIFY_SOURCE=2      checked libc calls (they need optimisation:
#                            only in the optimised builds, glibc warns in
#                            the others)
#   -fcf-protection          where the compiler has it (x86: CET)
#   -Wl,-z,relro -Wl,-z,now  relocations read-only after start-up, every
#                            symbol bound at once
#
# The sanitizer and fuzzer builds stay as they are: their run-time libraries
# replace the checked calls, and those builds are never shipped. Windows
# (PE, mingw-w64) has hardening of its own and none of these ELF options.
# TESSALY_HARDENED tells the tests whether to expect it.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

set(TESSALY_HARDENED OFF)
if(WIN32 OR TESSALY_SANITIZE OR TESSALY_FUZZ)
  return()
endif()
set(TESSALY_HARDENED ON)

check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong)
foreach(flag -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "TESSALY_HAS${flag}" has)
  check_cxx_compiler_flag(${flag} ${has})
  if(${has})
    add_compile_options(${flag})
  endif()
endforeach()
# A toolchain may define its own level already; ours is the one that counts.
add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
add_link_options(-Wl,-z,relro -Wl,-z,now)
