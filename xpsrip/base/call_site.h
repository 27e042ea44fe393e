// Where an allocation or a report comes from. As a defaulted argument, `CallSite site = CallSite::Here()`, it names the
// caller; std::source_location would do, but clang 14 lacks it.
#pragma once

namespace inkcount {

struct CallSite {
  const char* module = "";
  int line = 0;

  static constexpr CallSite Here(const char* module = __builtin_FILE(), int line = __builtin_LINE()) {
    return {module, line};
  }
};

}  // namespace inkcount
