#pragma once
// kSanitized: whether the tests are built with AddressSanitizer, which
// needs descriptors and memory of its own, so that a test which takes them
// away from a run can step aside.

namespace mero {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace mero
