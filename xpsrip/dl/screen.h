// Halftone screens, which turn 8-bit values into the 1, 2 or 4 bits of a screened page.
//
// A screen is a threshold matrix anchored at device pixel (0, 0). For each output depth and polarity it keeps a level
// cache, which screens runs of values and holds a ready tile for every flat level that has been asked for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "xpsrip/ccm/device.h"
#include "xpsrip/ccm/environment.h"
#include "xpsrip/dl/image.h"
#include "xpsrip/dl/pixmap.h"
#include "xpsrip/dl/status.h"
#include "xpsrip/pm/buffer.h"
#include "xpsrip/pm/ref.h"

namespace inkcount {

class DLScreen;

// One flat level, screened: tileHeight rows of tileRowBytes. Holding a reference protects it from a purge.
class DLScreenTile final : public RefCounted {
 public:
  PoolBuffer<uint32_t> words;
  uint64_t lastUse = 0;
};

// What a run of values needs.
struct DLRunClass {
  enum Kind {
    kUniform,    // Every pixel gets `level`, wherever it lies.
    kSaturated,  // Every pixel is wholly off or wholly on, but they are not all the same.
    kScreened,
  };
  Kind kind = kUniform;
  uint8_t level = 0;
};

// Lives as long as its screen.
class DLScreenLevelCache {
 public:
  DLScreenLevelCache(const DLScreen& screen, int bits, bool invert, const DLTileGeometry& tileInBits);

  // Tile pixel (i, j) belongs to device pixel (i, j); each vertical repeat lies tilePhase pixels further right.
  int32_t tileWidth() const { return tileInBits_.width / bits_; }
  int32_t tileHeight() const { return tileInBits_.height; }
  int32_t tilePhase() const { return tileInBits_.phase / bits_; }
  int32_t tileRowBytes() const { return tileInBits_.width / 8; }

  // Built on first use; null without memory.
  Ref<DLScreenTile> GetTile(uint8_t level);

  DLRunClass Classify(std::span<const uint8_t> values) const;

  // The output for one value at one device pixel.
  uint8_t Output(uint8_t value, int32_t x, int32_t y) const;

  // Screens `count` pixels from device pixel (x, y) on. `words` is the word that holds pixel x in a row whose words
  // begin at multiples of 32 / bits pixels; its earlier pixels are kept, the rest of the last word becomes 0. The
  // values are walked with `step`, whose default takes consecutive bytes.
  void Span(const uint8_t* values, uint32_t* words, int32_t x, int32_t y, int32_t count,
            DLAxisStepper step = {.step = 1}) const;
  // The same for a linear ramp in 16.16 fixed point.
  void ShadeSpan(uint32_t* words, int32_t x, int32_t y, int32_t count, int32_t start, int32_t increment) const;

 private:
  friend class DLScreen;

  template <class NextValue>
  void ScreenRun(uint32_t* words, int32_t x, int32_t y, int32_t count, NextValue nextValue) const;
  uint8_t OutputAt(size_t position, uint8_t value) const;
  void GroupLevels();
  size_t Purge(int urgency);

  const DLScreen& screen_;
  const int bits_;
  const bool invert_;
  const DLTileGeometry tileInBits_;
  std::array<uint8_t, 256> slotOfLevel_;    // Levels that screen alike share a tile.
  std::array<int16_t, 256> uniformOutput_;  // Negative for the levels that need the screen.
  std::array<Ref<DLScreenTile>, 256> tiles_;
  uint64_t useCount_ = 0;
  PoolPtr<DLScreenLevelCache> next_;
};

// A screen is told from others by its address, so whoever keys a cache by it holds a reference.
class DLScreen final : public RMColorantObject {
 public:
  enum class Kind { kThreshold, kMapped, kLevels };

  struct Matrix {
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowShift = 0;                 // Columns by which each vertical repeat starts further into the matrix.
    std::span<const uint8_t> thresholds;  // Row by row; for kLevels, `levels` ascending bytes at each position.
  };

  DLScreen(PMPool& pool, Kind kind, const Matrix& matrix, int levels);

  Matrix matrix() const { return {width_, height_, rowShift_, {thresholds_.data(), thresholds_.size()}}; }

  // Made on first request; null without memory or when its tile would not fit. `bits` is 1, 2 or 4.
  DLScreenLevelCache* GetCache(int bits, bool invert);
  // The cache that serves a page or plane of that format: inverted for ink.
  DLScreenLevelCache* GetCache(ColorFormat format);

  // 0 when both screen alike, else -1 or 1.
  int Compare(const DLScreen& other) const;
  // Drops tiles that nobody holds, the least recently used first; urgency is 1 or 2. Gives the bytes freed.
  size_t Purge(int urgency);

 private:
  friend class DLScreenLevelCache;
  friend Ref<DLScreen> DLScreenCreate(PMPool&, const Matrix&);
  friend Ref<DLScreen> DLScreenCreateMapped(PMPool&, const Matrix&, std::span<const uint8_t, 256>);
  friend Ref<DLScreen> DLScreenCreateLevels(PMPool&, const Matrix&, int);

  static Ref<DLScreen> Create(PMPool& pool, Kind kind, const Matrix& matrix, int levels);

  PMPool& pool_;
  const Kind kind_;
  const int32_t width_;
  const int32_t height_;
  const int32_t rowShift_;
  const int levels_;  // Thresholds at each position.
  PoolBuffer<uint8_t> thresholds_;
  std::array<uint8_t, 256> levelTable_{};
  PoolPtr<DLScreenLevelCache> caches_;
};

// Each copies the thresholds, and gives null without memory or when they do not fill the matrix.
Ref<DLScreen> DLScreenCreate(PMPool& pool, const DLScreen::Matrix& matrix);
Ref<DLScreen> DLScreenCreateMapped(PMPool& pool, const DLScreen::Matrix& matrix,
                                   std::span<const uint8_t, 256> levelTable);
Ref<DLScreen> DLScreenCreateLevels(PMPool& pool, const DLScreen::Matrix& matrix, int levels);

// One screen for each output component.
struct DLScreenSet {
  static constexpr int kMaxScreens = 4;

  int count = 0;
  std::array<Ref<DLScreen>, kMaxScreens> screen;
};

// The RMScreenFactory of every colour context whose device records reach the display list.
Ref<RMColorantObject> DLMakeScreen(PMPool& pool, const RMScreenSpec& spec);

// The screens of a colour transform: none from 8 bits a component up, kNoScreens when a colorant lacks its own.
DLStatus DLScreensOfTransform(const RMData& transform, DLScreenSet& screens);

}  // namespace inkcount
