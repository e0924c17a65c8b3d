# The product: Tavelo as a 32-bit Windows program.
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-i686.cmake
set(TAVELO_MINGW_TRIPLE i686-w64-mingw32)
set(TAVELO_MINGW_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
