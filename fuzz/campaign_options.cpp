// Linked into every libFuzzer program: the address sanitizer's defaults for
// a campaign, before what ASAN_OPTIONS says (which still overrides them).
//  - detect_odr_violation=1, intercept_tls_get_addr=0: as in every program of
//    the sanitizer tree (cmake/sanitizer_defaults.cpp). Without the first the
//    programs that link a static library through several shared ones stop at
//    start-up on the definitions they share by design.
//  - quarantine_size_mb=16: freed blocks wait in a quarantine before they are
//    reused, so that a late use of one is still caught. An input frees far
//    less than this; the default of 256 MiB only makes every input touch
//    fresh pages (page faults and their zero fill were a quarter of the time).
//  - malloc_context_size=5: each allocation and release records its stack;
//    five frames name the caller in a report, and the stack of the faulting
//    access is kept whole. The corpus replay of the sanitizer tree shows a
//    finding with every frame.
// Defined here, not weak: it takes the place of the sanitizer tree's weak
// defaults in the libFuzzer programs that tree builds too.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "detect_odr_violation=1:intercept_tls_get_addr=0:quarantine_size_mb=16:malloc_context_size=5";
}
