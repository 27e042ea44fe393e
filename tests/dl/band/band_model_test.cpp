// Seeded random drawing into every format, compared with the naive model after each mark.
#include "tests/dl/band/band_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "tests/support/test_pool.h"
#include "xpsrip/dl/factories.h"

namespace inkcount {
namespace {

// Draws one random scene twice, through the renderer straight into the rows of the band and
// through the naive model into its own copy, and compares every plane after each mark. One
// generator, started from the seed, makes every choice, so the same seed brings back the same
// scene as long as the order of the draws is kept. The pool comes first among the members, so that
// it outlives what is allocated from it.
class RandomScene {
 public:
  // The noise must be in the band before the model copies it and before the renderer is created on
  // it, since both have to start from the same pixels.
  RandomScene(ColorFormat format, uint32_t seed) : format_(format), random_(seed) {
    // Half of the bands start on a multiple of 32 columns, namely 0, 32 or 64, and the rest
    // anywhere from -40 to 70, so that aligned and odd starts both occur.
    const int x = OneIn(2) ? 32 * Between(0, 2) : Between(-40, 70);
    const int y = Between(-10, 40);
    const int width = Between(1, 150);
    band_ = EmptyPixmap(format, x, y, width, Between(1, OneIn(4) ? 40 : 9));
    std::vector<DLPlaneId> ids = PlaneIds(format);
    // One band in five keeps a single plane of its format, and one in three carries a mask plane
    // as well, so the renderer cannot count on a full set.
    if (OneIn(5)) ids = {ids[Between(0, ids.size() - 1)]};
    if (OneIn(3)) ids.push_back(DLPlaneId::kMask);
    for (DLPlaneId id : ids) AddNoise(band_, id, band_.width, band_.height, spareWords_);
    model_.emplace(context_, band_);
    renderer_ = DLRenderCreate(context_, band_);
  }

  // Each kind of mark is drawn under the code, or under one of those that pages use.
  void Run(uint8_t code) {
    ASSERT_TRUE(renderer_);
    const std::vector<uint32_t> spare = SpareWords();
    // Once one comparison has failed the two pictures stay different, so the steps end there and
    // the message names the mark that first went wrong.
    for (int step = 0; step < 30 && !testing::Test::HasFailure(); ++step) {
      constexpr uint8_t kCommon[] = {kRopPaint, kRopCopySource, kRopStencil, kRopCopyPaint};
      const uint8_t rop = OneIn(3) ? kCommon[Between(0, 3)] : code;
      Both([&](DLRenderer& target) { return target.DLSetROP(rop); });
      for (int changes = Between(0, 3); changes > 0; --changes) ChangeState();
      const char* mark = Draw();
      for (int i = 0; i < band_.planeCount; ++i) {
        ASSERT_EQ(ReadPlane(band_, i), model_->pixels(i)) << mark << " at step " << step << ", plane " << i << ", code "
                                                          << int{rop} << ", mode " << ToNumber(renderer_->paintMode());
      }
    }
    // The spare words at the ends of the rows belong to nobody's pixels, so no mark may have
    // changed them.
    EXPECT_EQ(SpareWords(), spare);
  }

 private:
  static std::vector<DLPlaneId> PlaneIds(ColorFormat format) {
    const auto ids = DLPlaneIdsForFormat(format);
    return ids.empty() ? std::vector{DLPlaneId::kTags} : std::vector(ids.begin(), ids.end());
  }

  // Both ends are included, and high must not be below low. Between(-3, 3) takes the remainder by
  // 7, which is 0 to 6, and moves it to -3 to 3.
  int Between(int low, int high) { return low + static_cast<int>(random_() % (high - low + 1)); }
  // The result also serves as a number: 0xFF * OneIn(2) is either 0 or 255.
  bool OneIn(int n) { return random_() % n == 0; }
  int X() { return band_.x + Between(-45, band_.width + 2); }
  int Y() { return band_.y + Between(-11, band_.height); }
  // Corners are inclusive and drawn apart, so a box can be empty. With a band of 100 columns from
  // 0, the left edge may come out at 102 while the right one is -45 + 45 = 0. Marks are given such
  // boxes too.
  PixelBox Box() { return PixelBox{X(), Y(), X() + 45, Y() + 11}; }

  // The model goes first, because it has to see a clip before the renderer links it. The operation
  // runs twice, so random choices must be made before the call: one drawn inside the lambda would
  // give the two targets different values.
  template <typename Operation>
  void Both(Operation operation) {
    EXPECT_EQ(operation(*model_), DLStatus::kOk);
    EXPECT_EQ(operation(*renderer_), DLStatus::kOk);
  }

