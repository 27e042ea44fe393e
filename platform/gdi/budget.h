// The work and the memory that one playing of a metafile may take.
//
// Work is counted, not timed, so that a page is refused on every machine or on none. Running out is final and is asked
// for once, at the end: until then the code only has to stop early and stay within its lists, not pass failures up.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <type_traits>
#include <utility>

#include "platform/gdi/basics.h"

namespace inkcount::gdi {

class Budget {
 public:
  // A step is about a nanosecond. A fuzzer's takes twenty times as long, and it would report that as a hang.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
  static constexpr int64_t kSteps = 100'000'000;
#else
  static constexpr int64_t kSteps = 2'000'000'000;
#endif
  static constexpr size_t kBytes = size_t{256} << 20;

  // Tells whether the work may be done.
  bool Spend(int64_t steps) {
    steps_ = steps <= steps_ ? steps_ - steps : -1;
    return !exhausted();
  }
  void Exhaust() { steps_ = -1; }
  bool exhausted() const { return steps_ < 0; }

  // Null, with the block left as it was, when the memory cannot be had.
  void* Reallocate(void* block, size_t oldSize, size_t newSize) {
    void* grown = newSize - oldSize <= bytes_ && Spend(newSize / 4) ? std::realloc(block, newSize) : nullptr;
    if (grown) {
      bytes_ -= newSize - oldSize;
    } else {
      Exhaust();
    }
    return grown;
  }
  void Free(void* block, size_t size) {
    std::free(block);
    bytes_ += size;
  }

 private:
  int64_t steps_ = kSteps;
  size_t bytes_ = kBytes;
};

// A growing array for whatever a file decides the size of. When it cannot grow it stays as it is and the budget is
// exhausted.
template <typename T>
class List {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  explicit List(Budget& budget) : budget_(&budget) {}
  List(List&& other) noexcept : budget_(other.budget_) { *this = std::move(other); }
  List& operator=(List&& other) noexcept {
    std::swap(budget_, other.budget_);
    std::swap(items_, other.items_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    return *this;
  }
  ~List() { budget_->Free(items_, capacity_ * sizeof(T)); }

  void Add(T item) {
    if (size_ < capacity_ || Reserve(std::max<size_t>(16, 2 * size_))) items_[size_++] = item;
  }

  // New items are zero.
  [[nodiscard]] bool Resize(size_t size) {
    if (size > capacity_ && !Reserve(size)) return false;
    if (size > size_) std::fill(items_ + size_, items_ + size, T{});
    size_ = size;
    return true;
  }
  void Truncate(size_t size) { size_ = std::min(size_, size); }
  void Clear() { size_ = 0; }

  Budget& budget() const { return *budget_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* begin() const { return items_; }
  T* end() const { return items_ + size_; }
  T& back() const { return items_[size_ - 1]; }
  T& operator[](size_t index) const { return items_[index]; }
  std::span<T> span() const { return {items_, size_}; }

 private:
  bool Reserve(size_t capacity) {
    void* grown = budget_->Reallocate(items_, capacity_ * sizeof(T), SizeProduct(capacity, sizeof(T)));
    if (!grown) return false;
    items_ = static_cast<T*>(grown);
    capacity_ = capacity;
    return true;
  }

  Budget* budget_;
  T* items_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace inkcount::gdi
