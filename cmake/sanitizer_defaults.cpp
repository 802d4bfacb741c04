// Linked into every program of the sanitizer tree: the address sanitizer's
// defaults, before what ASAN_OPTIONS says. Weak: a program that needs other
// defaults defines its own.
//  - detect_odr_violation=1: a global defined twice is reported only when the
//    two definitions differ in size. The static libraries are linked into
//    each shared library that needs them, so the same definition is there
//    several times by design (and bound to one copy at load time).
//  - intercept_tls_get_addr=0: the leak checker can misread a dynamic TLS
//    block of a loaded module and crash at exit after every test passed.
extern "C" __attribute__((weak, visibility("default"), used)) const char* __asan_default_options() {
  return "detect_odr_violation=1:intercept_tls_get_addr=0";
}
