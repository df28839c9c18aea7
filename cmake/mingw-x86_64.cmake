# Cross build for 64-bit Windows (x86_64) with Debian's mingw-w64 compilers.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(LEIAUTE_MINGW x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-comum.cmake)

# Test programs run under Wine (64-bit); tests/windows_wine/wine.sh makes the prefix they use.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/windows_wine/emulador.sh)
