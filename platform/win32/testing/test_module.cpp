// A shared library that the module loader's tests load by name.

extern "C" __attribute__((visibility("default"))) int TestModuleAnswer() { return 42; }
