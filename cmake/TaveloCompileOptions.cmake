# Every target gets the same floating-point rules: no contraction of a*b+c into a
# fused multiply-add, since that would move the rounding points the results depend on.
add_compile_options(-ffp-contract=off -fno-fast-math -Wall -Wextra)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options(-fno-math-errno)
endif()
include_directories(${PROJECT_SOURCE_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/TaveloSanitize.cmake)

# Warnings as errors (CI builds this way). The production code also keeps to the stricter
# conversion and shadowing warnings; the top-level CMakeLists.txt turns those on for the
# product folders only.
option(TAVELO_WERROR "Treat compiler warnings as errors" OFF)
if(TAVELO_WERROR)
  add_compile_options(-Werror)
  # GCC 12 reports overlapping copies inside std::string concatenation that cannot
  # happen (its bug 105329); only the warning is wrong.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options(-Wno-error=restrict)
  endif()
endif()
set(TAVELO_STRICT_WARNINGS -Wshadow -Wconversion -Wsign-conversion)
