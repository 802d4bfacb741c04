// A module that uses a function nobody defines: the module probe must refuse
// it (layers_test.cpp). It is linked without the check for undefined symbols
// that every other module and shared library gets.
extern "C" int tk_layers_nowhere_defined();

extern "C" __attribute__((visibility("default"))) int tk_layers_calls_nowhere() {
  return tk_layers_nowhere_defined();
}
