#include "xpsrip/ccm/link.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <span>
#include <utility>

#include "xpsrip/pm/work_costs.h"

namespace inkcount {
namespace {

constexpr size_t kCacheBudget = 8 << 20;
constexpr size_t kLeastCharge = 16 << 10;  // for one link, which also bounds the length of the list

uint16_t GridPoints(int channels, int bits) {
  switch (channels) {
    case 1: return bits == 8 ? 256 : 4097;  // a node for every byte, so that a gray converts exactly
    case 3: return kLinkPoints3;
    case 4: return kLinkPoints4;
    default: return 5;
  }
}

// Counts through the nodes like an odometer.
void NextNode(std::array<int, kMaxColorChannels>& node, int channels, int points) {
  for (int d = channels - 1; d >= 0 && ++node[d] == points; --d) node[d] = 0;
}

uint8_t* StoreEntry(uint8_t* at, float value, int bytes) {
  if (bytes == 1) {
    *at++ = QuantizeUnit<uint8_t>(value);
  } else if (bytes == 2) {
    const uint16_t entry = QuantizeUnit<uint16_t>(value);
    *at++ = static_cast<uint8_t>(entry >> 8);
    *at++ = static_cast<uint8_t>(entry);
  } else {
    StoreUnaligned(at, static_cast<uint32_t>(ClampUnit(value) * 65280.0 + 0.5));
    at += 4;
  }
  return at;
}

// Fills `table` with the conversion at every node of the grid that `clut` describes, in the order of its entries.
RMStatus SampleGrid(const RMEndpoint& input, const RMEndpoint& output, const Clut& clut, std::span<uint8_t> table) {
  const int points = clut.gridPoints[0];
  std::array<int, kMaxColorChannels> node{};
  for (uint8_t* at = table.data(); at != table.data() + table.size(); NextNode(node, clut.inputs, points)) {
    ICCValues values{};
    for (int d = 0; d < clut.inputs; ++d) values[d] = static_cast<float>(node[d]) / static_cast<float>(points - 1);
    RETURN_IF_FAILED(RMEvalTransform(input, output, values));
    for (int c = 0; c < clut.outputs; ++c) at = StoreEntry(at, values[c], clut.entryBytes);
  }
  return RMStatus::kOk;
}

// Floats in their order as signed integers, and back, so that a search can halve the floats between two of them.
int32_t FloatOrder(float value) {
  const auto bits = std::bit_cast<int32_t>(value);
  return bits < 0 ? bits ^ 0x7FFFFFFF : bits;
}
float FloatAt(int32_t order) { return std::bit_cast<float>(order < 0 ? order ^ 0x7FFFFFFF : order); }

// Whether the input's three channels reach the output's one through Y alone. A gray profile reads only Y of XYZ, or
// only L of Lab, which comes from Y alone.
bool HangsOnY(const RMEndpoint& input, const RMEndpoint& output, ICCMatrix& matrix) {
  return output.kind == RMEndpoint::Kind::kProfile && output.transform->outChannels() == 1 &&
         output.transform->deviceSpace() == ICCSpace::kGray && RMSeparableToXYZ(input, matrix);
}

}  // namespace

RMStatus RMExactLink::Build(const RMEndpoint& input, const RMEndpoint& output) {
  ICCMatrix matrix;
  if (!HangsOnY(input, output, matrix)) return RMStatus::kBadArgument;
  for (int c = 0; c < 3; ++c) {
    for (int level = 0; level < 256; ++level) {
      const float curve = RMCurveToXYZ(input, c, static_cast<float>(level) / 255);
      shares_[c][level] = double{matrix[3 + c]} * curve;
    }
  }
  auto least = [](const std::array<double, 256>& s) { return *std::min_element(s.begin(), s.end()); };
  auto most = [](const std::array<double, 256>& s) { return *std::max_element(s.begin(), s.end()); };
  // Rounding to double and then to float keeps the order of sums, so these are the ends of every Y that occurs.
  const float lowest = static_cast<float>(least(shares_[0]) + least(shares_[1]) + least(shares_[2]));
  const float highest = static_cast<float>(most(shares_[0]) + most(shares_[1]) + most(shares_[2]));

  RMStatus status = RMStatus::kOk;
  auto level = [&](float y) {
    ICCValues values{};
    const RMStatus evaluated = RMEvalFromXYZ(input, output, {0, y, 0}, values);
    if (Failed(evaluated)) status = evaluated;
    return QuantizeUnit<uint8_t>(values[0]);
  };
  falling_ = level(highest) < level(lowest);
  const auto [first, last] =
      FindThresholds([&](float y) { return falling_ ? 255 - level(y) : level(y); }, lowest, highest);
  FillBuckets(lowest, highest, first, last);
  return status;
}

std::pair<int, int> RMExactLink::FindThresholds(FunctionRef<int(float)> rising, float lowest, float highest) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  thresholds_.fill(kInfinity);
  const int first = rising(lowest), last = rising(highest);
  std::fill_n(thresholds_.begin(), first + 1, -kInfinity);
  // In 64 bits, since the floats from -1 to 1 are more than a signed 32-bit difference can count.
  int64_t low = FloatOrder(lowest);
  const int64_t high = FloatOrder(highest);
  for (int k = first + 1; k <= last; ++k) {
    // rising() < k at `below` and >= k at `above`: halve until the two are neighbours.
    int64_t below = low, above = high;
    while (above - below > 1) {
      const int64_t middle = below + (above - below) / 2;
      (rising(FloatAt(static_cast<int32_t>(middle))) >= k ? above : below) = middle;
    }
    thresholds_[k] = FloatAt(static_cast<int32_t>(above));
    low = below;
  }
  return {first, last};
}

