// A property every fuzz target checks: when it fails, libFuzzer sees the abort and keeps the
// input that caused it.
#pragma once

#include <cstdio>
#include <cstdlib>

inline void Verifica(bool ok, const char *oQue) {
  if (!ok) {
    (void)std::fprintf(stderr, "violated: %s\n", oQue);
    std::abort();
  }
}
