# Cross build for 32-bit Windows (i686) with Debian's mingw-w64 compilers.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(LEIAUTE_MINGW i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-comum.cmake)

# This machine runs no 32-bit programs: the 32-bit build is compiled and inspected, not run.
