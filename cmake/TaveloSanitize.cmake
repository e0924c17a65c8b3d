# Optional instrumented builds, off in the normal build.
#
# TAVELO_SANITIZE: every target with AddressSanitizer and UndefinedBehaviorSanitizer; the
# first report ends the program with a failure, so a test that triggers one fails.
# TAVELO_FUZZ (clang only): the same, plus libFuzzer's coverage instrumentation on every
# library, and the fuzz targets in fuzz/.
option(TAVELO_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TAVELO_FUZZ "Build the libFuzzer targets in fuzz/ (requires clang)" OFF)

set(TAVELO_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

if(TAVELO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TAVELO_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # fuzzer-no-link instruments the libraries for coverage; only the fuzz targets link the
  # fuzzer's main.
  add_compile_options(${TAVELO_SANITIZER_FLAGS} -fsanitize=fuzzer-no-link)
  add_link_options(${TAVELO_SANITIZER_FLAGS})
elseif(TAVELO_SANITIZE)
  add_compile_options(${TAVELO_SANITIZER_FLAGS})
  add_link_options(${TAVELO_SANITIZER_FLAGS})
endif()
