// Reading a record's parameters without ever leaving the record.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>

#include "inkcount/emf.h"
#include "platform/gdi/basics.h"
#include "platform/gdi/geometry.h"

namespace inkcount::gdi {

static_assert(std::endian::native == std::endian::little, "Records are read by copying them into structs");

template <typename T>
std::optional<T> Load(Bytes bytes, uint64_t offset) {
  const std::optional<Bytes> slice = Slice(bytes, offset, sizeof(T));
  return slice ? std::optional(LoadUnaligned<T>(slice->data())) : std::nullopt;
}

// Items that are known to lie within a record, at any alignment.
template <typename T>
class Items {
 public:
  Items() = default;
  explicit Items(Bytes bytes) : bytes_(bytes) {}

  size_t size() const { return bytes_.size() / sizeof(T); }
  bool empty() const { return bytes_.empty(); }
  T operator[](size_t index) const { return LoadUnaligned<T>(&bytes_[index * sizeof(T)]); }
  Bytes bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

// What is not there reads as zero or empty and makes the record bad for good, so a handler reads all it needs and asks
// once before it acts.
class RecordReader {
 public:
  RecordReader() = default;
  explicit RecordReader(Bytes record) : record_(record) {}

  bool bad() const { return bad_; }
  // For a record whose parameters make no sense.
  void Reject() { bad_ = true; }

  // `offset` is from the start of the record.
  template <typename T>
  Items<T> ItemsAt(uint64_t offset, uint64_t count) {
    const std::optional<Bytes> slice = count ? Slice(record_, offset, SizeProduct(count, sizeof(T))) : Bytes();
    if (!slice) Reject();
    return Items<T>(slice.value_or(Bytes()));
  }

  template <typename T>
  Items<T> NextItems(uint64_t count) {
    const Items<T> items = ItemsAt<T>(position_, count);
    position_ += items.bytes().size();
    return items;
  }

  template <typename T>
  T Next() {
    const Items<T> one = NextItems<T>(1);
    return one.empty() ? T{} : one[0];
  }

 private:
  Bytes record_;
  size_t position_ = sizeof(EmfRecord);
  bool bad_ = false;
};

// Parameters that many records share.

template <typename Coordinate>
struct RecordPoint {
  Coordinate x, y;
  operator Point() const { return {double(x), double(y)}; }
};
using Point16 = RecordPoint<int16_t>;
using Point32 = RecordPoint<int32_t>;

// What the recorder thought a record would change. Nothing relies on it.
struct RecordBounds {
  EmfRect unused;
};

struct Transform {
  float a, b, c, d, tx, ty;
  Matrix matrix() const { return {a, b, c, d, tx, ty}; }
};

// Red, green, blue and a byte that says how to take them.
enum class ColorRef : uint32_t {};
inline constexpr ColorRef kBlackRef{0};
inline constexpr ColorRef kWhiteRef{0xFFFFFF};

// Where a bitmap's header with its colour table, and its bits, lie in the record.
struct DibPlace {
  uint32_t infoOffset, infoSize, bitsOffset, bitsSize;
};

// With its corners put in order.
inline Box BoxOf(const EmfRect& rect) {
  Box box = Box::Around(Point32{rect.left, rect.top});
  box.Include(Point32{rect.right, rect.bottom});
  return box;
}

}  // namespace inkcount::gdi
