/*
 * Copies each of argv's argc strings, byte for byte, into the argument list.
 */
#include "argumentos.h"

std::vector<std::string> app::Argumentos(int argc, char **argv) {
  return std::vector<std::string>(argv, argv + argc);
}
