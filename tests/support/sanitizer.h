#pragma once

// ORVEX_ADDRESS_SANITIZER is defined when the build checks memory with AddressSanitizer: g++
// says so with a macro of its own, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define ORVEX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVEX_ADDRESS_SANITIZER 1
#endif
#endif