  // Fine noise, long runs, or one extreme throughout.
  void FillNoise(uint8_t* bytes, size_t size) {
    // Styles 0 and 1 fill everything with 0 or 255, 2 and 3 give independent bytes, and 4 to 7
    // give runs. In a run five bytes in six repeat the one before, and two in three of the others
    // are an extreme. The first byte has none before it and is always drawn.
    const int style = Between(0, 7);
    for (size_t i = 0; i < size; ++i) {
      const bool repeats = style >= 4 && i > 0 && !OneIn(6);
      bytes[i] = style < 2                 ? 0xFF * style
                 : repeats                 ? bytes[i - 1]
                 : style >= 4 && !OneIn(3) ? 0xFF * OneIn(2)
                                           : random_();
    }
  }

  void AddNoise(DLOwnedPixmap& pixmap, DLPlaneId id, int width, int height, int spareWords = 0) {
    const DLPixmapPlane& plane = AddZeroPlane(pool_, pixmap, id, width, height, spareWords);
    FillNoise(plane.data, plane.size());
  }

  std::vector<uint32_t> SpareWords() const {
    std::vector<uint32_t> words;
    for (const DLPixmapPlane& plane : band_.planes()) {
      // The last word of a row is reached as the one just before the next row. Without spare words
      // the list stays empty, and the comparison in Run holds trivially.
      for (int y = 0; spareWords_ && y < plane.height; ++y) words.push_back(plane.wordRow(y + 1)[-1]);
    }
    return words;
  }

  // One color in three is a single extreme throughout. In the others the first four values are
  // replaced, each having one chance in four of being an extreme again.
  DLColor Color() {
    DLColor color;
    color.fill(0xFF * OneIn(2));
    if (!OneIn(3)) std::generate_n(color.begin(), 4, [&] { return OneIn(4) ? 0xFF * OneIn(2) : random_(); });
    return color;
  }

  // The format's colorants at 8 bits, or its one gray or black plane.
  ColorFormat SourceFormat() {
    ColorFormatFields fields = FieldsOf(format_);
    if (format_ == ColorFormat::kTags || OneIn(4)) return fields.additive ? ColorFormat::kGray8 : ColorFormat::kK8;
    fields.bitsPerComponent = 8;
    // A planar format of 1 bit has to grow to pixels of 8 bits, while a format that packs its
    // colorants into wider pixels keeps its width.
    fields.bitsPerPixel = std::max(fields.bitsPerPixel, 8);
    return MakeColorFormat(fields);
  }

  void AddSourcePlanes(DLOwnedPixmap& pixmap, int width, int height) {
    for (DLPlaneId id : PlaneIds(pixmap.colorFormat)) {
      // A source may lack some colorants or have none, and model and renderer must agree on what
      // is painted then.
      if (!OneIn(6)) AddNoise(pixmap, id, width, height);
    }
  }

  void ChangeState() {
    const DLColor color = Color();
    switch (Between(0, 9)) {
      case 0:
      case 1: return Both([&](DLRenderer& target) { return target.DLSetColor(color); });
      case 2: return Both([&](DLRenderer& target) { return target.DLSetColorKeep(color); });
      case 3: return SetShading(color);
      case 4: return SetPattern();
      case 5: return SetScreens();
      case 6: return PushClip();
      case 7: return Both([](DLRenderer& target) { return target.DLPopClip(); });
      // Pushes and pops are not balanced, so a pop can come when no clip is left, and it must
      // still report success.
      default:
        // Modes 0 to 3 have one chance in seven each, and mode 4 takes the remaining three.
        const auto mode = static_cast<DLPaintMode>(std::min(Between(0, 6), 4));
        const auto kind = static_cast<DLObjectKind>(Between(0, 7));
        Both([&](DLRenderer& target) {
          return FirstFailure(target.DLSetPaintMode(mode), target.DLSetObjectTag(kind, 0));
        });
    }
  }

  void SetShading(const DLColor& color) {
    DLShading shading{.x = X(), .y = Y(), .color = color};
    for (auto* slopes : {&shading.dx, &shading.dy}) {
      // A slope of 65536 is one level a pixel, so 400000 changes a color by about six levels and
      // soon runs it past 0 or 255. Zero slopes leave shadings that vary in one direction or not
      // at all.
      if (!OneIn(3))
        std::generate(slopes->begin(), slopes->end(), [&] { return OneIn(3) ? 0 : Between(-400000, 400000); });
    }
    Both([&](DLRenderer& target) { return target.DLSetShading(shading); });
  }

