# Tavelo as a 64-bit Windows program, from the same sources: the build the tests run
# under a 64-bit Wine.
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
set(TAVELO_MINGW_TRIPLE x86_64-w64-mingw32)
set(TAVELO_MINGW_PROCESSOR AMD64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
