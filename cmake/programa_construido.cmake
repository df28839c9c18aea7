# Run by ctest as the test <group>.<program> beside a GoogleTest program's own tests: a program
# that was not built gives ctest no tests to list, which a run filtered by -R or -L would show as
# a pass. This one fails instead, naming the target to build.
#   cmake -DPROGRAMA=<path> -DALVO=<target> -P programa_construido.cmake
if(NOT EXISTS "${PROGRAMA}")
  message(FATAL_ERROR "${ALVO} was not built, so none of its tests ran: build it with "
    "cmake --build --preset <preset> --target ${ALVO}")
endif()
