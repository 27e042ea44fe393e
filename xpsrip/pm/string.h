// Owned text in a pool. It always ends in a zero, for the sake of printf formats; everything else reads it as a view.
#pragma once

#include <string_view>

#include "xpsrip/pm/vector.h"

namespace inkcount {

class PoolString {
 public:
  explicit PoolString(PMPool& pool) : chars_(pool) {}

  PMPool& pool() const { return chars_.pool(); }
  size_t size() const { return chars_.empty() ? 0 : chars_.size() - 1; }
  bool empty() const { return size() == 0; }
  const char* c_str() const { return chars_.empty() ? "" : chars_.data(); }
  std::string_view view() const { return {c_str(), size()}; }
  operator std::string_view() const { return view(); }

  // In Assign and Append the text must not lie in this string. After a failure the string is unchanged.
  [[nodiscard]] bool Assign(std::string_view text, CallSite site = CallSite::Here()) {
    if (!chars_.Reserve(SizeSum(text.size(), 1), site)) return false;
    clear();
    return Append(text, site);
  }

  [[nodiscard]] bool Append(std::string_view text, CallSite site = CallSite::Here()) {
    const size_t oldSize = size();
    if (!chars_.ResizeUninitialized(SizeSum(oldSize, text.size(), 1), site)) return false;
    text.copy(chars_.data() + oldSize, text.size());
    chars_.back() = '\0';
    return true;
  }

  void truncate(size_t length) {
    if (length >= size()) return;
    chars_.truncate(length + 1);
    chars_.back() = '\0';
  }

  void clear() { chars_.clear(); }

  friend bool operator==(const PoolString& a, const PoolString& b) { return a.view() == b.view(); }
  friend bool operator==(const PoolString& a, std::string_view b) { return a.view() == b; }

 private:
  PoolVector<char> chars_;
};

}  // namespace inkcount
