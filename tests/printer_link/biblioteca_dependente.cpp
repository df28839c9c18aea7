// A library that needs another one which is not where the loader looks (built twice: with
// DEPENDENCIA, the library needed; without, the one that needs it).
#ifdef DEPENDENCIA
int Ausente() {
  return 1;
}
#else
int Ausente();
extern "C" int Dependente() {
  return Ausente();
}
#endif
