// Whether this build runs under AddressSanitizer, as the compiler says it:
// KV_ASAN is 1 then (GCC's __SANITIZE_ADDRESS__, clang's
// __has_feature(address_sanitizer)), else 0.  Such a build ends with a leak
// check, which the few places that care about it prepare for.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define KV_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_ASAN 1
#endif
#endif
#ifndef KV_ASAN
#define KV_ASAN 0
#endif
