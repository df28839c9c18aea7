# What both Windows cross builds share; the toolchain files set LEIAUTE_MINGW (the compilers'
# triplet) first. Debian's mingw-w64 compilers, posix thread model (for std::thread and
# std::mutex); the runtime (libgcc, libstdc++, winpthread) linked statically, so that the .exe and
# .dll files need no DLL beside them but Windows' own.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${LEIAUTE_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LEIAUTE_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${LEIAUTE_MINGW}-windres)

# Libraries, headers and CMake packages (Qt among them) come from the target's root only.
set(CMAKE_FIND_ROOT_PATH /usr/${LEIAUTE_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The header-only packages come from this machine (see cmake/windows/cabecalhos_host.cmake).
set(nlohmann_json_DIR ${CMAKE_CURRENT_LIST_DIR}/windows)
set(CLI11_DIR ${CMAKE_CURRENT_LIST_DIR}/windows)
