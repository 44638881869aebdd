// A loadable library that is no spell-check driver: it lacks the interface export.
extern "C" __attribute__((visibility("default"))) int NotADriver() { return 0; }
