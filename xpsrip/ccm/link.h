// Sampled colour links: a whole conversion evaluated once on a grid, so that pixels only cost an interpolation.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "xpsrip/base/function_ref.h"
#include "xpsrip/ccm/color_types.h"
#include "xpsrip/ccm/endpoint.h"
#include "xpsrip/ccm/icc/clut.h"
#include "xpsrip/ccm/icc/md5.h"
#include "xpsrip/ccm/status.h"
#include "xpsrip/pm/ref.h"
#include "xpsrip/pm/vector.h"

namespace inkcount {

// What makes two definitions the same. A file chooses its own profile ID, so the data space, which fixes the number of
// channels, has to agree as well.
struct RMContentId {
  MD5Digest profileId{};
  ICCSpace dataSpace = ICCSpace::kNone;
  RMColorSpaceId formula = RMColorSpaceId::kNone;  // for a space without a profile

  bool operator==(const RMContentId&) const = default;
};

// A conversion from three 8-bit channels onto one whose output hangs on the input's Y alone, through a curve for each
// channel and a matrix: Y as the profile maths compute it, from each channel's exact share, and the output level by
// the least Y of each level. It gives exactly what converting each pixel on its own gives.
class RMExactLink {
 public:
  RMStatus Build(const RMEndpoint& input, const RMEndpoint& output);
  // Bytes of three channels into bytes of one.
  void Convert(const uint8_t* source, uint8_t* target, size_t count) const;

 private:
  // Equal parts of the range of Y, each holding the level at which a pixel's search starts: sixteen for each of the
  // 256 levels, so that a search takes a few steps at most even where a curve crowds the levels together, in 4 KiB.
  static constexpr int kBuckets = 4096;

  // Fills thresholds_ from the output level, counted rising with Y, at each Y; returns the levels of the lowest and
  // the highest Y.
  std::pair<int, int> FindThresholds(FunctionRef<int(float)> rising, float lowest, float highest);
  // Sets the buckets over [lowest, highest] and the level at which each one's search starts.
  void FillBuckets(float lowest, float highest, int first, int last);

  // Monotonic in y, so that a level counts no threshold of a higher bucket. A y that is not a number, which only a
  // broken profile could give, lands in the first.
  int Bucket(float y) const {
    const float at = (y - lowest_) * scale_;
    return at > 0 ? static_cast<int>(std::min(at, static_cast<float>(kBuckets - 1))) : 0;
  }

  // Each channel's curve at each level times its element of the matrix's row for Y: exact in double, and summed in
  // the order in which the matrix is applied.
  std::array<std::array<double, 256>, 3> shares_;
  // thresholds_[k] is the least Y of level k or more (of k or less when the output falls as Y rises); [0] is -inf and
  // [256] +inf.
  std::array<float, 257> thresholds_;
  // The levels of the thresholds in lower buckets, where a pixel's search starts.
  std::array<uint8_t, kBuckets> firstLevels_;
  float lowest_ = 0, scale_ = 0;
  bool falling_ = false;
};

struct RMColorLink {
  struct Key {
    RMContentId source;
    RMIntent inputIntent;
    RMIntent outputIntent;
    int bits;  // of the pixels: 8 or 16

    bool operator==(const Key&) const = default;
  };

  RMColorLink(PMPool& pool, const Key& linkKey) : key(linkKey), table(pool, PMFlag::kEngine) {}

  Key key;
  PoolVector<uint8_t> table;
  Clut clut;                   // without a table when the link is exact
  PoolPtr<RMExactLink> exact;  // where the conversion allows it, for bytes
  PoolPtr<RMColorLink> next;
};

RMStatus RMSampleLink(PMPool& pool, const RMEndpoint& input, const RMEndpoint& output, const RMColorLink::Key& key,
                      PoolPtr<RMColorLink>& link);

// The links into one definition, most recently used first. They outlive their sources, so the next image with the
// same profile finds its link even when the profile has to be opened again. Memory reclaim may empty the cache during
// any allocation: a link that was found must be used before the next one.
class RMLinkCache {
 public:
  const RMColorLink* Find(const RMColorLink::Key& key);
  // Drops the least recently used links beyond a few megabytes.
  const RMColorLink& Insert(PoolPtr<RMColorLink> link);
  // Tells whether there was anything to free.
  bool Clear();

 private:
  PoolPtr<RMColorLink> first_;
};

}  // namespace inkcount
