// The status idiom. Every layer has an enum of its own whose zero, kOk, is success; a failure is passed up unchanged
// within a layer and translated, visibly, where it crosses into another. Such an enum is declared [[nodiscard]] on a
// line of its own, because clang-format 14 does not recognise a definition that carries the attribute.
#pragma once

#include <type_traits>

namespace inkcount {

template <typename Status>
requires std::is_enum_v<Status>
[[nodiscard]] constexpr bool Failed(Status status) { return status != Status::kOk; }

// For work that must go on after a failure, such as undoing: the earlier failure is the one that counts.
template <typename Status>
[[nodiscard]] constexpr Status FirstFailure(Status earlier, Status later) {
  return Failed(earlier) ? earlier : later;
}

// The fixed number of a status, kind or id, for messages and table look-ups.
template <typename Enum>
[[nodiscard]] constexpr std::underlying_type_t<Enum> ToNumber(Enum value) {
  return static_cast<std::underlying_type_t<Enum>>(value);
}

}  // namespace inkcount

#define RETURN_IF_FAILED(...)                                                \
  do {                                                                       \
    if (const auto failure_ = (__VA_ARGS__); ::inkcount::Failed(failure_)) { \
      return failure_;                                                       \
    }                                                                        \
  } while (false)
