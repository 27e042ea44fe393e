// What the tests of the display list share: a context, rasters, and a target that writes down its calls.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/test_pool.h"
#include "xpsrip/dl/factories.h"
#include "xpsrip/dl/replay.h"

// The arguments are joined again inside parentheses, so a call whose template arguments hold
// commas still counts as one expression. The status is named from the global namespace, so the
// macro works outside `inkcount` too.
#define EXPECT_OK(...) EXPECT_EQ((__VA_ARGS__), ::inkcount::DLStatus::kOk)
#define ASSERT_OK(...) ASSERT_EQ((__VA_ARGS__), ::inkcount::DLStatus::kOk)

namespace inkcount {

using testing::ElementsAre;

class DLTest : public testing::Test {
 protected:
  Ref<DLColorSpace> Space(DLSpaceType type, ColorFormat format = ColorFormat::kRGB8i24,
                          RMColorSpaceId id = RMColorSpaceId::kSRGB) {
    return DLColorSpaceCreate(context, type, format, id, nullptr);
  }

  // A failed creation is recorded but does not end the test here: gtest's ASSERT macros return
  // without a value, so they cannot stand in a function that returns one.
  DLOwnedPixmap Raster(ColorFormat format, const PixelBox& box, uint8_t fill = 0) {
    DLOwnedPixmap raster;
    EXPECT_OK(DLRasterCreate(format, box, pool, raster));
    for (const DLPixmapPlane& plane : raster.planes()) std::fill_n(plane.data, plane.size(), fill);
    return raster;
  }

  // An image of nothing but an alpha plane with `width` samples a row.
  Ref<DLImage> AlphaImage(const PixelBox& box, int width, const std::vector<uint8_t>& samples) {
    DLOwnedPixmap pixmap;
    // The row count follows from the samples: 12 of them at width 4 make 3 rows. The copy below
    // writes them in one run, so `samples` has to fill whole rows and the plane must have no gap
    // between its rows.
    EXPECT_OK(DLAlphaPixmapCreate(width, static_cast<int>(samples.size()) / width, pool, pixmap));
    std::copy(samples.begin(), samples.end(), pixmap.plane[0].data);
    pixmap.SetBox(box);
    return MakeRef<DLImage>(pool, std::move(pixmap));
  }

  // Has to stay above `context`, which takes the pool when it is built. Members are destroyed in
  // reverse order, so the pool also outlives the context.
  TestPool pool;
  DLContext context{pool};
};

// One sample of a plane, at a device pixel; of a 32-bit pixel its colour without the fourth byte.
inline uint32_t SampleAt(const DLPixmap& pixmap, int x, int y, int plane = 0) {
  const int bits = DLSampleBits(pixmap.colorFormat);
  const int column = x - pixmap.x;
  const DLPixmapPlane& samples = pixmap.plane[plane];
  if (bits == 8) return samples.row(y - pixmap.y)[column];
  // Packed pixels start at the top bit of a word. At 4 bits a pixel, column 9 begins at bit 36,
  // which is word 1, 4 bits in: the shift left by 4 drops the pixel before it and the shift right
  // by 28 brings this one down.
  const uint32_t word = samples.wordRow(y - pixmap.y)[column * bits / 32];
  return bits == 32 ? word & 0xFFFFFF : word << column * bits % 32 >> (32 - bits);
}

// A row of a packed plane as one digit for each pixel.
inline std::string Digits(const DLPixmap& pixmap, int y, int x0, int x1) {
  std::string digits;
  // Both ends are inclusive. A sample has to be below 16 to have a digit, which holds for planes
  // of up to 4 bits a pixel.
  for (int x = x0; x <= x1; ++x) digits += "0123456789ABCDEF"[SampleAt(pixmap, x, y)];
  return digits;
}

class CallLog final : public DLRenderer {
 public:
  explicit CallLog(DLContext& owner, ColorFormat format = ColorFormat::kRGB8i32)
      : DLRenderer(owner, DLRendererKind::kNull, format) {}

  DLStatus DLFinish() override { return Log("finish"); }
  DLStatus DLSetColor(const DLColor& color) override { return Log("color", {color[0], color[1], color[2]}); }
  DLStatus DLSetShading(const DLShading& shading) override { return Log("shading", {shading.x, shading.y}); }
  DLStatus DLSetObjectTag(DLObjectKind objectKind, uint8_t mode) override {
    return Log("kind", {ToNumber(objectKind), mode});
  }
  DLStatus DLSetColorKeep(const DLColor& color) override { return Log("keep", {color[0]}); }
  DLStatus DLSetPatternOrigin(int32_t x, int32_t y) override { return Log("origin", {x, y}); }
  DLStatus DLSetAlpha(uint8_t alpha) override { return Log("alpha", {alpha}); }
  DLStatus DLSetSoftMask(DLSoftMaskList masks, uint8_t) override { return Log("softmask", {!masks.empty()}); }
  DLStatus DLFillRect(const PixelBox& b) override { return Log("rect", {b.x0, b.y0, b.x1, b.y1}); }
  DLStatus DLFillSpan(int32_t y, int32_t x0, int32_t x1) override { return Log("span", {y, x0, x1}); }
  DLStatus DLFillTrapezoid(const DLTrapezoid& t) override { return Log("trapezoid", {t.y, t.xl, t.xr, t.rows}); }

  DLStatus DLSetPattern(Ref<DLPatternCell> cell) override {
    lastPattern = std::move(cell);
    return Log("pattern");
  }

  DLStatus DLDrawImage(Ref<DLImage> image) override {
    lastImage = std::move(image);
    return Log("image");
  }

  // The log serves as the group's own renderer, so nested calls land in the same list, between
  // `begin` and `end`.
  DLRenderer* DLBeginGroup(const DLGroupParams& p) override {
    return Failed(Log("begin", {p.box.x0, p.box.y0, p.box.x1, p.box.y1})) ? nullptr : this;
  }
  DLRenderer* DLEndGroup() override { return Failed(Log("end")) ? nullptr : this; }

  std::vector<std::string> calls;
  std::string failingCall;  // Answers `failure` when its text is this.
  DLStatus failure = DLStatus::kProducerFailed;
  Ref<DLImage> lastImage;
  Ref<DLPatternCell> lastPattern;

 private:
  DLStatus OnROPChanged() override { return Log("rop", {rop()}); }
  DLStatus OnAuxStateChanged() override { return Log("aux", {static_cast<int>(auxState()[2])}); }

  // Builds a text such as `rect 0 0 9 9`. It is stored before the comparison, so a failing call is
  // listed too. `failingCall` has to match with its numbers, and while empty it matches nothing.
  DLStatus Log(std::string text, std::initializer_list<int> numbers = {}) {
    for (const int number : numbers) text.append(" ").append(std::to_string(number));
    calls.push_back(text);
    return text == failingCall ? failure : DLStatus::kOk;
  }
};

inline std::vector<std::string> CallsOf(const DLRecorder& list) {
  CallLog log(list.context());
  EXPECT_OK(DLReplay(list, log));
  return log.calls;
}

}  // namespace inkcount
