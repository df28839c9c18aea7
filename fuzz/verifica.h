// A property every fuzz target checks: when it fails, libFuzzer sees the abort and keeps the
// input that caused it.
#pragma once

#include <cstdio>
#include <cstdlib>

inline void Verifica(bool ok, const char *o_que) {
  if (!ok) {
    (void)std::fprintf(stderr, "violated: %s\n", o_que);
    std::abort();
  }
}