  // Cells and origins recur, so that cached tiles are found again.
  void SetPattern() {
    if (!cell_ || OneIn(2)) {
      const int width = OneIn(2) ? 1 << Between(0, 4) : Between(1, 70);
      const int height = Between(1, 5);
      cell_ = MakeRef<DLPatternCell>(pool_, width, height, OneIn(4) ? Between(-9, 9) : 0);
      cell_->pixmap = EmptyPixmap(SourceFormat(), 0, 0, width, height);
      AddSourcePlanes(*cell_->pixmap, width, height);
      if (!OneIn(3)) AddNoise(*cell_->pixmap, DLPlaneId::kMask, width, height);
    }
    const int x = OneIn(2) ? 5 : X();
    const int y = OneIn(2) ? -3 : Y();
    // One time in four the origin moves after the pattern is set, which must have the same effect
    // as setting it before.
    const bool originFirst = !OneIn(4);
    if (originFirst) Both([&](DLRenderer& target) { return target.DLSetPatternOrigin(x, y); });
    Both([&](DLRenderer& target) { return target.DLSetPattern(cell_); });
    if (!originFirst) Both([&](DLRenderer& target) { return target.DLSetPatternOrigin(x, y); });
  }

  // The two sides take different types, so this does not go through Both. The model gets the bare
  // numbers and the renderer the screens built from them. A skipped plane stays without a screen
  // on both sides.
  void SetScreens() {
    DLScreenSet screens{.count = Between(0, 4)};
    std::vector<std::optional<ModelScreen>> described(screens.count);
    for (int i = 0; i < screens.count; ++i) {
      if (OneIn(5)) continue;
      // The thresholds start with the 1 and 255 that the model requires. The smallest screen, 2 by
      // 1, has room for exactly these two.
      ModelScreen screen{OneIn(2) ? 4 : Between(2, 9), Between(1, 4), OneIn(4) ? Between(1, 5) : 0, {1, 255}};
      while (std::ssize(screen.thresholds) < screen.width * screen.height) screen.thresholds.push_back(Between(1, 255));
      screens.screen[i] = DLScreenCreate(pool_, {screen.width, screen.height, screen.rowShift, screen.thresholds});
      described[i] = screen;
    }
    model_->SetScreens(described);
    EXPECT_EQ(renderer_->DLSetScreens(screens), DLStatus::kOk);
  }

  void PushClip() {
    // The union of three boxes is usually large, which keeps a stack of clips from hiding the
    // whole band. An empty box gets a clip without a mask.
    const PixelBox box = OneIn(4) ? Box() : Box().Union(Box()).Union(Box());
    const Ref<DLClip> clip = box.empty() || OneIn(3) ? DLClipCreate(pool_, box) : DLClipCreateMasked(pool_, box);
    if (clip->hasMask()) FillNoise(clip->maskPixmap().plane[0].data, clip->maskPixmap().plane[0].size());
    Both([&](DLRenderer& target) { return target.DLPushClip(clip); });
  }

  const char* Draw() {
    const PixelBox box = Box();
    switch (Between(0, 8)) {
      case 0: Both([&](DLRenderer& target) { return target.DLFillSpan(box.y1, box.x0, box.x1); }); return "span";
      case 1: Both([&](DLRenderer& target) { return target.DLFillRect(box); }); return "rectangle";
      case 2: FillTrapezoid(box); return "trapezoid";
      case 3: Both([](DLRenderer& target) { return target.DLErase(); }); return "erase";
      case 4:
      case 5: FillMask(box); return "mask";
      default: DrawImage(box); return "image";
    }
  }

  // Some are strips between parallel edges, as a gradient's are, some are thin pieces between edges of their own, as a
  // ring's are, and some have more rows than a step word holds.
  void FillTrapezoid(const PixelBox& box) {
    DLTrapezoid trapezoid{box.y0,         box.x0,        box.x1, OneIn(6) ? Between(50, 130) : Between(0, 30),
                          Between(-3, 3), Between(-3, 3)};
    // The bits count from the start of the byte that holds the first row, so at most 7 unused bits
    // and 130 rows are needed, 137 of the 144 here.
    uint8_t steps[2][18];
    for (auto& stream : steps) {
      FillNoise(stream, sizeof stream);
      // Bit k of a byte belongs to the rows whose number is k modulo 8. For a first row of 3 the
      // mask 0xF8 clears bits 0 to 2, which belong to rows above the trapezoid.
      stream[0] &= 0xFF << (box.y0 & 7);
    }
    if (!OneIn(4)) trapezoid.leftSteps = steps[0];
    if (!OneIn(4)) trapezoid.rightSteps = steps[1];
    if (OneIn(3)) {
      trapezoid.dxr = trapezoid.dxl;
      // The right edge gets equal steps at another address, so parallel edges cannot be told by
      // comparing pointers alone.
      std::copy(std::begin(steps[0]), std::end(steps[0]), steps[1]);
      trapezoid.rightSteps = trapezoid.leftSteps ? steps[1] : nullptr;
      if (OneIn(2)) trapezoid.xr = trapezoid.xl + Between(-1, 18);  // within a word and the next, or empty
    } else if (OneIn(3)) {
      // Their rows reach a few columns either side of the first, and cross now and then.
      trapezoid.rows = Between(1, 12);
      trapezoid.xr = trapezoid.xl + Between(-1, 12);
      trapezoid.dxl = Between(-1, 1);
      trapezoid.dxr = Between(-1, 0);
    }
    Both([&](DLRenderer& target) { return target.DLFillTrapezoid(trapezoid); });
  }