void RMExactLink::FillBuckets(float lowest, float highest, int first, int last) {
  lowest_ = lowest;
  // Finite however close the ends, so that no bucket is computed from infinity times zero.
  constexpr double kMostScale = 1e30;
  scale_ = highest > lowest ? static_cast<float>(std::min(kBuckets / (double{highest} - lowest), kMostScale)) : 0;
  // A threshold in a lower bucket than a pixel's lies below the pixel.
  int k = first;
  for (int bucket = 0; bucket < kBuckets; ++bucket) {
    while (k < last && Bucket(thresholds_[k + 1]) < bucket) ++k;
    firstLevels_[bucket] = static_cast<uint8_t>(k);
  }
}

void RMExactLink::Convert(const uint8_t* source, uint8_t* target, size_t count) const {
  for (size_t i = 0; i < count; ++i, source += 3) {
    const auto y = static_cast<float>(shares_[0][source[0]] + shares_[1][source[1]] + shares_[2][source[2]]);
    int k = firstLevels_[Bucket(y)];
    while (k < 255 && thresholds_[k + 1] <= y) ++k;
    target[i] = static_cast<uint8_t>(falling_ ? 255 - k : k);
  }
}

RMStatus RMSampleLink(PMPool& pool, const RMEndpoint& input, const RMEndpoint& output, const RMColorLink::Key& key,
                      PoolPtr<RMColorLink>& link) {
  if (key.bits != 8 && key.bits != 16) return RMStatus::kBadArgument;
  const uint16_t points = GridPoints(input.channels(), key.bits);
  // Entries of a byte would add their own rounding to the interpolation's, except where every byte has its node.
  const int entryBytes = points == 256 ? 1 : key.bits == 8 ? 4 : 2;
  Clut clut{input.channels(), output.channels(), entryBytes};
  clut.gridPoints.fill(points);

  auto sampled = MakePooled<RMColorLink>({pool, PMFlag::kEngine}, pool, key);
  if (!sampled) return RMStatus::kOutOfMemory;
  pool.work().Charge(clut.tableBytes() / (clut.outputs * clut.entryBytes) * cost::kColor);

  ICCMatrix matrix;
  if (key.bits == 8 && HangsOnY(input, output, matrix)) {
    sampled->exact = MakePooled<RMExactLink>({pool, PMFlag::kEngine});
    if (!sampled->exact) return RMStatus::kOutOfMemory;
    RETURN_IF_FAILED(sampled->exact->Build(input, output));
    sampled->clut = clut;
    link = std::move(sampled);
    return RMStatus::kOk;
  }

  if (!sampled->table.ResizeUninitialized(clut.tableBytes())) return RMStatus::kOutOfMemory;
  RETURN_IF_FAILED(SampleGrid(input, output, clut, sampled->table.span()));
  clut.table = sampled->table.data();
  sampled->clut = clut;
  link = std::move(sampled);
  return RMStatus::kOk;
}

const RMColorLink* RMLinkCache::Find(const RMColorLink::Key& key) {
  PoolPtr<RMColorLink>* slot = &first_;
  while (*slot && (*slot)->key != key) slot = &(*slot)->next;
  if (!*slot) return nullptr;

  PoolPtr<RMColorLink> found = std::move(*slot);
  *slot = std::move(found->next);
  found->next = std::move(first_);
  first_ = std::move(found);
  return first_.get();
}

const RMColorLink& RMLinkCache::Insert(PoolPtr<RMColorLink> link) {
  link->next = std::move(first_);
  first_ = std::move(link);

  size_t charged = 0;
  for (RMColorLink* kept = first_.get(); kept; kept = kept->next.get()) {
    charged += std::max(kept->table.size(), kLeastCharge);
    if (charged >= kCacheBudget) kept->next.reset();
  }
  return *first_;
}

bool RMLinkCache::Clear() { return std::exchange(first_, nullptr) != nullptr; }

}  // namespace inkcount
