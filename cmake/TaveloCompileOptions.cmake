# Every target gets the same floating-point rules: no contraction of a*b+c into a
# fused multiply-add, since that would move the rounding points the results depend on.
add_compile_options(-ffp-contract=off -fno-fast-math -Wall -Wextra)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options(-fno-math-errno)
endif()
include_directories(${PROJECT_SOURCE_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/TaveloSanitize.cmake)
