#pragma once
// Whether this code is built under a sanitizer. GCC says so with __SANITIZE_ADDRESS__ and
// __SANITIZE_THREAD__, clang through __has_feature: code that must know (the heap's own
// arrangements, which a sanitizer's heap replaces) asks ONDA_ADDRESS_SANITIZER and
// ONDA_THREAD_SANITIZER, defined as 1 when it is so.

#if defined(__SANITIZE_ADDRESS__)
#define ONDA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ONDA_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define ONDA_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ONDA_THREAD_SANITIZER 1
#endif
#endif
