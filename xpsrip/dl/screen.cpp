/*
 * Turns 8-bit values into pixels of 1, 2 or 4 bits by holding them against a matrix of thresholds
 * repeated over the plane. A DLScreen owns the matrix and a chain of caches, one for each pair of
 * depth and inversion that GetCache was asked for. In a cache, OutputAt decides a single pixel and
 * ScreenRun packs pixels into words, both for spans and for the tiles of constant level that
 * GetTile keeps. Caches point back to their screen and live no longer than it does. The functions
 * at the end build screens from matrices and specifications, and collect those of a transform.
 */
#include "xpsrip/dl/screen.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "xpsrip/base/checked.h"
#include "xpsrip/dl/color_space.h"

namespace inkcount {

DLScreenLevelCache::DLScreenLevelCache(const DLScreen& screen, int bits, bool invert, const DLTileGeometry& tileInBits)
    : screen_(screen), bits_(bits), invert_(invert), tileInBits_(tileInBits) {
  // Comes last because it calls OutputAt, which needs the other fields set.
  GroupLevels();
}

// `position` is row * width + column, and levels_ thresholds are stored for each. With `invert`
// the value counts ink instead of light.
uint8_t DLScreenLevelCache::OutputAt(size_t position, uint8_t value) const {
  const int fullLevel = (1 << bits_) - 1;
  const uint8_t* thresholds = screen_.thresholds_.data() + position * screen_.levels_;
  int output = 0;
  switch (screen_.kind_) {
    case DLScreen::Kind::kThreshold: {
      const int scaled = value * fullLevel;
      // With 2 bits, value 128 scales to 384 + 1 = 385: threshold 128 gives (128 + 385) >> 8 = 2,
      // threshold 200 gives 441 >> 8 = 1. The term scaled >> 8 lets 255 reach the full level
      // everywhere: at threshold 255 the sum is 1 + 765 + 2 = 768, which is 3, where 766 would
      // give 2.
      output = ((invert_ ? *thresholds : 256 - *thresholds) + scaled + (scaled >> 8)) >> 8;
      break;
    }
    case DLScreen::Kind::kMapped: {
      // Ink is the mirror image of light.
      const int light = invert_ ? 255 - value : value;
      const int depth = *thresholds - light;
      // Threshold 100 and light 60 look up levelTable_[40], while light 120 leaves no dark. Light
      // 0 is fully dark whatever the table holds.
      const int dark = light == 0 ? fullLevel : depth < 0 ? 0 : screen_.levelTable_[depth];
      output = invert_ ? dark : fullLevel - dark;
      break;
    }
    case DLScreen::Kind::kLevels: {
      // The search needs each position's thresholds in ascending order. With 64, 128 and 192,
      // light 130 passes two of them, so 2-bit output is 2, or 1 when inverted.
      const auto passed = static_cast<int>(
          std::upper_bound(thresholds, thresholds + screen_.levels_, invert_ ? 255 - value : value) - thresholds);
      output = invert_ ? fullLevel - passed : passed;
      break;
    }
  }
  // Table entries and threshold counts are not tied to bits_, so the result may lie outside the
  // range until here.
  return static_cast<uint8_t>(std::clamp(output, 0, fullLevel));
}

// Positions with one threshold screen alike, so one of each is enough to tell which levels share a tile and which
// need none.
void DLScreenLevelCache::GroupLevels() {
  if (screen_.kind_ != DLScreen::Kind::kThreshold) {
    // No levels are compared for these kinds: each keeps a slot of its own, and all but level 0
    // count as not uniform.
    for (int level = 0; level < 256; ++level) slotOfLevel_[level] = static_cast<uint8_t>(level);
    uniformOutput_.fill(-1);
    uniformOutput_[0] = 0;
    return;
  }
  std::array<size_t, 256> positions;
  std::array<bool, 256> seen{};
  size_t distinct = 0;
  for (size_t position = 0; position < screen_.thresholds_.size(); ++position) {
    if (!std::exchange(seen[screen_.thresholds_[position]], true)) positions[distinct++] = position;
  }
  for (int level = 0; level < 256; ++level) {
    const uint8_t first = OutputAt(positions[0], level);
    bool uniform = true;
    bool likePrevious = level > 0;
    for (const size_t position : std::span(positions).first(distinct)) {
      const uint8_t output = OutputAt(position, level);
      uniform = uniform && output == first;
      likePrevious = likePrevious && output == OutputAt(position, level - 1);
    }
    uniformOutput_[level] = uniform ? first : -1;
    // Taking over the previous level's slot carries the first level of a run along. With 1 bit, no
    // inversion and thresholds 64 and 192 alone, levels 0 to 63 use slot 0 and are uniformly 0, 64
    // to 191 share slot 64 and need screening, and 192 to 255 use slot 192 and are uniformly 1.
    slotOfLevel_[level] = likePrevious ? slotOfLevel_[level - 1] : static_cast<uint8_t>(level);
  }
}

DLRunClass DLScreenLevelCache::Classify(std::span<const uint8_t> values) const {
  if (values.empty()) return {};
  const int first = uniformOutput_[values.front()];
  bool uniform = true;
  bool saturated = true;
  for (const uint8_t value : values) {
    const int output = uniformOutput_[value];
    if (output < 0) return {DLRunClass::kScreened};
    uniform = uniform && output == first;
    saturated = saturated && (output == 0 || output == (1 << bits_) - 1);
  }
  // Tested before saturation, since a run of nothing but 0 is both. With 2 bits, outputs 0 and 3
  // together are saturated, but 1 and 2 are reported as screened.
  if (uniform) return {DLRunClass::kUniform, static_cast<uint8_t>(first)};
  return {saturated ? DLRunClass::kSaturated : DLRunClass::kScreened};
}

// `words` points to the word that holds pixel x, not to the start of the row. Pixels before x in
// that word are kept, those after the run in its last word are cleared. nextValue is called once
// per pixel, from left to right.
template <class NextValue>
void DLScreenLevelCache::ScreenRun(uint32_t* words, int32_t x, int32_t y, int32_t count, NextValue nextValue) const {
  if (count < 1) return;
  const size_t width = screen_.width_;
  const size_t rowStart = FloorMod(y, screen_.height_) * width;
  // Each row of tiles is shifted against the one above. With width 8, height 4 and shift 2, pixel
  // (5, 9) lies in tile row 2 and matrix row 1, at column (5 + 4) mod 8 = 1. The product is 64
  // bits wide so that it cannot overflow.
  size_t column = FloorMod(x + int64_t{FloorDiv(y, screen_.height_)} * screen_.rowShift_, screen_.width_);

  int filled = FloorMod(x, kDLWordBits / bits_) * bits_;
  // With nothing filled, the shift would be by a whole word, which is undefined.
  uint32_t word = filled ? *words >> (kDLWordBits - filled) : 0;
  for (; count > 0; --count) {
    word = word << bits_ | OutputAt(rowStart + column, nextValue());
    if (++column == width) column = 0;
    if ((filled += bits_) == kDLWordBits) {
      *words++ = word;
      filled = 0;
    }
  }
  // A run that ends on a word boundary must not write the word after it.
  if (filled) *words = word << (kDLWordBits - filled);
}

uint8_t DLScreenLevelCache::Output(uint8_t value, int32_t x, int32_t y) const {
  uint32_t word = 0;
  // Starting from a zero word leaves nothing above the pixel when it is shifted down.
  ScreenRun(&word, x, y, 1, [value] { return value; });
  const int pixel = FloorMod(x, kDLWordBits / bits_);
  return static_cast<uint8_t>(word >> (kDLWordBits - bits_ * (pixel + 1)));
}

void DLScreenLevelCache::Span(const uint8_t* values, uint32_t* words, int32_t x, int32_t y, int32_t count,
                              DLAxisStepper step) const {
  ptrdiff_t offset = 0;
  ScreenRun(words, x, y, count, [&] {
    // An offset, not a moving pointer, because the step after the last pixel may leave the array.
    const uint8_t value = values[offset];
    if (step.Advance()) offset += step.step;
    return value;
  });
}

void DLScreenLevelCache::ShadeSpan(uint32_t* words, int32_t x, int32_t y, int32_t count, int32_t start,
                                   int32_t increment) const {
  // 64 bits, as the increment is also added after the last sample and could overflow there.
  int64_t value = start;
  ScreenRun(words, x, y, count, [&] { return DLRampSample(std::exchange(value, value + increment)); });
}

Ref<DLScreenTile> DLScreenLevelCache::GetTile(uint8_t level) {
  Ref<DLScreenTile>& slot = tiles_[slotOfLevel_[level]];
  if (!slot) {
    const size_t rowWords = tileRowBytes() / sizeof(uint32_t);
    Ref<DLScreenTile> tile = MakeRef<DLScreenTile>(screen_.pool_);
    if (!tile || !tile->words.Allocate(screen_.pool_, SizeProduct(rowWords, tileHeight()))) return nullptr;
    for (int32_t y = 0; y < tileHeight(); ++y) {
      ScreenRun(tile->words.data() + y * rowWords, 0, y, tileWidth(), [level] { return level; });
    }
    // Stored once complete, so a failed allocation leaves the slot empty and a later call tries
    // again.
    slot = std::move(tile);
  }
  slot->lastUse = useCount_++;
  return slot;
}

size_t DLScreenLevelCache::Purge(int urgency) {
  if (urgency != 1 && urgency != 2) return 0;
  std::array<Ref<DLScreenTile>*, 256> idle;
  size_t idleCount = 0;
  for (Ref<DLScreenTile>& slot : tiles_) {
    // A count of 1 means that the cache alone holds the tile. Pointers to the slots are gathered,
    // as copied references would raise the count.
    if (slot && slot->refCount() == 1) idle[idleCount++] = &slot;
  }
  std::sort(idle.begin(), idle.begin() + idleCount, [](auto* a, auto* b) { return (*a)->lastUse > (*b)->lastUse; });

  // The most recently used come first and stay: of 20 idle tiles, urgency 1 keeps 10 and urgency 2
  // keeps 2; of 6, urgency 1 keeps 4.
  const size_t keep = urgency == 1 ? std::max<size_t>(4, idleCount / 2) : 2;
  size_t freed = 0;
  for (size_t i = keep; i < idleCount; ++i) {
    freed += (*idle[i])->words.span().size_bytes();
    idle[i]->reset();
  }
  return freed;
}

DLScreen::DLScreen(PMPool& pool, Kind kind, const Matrix& matrix, int levels)
    : pool_(pool),
      kind_(kind),
      width_(matrix.width),
      height_(matrix.height),
      rowShift_(matrix.rowShift),
      levels_(levels) {}

Ref<DLScreen> DLScreen::Create(PMPool& pool, Kind kind, const Matrix& matrix, int levels) {
  const size_t size = SizeProduct(matrix.width, matrix.height, levels);
  if (size == 0 || size > matrix.thresholds.size()) return nullptr;
  Ref<DLScreen> screen = MakeRef<DLScreen>(pool, pool, kind, matrix, levels);
  if (!screen || !screen->thresholds_.Allocate(pool, size)) return nullptr;
  // With a threshold of 0, value 0 would leave a mark.
  for (size_t i = 0; i < size; ++i) screen->thresholds_[i] = std::max<uint8_t>(matrix.thresholds[i], 1);
  return screen;
}

DLScreenLevelCache* DLScreen::GetCache(int bits, bool invert) {
  for (DLScreenLevelCache* cache = caches_.get(); cache; cache = cache->next_.get()) {
    if (cache->bits_ == bits && cache->invert_ == invert) return cache;
  }
  // The width is checked before it is multiplied by `bits` below, which could overflow.
  if ((bits != 1 && bits != 2 && bits != 4) || width_ > std::numeric_limits<int32_t>::max() / bits) return nullptr;
  DLTileGeometry tile{width_ * bits, height_, FloorMod(rowShift_, width_) * bits};
  if (DLPatternTileAlign(kDLWordBits, tile) == DLTileAlignment::kTooLarge) return nullptr;
  PoolPtr<DLScreenLevelCache> cache = MakePooled<DLScreenLevelCache>(pool_, *this, bits, invert, tile);
  if (!cache) return nullptr;
  // Only ownership of the older caches moves, so pointers handed out before remain valid.
  cache->next_ = std::move(caches_);
  caches_ = std::move(cache);
  return caches_.get();
}

DLScreenLevelCache* DLScreen::GetCache(ColorFormat format) {
  return GetCache(BitsPerComponent(format), !IsAdditive(format) || ComponentCount(format) >= 8);
}

// Tells equal from different and gives no order: screens of unlike shape answer 1 both ways round.
// Equal shapes mean equally many thresholds, which memcmp relies on.
int DLScreen::Compare(const DLScreen& other) const {
  if (kind_ != other.kind_ || width_ != other.width_ || height_ != other.height_ || rowShift_ != other.rowShift_ ||
      levels_ != other.levels_ || levelTable_ != other.levelTable_) {
    return 1;
  }
  return std::clamp(std::memcmp(thresholds_.data(), other.thresholds_.data(), thresholds_.size()), -1, 1);
}

size_t DLScreen::Purge(int urgency) {
  size_t freed = 0;
  for (DLScreenLevelCache* cache = caches_.get(); cache; cache = cache->next_.get()) freed += cache->Purge(urgency);
  return freed;
}

Ref<DLScreen> DLScreenCreate(PMPool& pool, const DLScreen::Matrix& matrix) {
  return DLScreen::Create(pool, DLScreen::Kind::kThreshold, matrix, 1);
}

Ref<DLScreen> DLScreenCreateMapped(PMPool& pool, const DLScreen::Matrix& matrix,
                                   std::span<const uint8_t, 256> levelTable) {
  Ref<DLScreen> screen = DLScreen::Create(pool, DLScreen::Kind::kMapped, matrix, 1);
  if (screen) std::copy(levelTable.begin(), levelTable.end(), screen->levelTable_.begin());
  return screen;
}

Ref<DLScreen> DLScreenCreateLevels(PMPool& pool, const DLScreen::Matrix& matrix, int levels) {
  return DLScreen::Create(pool, DLScreen::Kind::kLevels, matrix, levels);
}

Ref<RMColorantObject> DLMakeScreen(PMPool& pool, const RMScreenSpec& spec) {
  const DLScreen::Matrix matrix{.width = spec.width, .height = spec.height, .thresholds = spec.thresholds};
  switch (spec.kind) {
    case RMScreenSpec::Kind::kThreshold: return DLScreenCreate(pool, matrix);
    case RMScreenSpec::Kind::kMapped:
      return spec.levelMap.size() >= 256 ? DLScreenCreateMapped(pool, matrix, spec.levelMap.first<256>()) : nullptr;
    // A depth of 2 bits takes 3 thresholds per position, one for each step above 0.
    case RMScreenSpec::Kind::kLevels: return DLScreenCreateLevels(pool, matrix, (1 << spec.bits) - 1);
  }
  return nullptr;
}

DLStatus DLScreensOfTransform(const RMData& transform, DLScreenSet& screens) {
  screens = {};
  if (BitsPerComponent(transform.colorFormat()) >= 8) return DLStatus::kOk;
  std::span<const Ref<RMColorantObject>> objects;
  if (Failed(RMGetColorantObjects(transform, RMKind::kScreens, objects)) || objects.size() > screens.screen.size()) {
    return DLStatus::kNoScreens;
  }
  // The cast is unchecked: what a transform holds as kScreens must have been made as a DLScreen,
  // as DLMakeScreen does.
  for (const Ref<RMColorantObject>& object : objects) screens.screen[screens.count++] = StaticRefCast<DLScreen>(object);
  return DLStatus::kOk;
}

}  // namespace inkcount