  // Noise, or rows of a few stretches as in a glyph, which is then often painted again elsewhere.
  void FillMask(const PixelBox& box) {
    if (!mask_ || OneIn(2)) {
      mask_ = DLMaskCreate(pool_, box.width(), box.height());
      if (OneIn(2)) {
        FillNoise(reinterpret_cast<uint8_t*>(mask_->data), mask_->size());
      } else {
        for (int32_t row = 0; row < mask_->height; ++row) {
          for (int stretches = Between(0, 3); stretches > 0; --stretches) {
            const int x0 = Between(0, mask_->width - 1);
            for (int x = x0, x1 = std::min(mask_->width - 1, x0 + Between(0, 40)); x <= x1; ++x) {
              // The leftmost pixel is the top bit of its word: column 33 is 0x40000000 in the
              // second word.
              mask_->data[row * mask_->rowWords() + x / 32] |= 0x80000000u >> (x % 32);
            }
          }
        }
      }
    }
    Both([&](DLRenderer& target) { return target.DLFillMask(mask_, box.x0, box.y0); });
  }

  void DrawImage(PixelBox box) {
    if (box.empty()) box = PixelBox::FromSize(band_.x - 2000, band_.y - 3, 2100, 20);  // Far wider than the band.
    // One size in three is kept, one is anything from 1 up, and one is about a third rounded up,
    // as 4 for 10.
    const auto scaled = [&](int size) { return OneIn(3) ? size : OneIn(2) ? Between(1, size) : (size + 2) / 3; };
    // Pixels of a word also take an image's RGB samples of three bytes.
    const ColorFormat samples = format_ == ColorFormat::kRGB8i32 && OneIn(2) ? ColorFormat::kRGB8i24 : SourceFormat();
    const auto image = MakeRef<DLImage>(pool_, EmptyPixmap(samples, box.x0, box.y0, box.width(), box.height()));
    int width = box.width();
    int height = scaled(box.height());
    if (OneIn(6)) {
      const bool packed = BitsPerPixel(format_) < 8 && format_ != ColorFormat::kTags && OneIn(2);
      image->pixmap.colorFormat = packed ? format_ : MakeColorFormat({1, 1, 1, IsAdditive(format_)});
    } else {
      width = scaled(width);
      // The values -2, -1 and 0 all become no turn, so half of these images are upright. After an
      // odd number of turns the sample rows run along the columns of the box, hence the swap.
      image->quarterTurns = std::max(Between(-2, 3), 0);
      if (image->quarterTurns % 2 == 1) std::swap(width, height);
    }
    AddSourcePlanes(image->pixmap, width, height);
    // This draw has a statement of its own because the order in which arguments are evaluated is
    // not fixed, and the seed would then not give the same scene with every compiler.
    const int maskWidth = scaled(box.width());
    if (OneIn(2)) AddNoise(image->pixmap, DLPlaneId::kMask, maskWidth, scaled(box.height()));
    Both([&](DLRenderer& target) { return target.DLDrawImage(image); });
  }

  TestPool pool_;
  DLContext context_{pool_};
  const ColorFormat format_;
  std::mt19937 random_;
  // It draws from random_, so it must be declared after it.
  const int spareWords_ = OneIn(4);
  DLOwnedPixmap band_;
  std::optional<BandModel> model_;
  Ref<DLRenderer> renderer_;
  Ref<DLPatternCell> cell_;
  Ref<DLMask> mask_;  // The last mask drawn.
};

class BandModelTest : public testing::TestWithParam<ColorFormat> {};

TEST_P(BandModelTest, RandomDrawingUnderEveryCodeEqualsTheModel) {
  for (int code = 0; code < 256 && !HasFailure(); ++code) {
    // Every pair of format and code gets a seed of its own, and the trace prints it.
    const uint32_t seed = ToNumber(GetParam()) * 256 + code;
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomScene(GetParam(), seed).Run(code);
  }
}

using enum ColorFormat;
INSTANTIATE_TEST_SUITE_P(AllFormats, BandModelTest,
                         testing::Values(kK1, kK2, kK4, kK8, kCMY1, kCMY2, kCMY4, kCMY8, kCMYK1, kCMYK2, kCMYK4, kCMYK8,
                                         kRGB8, kRGB8i32, kTags));

}  // namespace
}  // namespace inkcount
