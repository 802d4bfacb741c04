#pragma once
// TK_ASAN is 1 where this translation unit is built with AddressSanitizer:
// g++ defines __SANITIZE_ADDRESS__, clang answers __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define TK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TK_ASAN 1
#endif
#endif
#ifndef TK_ASAN
#define TK_ASAN 0
#endif
