#include "descritores.h"

// A Windows program's standard handles are the system's to give: one that is missing is
// simply absent, never reused by a file the program opens.
void GaranteDescritoresPadrao() {}
