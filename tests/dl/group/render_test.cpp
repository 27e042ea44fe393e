// Worked values, life cycle and failures of the group renderers.
#include <algorithm>
#include <cstdlib>
#include <random>
#include <ranges>
#include <span>
#include <utility>

#include "tests/dl/group/group_fixture.h"
#include "xpsrip/dl/recorder.h"

namespace inkcount {
namespace {

constexpr PixelBox kBox{0, 0, 7, 3};
constexpr ColorFormat kGray = ColorFormat::kGray8;
constexpr ColorFormat kRgb = ColorFormat::kRGB8i24;

class GroupRenderTest : public testing::Test {
 protected:
  TestPool pool;
  DLContext context{pool};
};

// A knockout group over its backdrop is put back as it is; any other group without isolation is first taken off it.
TEST_F(GroupRenderTest, WorkedValues) {
  const struct {
    const char* name;
    bool grouped, isolated, knockout;
    int under, underAlpha, over, color, alpha;
  } cases[] = {
      {"direct", false, false, false, 100, 128, 200, 166, 192},
      {"isolated", true, true, false, 100, 128, 200, 166, 192},
      {"not isolated", true, false, false, 100, 128, 200, 165, 192},
      {"knockout", true, false, true, 100, 128, 200, 166, 192},
      {"white over black", false, false, false, 0, 255, 255, 128, 255},
      {"white over black, knockout", true, false, true, 0, 255, 255, 128, 255},
  };
  for (const auto& c : cases) {
    TestGroup top(context, kGray, kBox);
    top.Fill(*top.renderer, {c.under}, c.underAlpha);
    DLRenderer* target = c.grouped ? top->DLBeginGroup({nullptr, c.knockout, c.isolated, kBox}) : top.renderer.get();
    top.Fill(*target, {c.over}, 128);
    EXPECT_EQ(target->DLEndGroup(), top.renderer.get());
    EXPECT_EQ(top.Color(3, 1), Samples{c.color}) << c.name;
    EXPECT_EQ(top.Alpha(3, 1), c.alpha) << c.name;
  }
}

TEST_F(GroupRenderTest, FinishFlattensOverTheColourOfTheLastErase) {
  TestGroup top(context, kRgb, kBox);
  for (const int level : {9, 255}) {
    ASSERT_EQ(top->DLSetColor(top.Pack({level, level, level})), DLStatus::kOk);
    ASSERT_EQ(top->DLErase(), DLStatus::kOk);
  }
  ASSERT_EQ(top->DLSetColor(top.Pack({200, 100, 0})), DLStatus::kOk);
  ASSERT_EQ(top->DLFillSpan(0, 2, 2), DLStatus::kOk);
  ASSERT_EQ(top->DLSetAlpha(128), DLStatus::kOk);
  ASSERT_EQ(top->DLFillSpan(0, 1, 1), DLStatus::kOk);
  ASSERT_EQ(top->DLFinish(), DLStatus::kOk);
  EXPECT_EQ(top.Color(0, 0), (Samples{255, 255, 255}));
  EXPECT_EQ(top.Color(1, 0), (Samples{227, 177, 127}));
  EXPECT_EQ(top.Color(2, 0), (Samples{200, 100, 0}));
  EXPECT_EQ(top.Color(3, 0), (Samples{255, 255, 255}));
  EXPECT_EQ(top.Alpha(0, 0), 0);
}

// A group that clears its planes only as it needs them leaves the colours under alpha 0 to what the memory held, and
// flattening must neither compare nor mix them: the pixels that it gives the counter would carry bytes that nothing
// wrote. Under memcheck the comparisons below fail on such bytes.
TEST_F(GroupRenderTest, FlatteningReadsNoColourThatNothingPainted) {
  constexpr PixelBox kWide{0, 0, 39, 5};
  TestGroup top(context, kRgb, kWide, false, DLXClearing::kWhenRead);
  ASSERT_EQ(top->DLSetColor(top.Pack({255, 255, 255})), DLStatus::kOk);
  ASSERT_EQ(top->DLErase(), DLStatus::kOk);
  ASSERT_EQ(top->DLSetColor(top.Pack({200, 100, 0})), DLStatus::kOk);
  ASSERT_EQ(top->DLSetAlpha(128), DLStatus::kOk);
  ASSERT_EQ(top->DLFillRect({3, 1, 5, 3}), DLStatus::kOk);  // Mixed blocks, with unpainted pixels among them.
  ASSERT_EQ(top->DLFillSpan(4, 30, 30), DLStatus::kOk);
  ASSERT_EQ(top->DLFinish(), DLStatus::kOk);
  for (int y = kWide.y0; y <= kWide.y1; ++y) {
    for (int x = kWide.x0; x <= kWide.x1; ++x) {
      const bool painted = (x >= 3 && x <= 5 && y >= 1 && y <= 3) || (x == 30 && y == 4);
      const Samples expected = painted ? Samples{227, 177, 127} : Samples{255, 255, 255};
      ASSERT_EQ(top.Color(x, y), expected) << x << "," << y;
    }
  }
}

// Flattening copies rows that repeat the one above instead of working them out again, a stretch of columns at a time,
// and works out a sample over paper, of nothing or full scale, in fewer steps. Each pixel must still come out as its
// own colour and alpha say, whichever rows and stretches repeat.
TEST_F(GroupRenderTest, FinishGivesEachPixelItsOwnFlattenedColour) {
  constexpr PixelBox kWide{3, 0, 302, 7};  // Three stretches, the last of them short.
  for (const ColorFormat format : {kRgb, ColorFormat::kRGB16i48}) {
    const int full = format == kRgb ? 255 : 65535;
    for (const Samples& background : {Samples{9, 200, 40}, Samples(3, full), Samples(3, 0)}) {
      TestGroup top(context, format, kWide);
      ASSERT_EQ(top->DLSetColor(top.Pack(background)), DLStatus::kOk);
      ASSERT_EQ(top->DLErase(), DLStatus::kOk);
      top.Fill(*top.renderer, {250, 20, 120}, 100);
      const struct {
        PixelBox box;
        Samples color;
        int alpha;
      } marks[] = {
          {{140, 2, 150, 3}, {0, 90, full}, 200},   // Two rows alike, in the middle stretch only.
          {{3, 5, 302, 5}, {60, 70, 80}, 255},      // One opaque row across all three.
          {{302, 6, 302, 6}, {full, full, 1}, 30},  // The last pixel of a row.
          {{130, 7, 131, 7}, {1, 2, 3}, 0},         // Invisible: the row repeats the one above.
      };
      for (const auto& mark : marks) {
        ASSERT_EQ(top->DLSetColor(top.Pack(mark.color)), DLStatus::kOk);
        ASSERT_EQ(top->DLSetAlpha(mark.alpha), DLStatus::kOk);
        ASSERT_EQ(top->DLFillRect(mark.box), DLStatus::kOk);
      }
      std::vector<Samples> expected;
      for (int y = kWide.y0; y <= kWide.y1; ++y) {
        for (int x = kWide.x0; x <= kWide.x1; ++x) {
          const int64_t alpha = top.Alpha(x, y);
          Samples color = alpha ? top.Color(x, y) : background;
          for (size_t c = 0; c < color.size(); ++c) {
            color[c] = static_cast<int>((background[c] * (255 - alpha) + color[c] * alpha) / 255);
          }
          expected.push_back(color);
        }
      }
      ASSERT_EQ(top->DLFinish(), DLStatus::kOk);
      for (int y = kWide.y0, i = 0; y <= kWide.y1; ++y) {
        for (int x = kWide.x0; x <= kWide.x1; ++x, ++i) {
          ASSERT_EQ(top.Color(x, y), expected[i]) << x << "," << y << " over " << background[0];
        }
      }
    }
  }
}

// Half-transparent white over the same came out as 221 while a knockout group counted its backdrop twice. Only a
// group that neither is isolated nor knocks out may differ, by what taking out its backdrop and compositing costs.
TEST_F(GroupRenderTest, AnObjectThroughAnyGroupLooksLikeTheObjectDrawnDirectly) {
  const auto draw = [&](int kind, int under, int underAlpha, int over, int overAlpha, int paper) {
    TestGroup top(context, kGray, {0, 0, 0, 0});
    EXPECT_EQ(top->DLSetColor(top.Pack({paper})), DLStatus::kOk);
    EXPECT_EQ(top->DLErase(), DLStatus::kOk);
    top.Fill(*top.renderer, {under}, underAlpha);
    DLRenderer* target =
        kind < 0 ? top.renderer.get() : top->DLBeginGroup({nullptr, kind / 2 == 1, kind % 2 == 1, kBox});
    top.Fill(*target, {over}, overAlpha);
    EXPECT_EQ(target->DLEndGroup()->DLFinish(), DLStatus::kOk);
    return top.Color(0, 0)[0];
  };
  std::mt19937 random(1);
  const auto level = [&] { return random() % 4 ? static_cast<int>(random() % 256) : 255; };
  for (int i = 0; i < 20000; ++i) {
    const int under = level(), underAlpha = level(), over = level(), overAlpha = level(), paper = level();
    const int direct = draw(-1, under, underAlpha, over, overAlpha, paper);
    for (int kind = 0; kind < 4; ++kind) {
      ASSERT_LE(std::abs(draw(kind, under, underAlpha, over, overAlpha, paper) - direct), kind == 0 ? 3 : 0)
          << "kind " << kind << ": " << over << "/" << overAlpha << " over " << under << "/" << underAlpha;
    }
  }
}

// A narrow fill is painted once and copied down the rows that come out alike, which in a knockout group are those
// with the same backdrop.
TEST_F(GroupRenderTest, AKnockoutFillShowsTheBackdropOfEachRow) {
  const int backdrop[] = {0, 100, 200, 250};
  for (const bool grouped : {false, true}) {
    TestGroup top(context, kGray, kBox);
    for (int y = 0; y < 4; ++y) {
      ASSERT_EQ(top->DLSetColor(top.Pack({backdrop[y]})), DLStatus::kOk);
      ASSERT_EQ(top->DLFillSpan(y, 0, y == 3 ? 3 : 7), DLStatus::kOk);
    }
    DLRenderer* target = grouped ? top->DLBeginGroup({nullptr, true, false, kBox}) : top.renderer.get();
    top.Fill(*target, {50}, 128);
    ASSERT_EQ(target->DLEndGroup(), top.renderer.get());
    for (int y = 0; y < 4; ++y) {
      const int expected = (128 * 50 + 127 * backdrop[y]) / 255;
      EXPECT_EQ(top.Color(2, y)[0], expected) << "row " << y << (grouped ? " in a group" : "");
    }
    EXPECT_EQ(top.Color(6, 3), Samples{50});
    EXPECT_EQ(top.Alpha(6, 3), 128);
  }
}

// An opaque colour through a mask is stored from the stretches that the mask keeps, or, where it keeps none, from those
// found in its bits. Both must leave every pixel as the general path does, which a clip that hides nothing takes: in
// every depth, cut at any side, ending within the group's rows or at their end, and in a group that keeps shape.
TEST_F(GroupRenderTest, AnOpaqueMaskPaintsAsThroughAClip) {
  constexpr PixelBox kArea{5, 2, 140, 9};
  const std::vector<std::vector<int>> rows = {
      {0, 0, 3, 5, 38, 39}, {}, {2, 2}, {1, 36}, {0, 99}, {7, 9, 12, 30, 33, 34, 60, 97}, {4, 4, 6, 6, 35, 35}};
  const auto makeMask = [&](int width, bool produced) {
    Ref<DLMask> mask = DLMaskCreate(pool, width, static_cast<int>(rows.size()));
    for (size_t y = 0; y < rows.size(); ++y) {
      for (size_t i = 0; i < rows[y].size(); i += 2) {
        for (int x = rows[y][i]; x <= std::min(rows[y][i + 1], width - 1); ++x) {
          mask->data[y * mask->rowWords() + x / 32] |= 0x80000000u >> x % 32;
        }
      }
    }
    if (produced) {  // Which keeps no stretches.
      mask->producer = [](const DLMask& self, std::span<uint32_t> out) {
        std::copy_n(self.data, self.size() / 4, out.begin());
        return true;
      };
    }
    return mask;
  };
  ASSERT_TRUE(makeMask(40, false)->Spans(pool).spans);
  // The masks after the first few are cut by a clip too, which the fast paths take as a box.
  constexpr PixelBox kClipBox{5, 2, 120, 9};
  const auto clipOf = [&](const PixelBox& box, bool masked) {
    Ref<DLClip> clip = masked ? DLClipCreateMasked(pool, box) : DLClipCreate(pool, box);
    if (masked) std::ranges::fill(clip->maskWords(), ~0u);
    return clip;
  };
  const struct {
    int width, x, y;
    bool produced;
  } masks[] = {{40, 2, 1, false},   {40, 3, 4, true},   {20, 6, -3, true},  {13, 128, 3, true},
               {13, 128, 3, false}, {40, 133, 5, true}, {100, 1, 3, false}, {100, 60, 4, true},
               {40, 90, 6, false},  {40, 90, 3, true},  {20, 110, 5, true}, {100, 30, 2, true}};
  constexpr int kUnclipped = 6;
  for (const ColorFormat format : {kGray, kRgb, ColorFormat::kCMYK8i32, ColorFormat::kRGB16i48, ColorFormat::kNone}) {
    for (const bool nested : {false, true}) {
      const TestGroup groups[] = {{context, format, kArea, nested}, {context, format, kArea, nested}};
      for (const bool reference : {false, true}) {
        const TestGroup& top = groups[reference];
        top.Fill(*top.renderer, Samples(top.channels(), 90), 128);
        DLRenderer* target = nested ? top->DLBeginGroup({nullptr, false, true, kArea}) : top.renderer.get();
        Samples color(top.channels());
        for (int c = 0; c < top.channels(); ++c) color[c] = 17 + 50 * c;
        ASSERT_EQ(target->DLSetColor(top.Pack(color)), DLStatus::kOk);
        for (int i = 0; i < std::ssize(masks); ++i) {
          if (reference && i == 0) {
            ASSERT_EQ(target->DLPushClip(clipOf(kArea, true)), DLStatus::kOk);
          }
          if (reference && i == kUnclipped) {
            ASSERT_EQ(target->DLPopClip(), DLStatus::kOk);
          }
          if (i == kUnclipped) {
            ASSERT_EQ(target->DLPushClip(clipOf(kClipBox, reference)), DLStatus::kOk);
          }
          const Ref<DLMask> mask = makeMask(masks[i].width, masks[i].produced);
          ASSERT_EQ(target->DLFillMask(mask, masks[i].x, masks[i].y), DLStatus::kOk);
        }
        ASSERT_EQ(target->DLPopClip(), DLStatus::kOk);
        ASSERT_EQ(target->DLEndGroup(), top.renderer.get());
      }
      for (int y = kArea.y0; y <= kArea.y1; ++y) {
        for (int x = kArea.x0; x <= kArea.x1; ++x) {
          ASSERT_EQ(groups[0].Color(x, y), groups[1].Color(x, y)) << x << "," << y;
          ASSERT_EQ(groups[0].Alpha(x, y), groups[1].Alpha(x, y)) << x << "," << y;
        }
      }
      EXPECT_EQ(groups[0].Alpha(7, 8), 255);  // Row 4 of the mask at (3, 4), its column 4.
    }
  }
}

TEST_F(GroupRenderTest, AQuotientAboveFullScaleSaturates) {
  TestGroup top(context, kGray, kBox);
  top.Fill(*top.renderer, {255}, 15);
  DLRenderer* group = top->DLBeginGroup({nullptr, false, false, kBox});
  top.Fill(*group, {255}, 16);
  top.Fill(*group, {255}, 1);
  ASSERT_EQ(group->DLEndGroup(), top.renderer.get());
  EXPECT_GE(top.Color(0, 0)[0], 250);
}

TEST_F(GroupRenderTest, GroupsAndColoursOfAnotherDepthAreConverted) {
  TestGroup top(context, ColorFormat::kRGB16i48, kBox);
  const TestGroup narrow(context, kRgb, kBox);
  EXPECT_EQ(top->DLBeginGroup({narrow.space, false, false, kBox}), nullptr);
  DLRenderer* group = top->DLBeginGroup({narrow.space, false, true, {0, 0, 3, 3}});
  ASSERT_EQ(group->kind(), DLRendererKind::kGroup3c8);
  ASSERT_EQ(group->DLSetColorSpace(narrow.space), DLStatus::kOk);
  narrow.Fill(*group, {1, 128, 255}, 255);
  ASSERT_EQ(group->DLEndGroup(), top.renderer.get());
  ASSERT_EQ(top->DLFillSpan(0, 5, 5), DLStatus::kOk);  // In the colour that the group left behind.
  EXPECT_EQ(top.Color(0, 0), (Samples{257, 32896, 65535}));
  EXPECT_EQ(top.Color(5, 0), top.Color(0, 0));

  // Two samples, turned upside down and enlarged.
  uint8_t samples[] = {1, 2, 3, 0, 4, 5, 6, 0};
  const Ref<DLImage> image = MakeRef<DLImage>(pool);
  image->pixmap.SetBox(kBox);
  image->pixmap.colorFormat = ColorFormat::kRGB8i32;
  image->pixmap.AddPlane({2, 1, 8, DLPlaneId::kRgb, samples});
  image->quarterTurns = 2;
  ASSERT_EQ(top->DLDrawImage(image), DLStatus::kOk);
  EXPECT_EQ(top.Color(3, 2), (Samples{4 * 257, 5 * 257, 6 * 257}));
  EXPECT_EQ(top.Color(4, 2), (Samples{257, 2 * 257, 3 * 257}));
}

TEST_F(GroupRenderTest, AConvertedShadingOfSixteenBitsSaturatesAtBothEnds) {
  TestGroup top(context, kRgb, kBox);
  const TestGroup deep(context, ColorFormat::kRGB16i48, kBox);
  ASSERT_EQ(top->DLSetColorSpace(deep.space), DLStatus::kOk);
  ASSERT_EQ(top->DLSetShading({.x = 3, .dx = {0x40400000, -0x40400000}, .color = deep.Pack({0x8080, 0x8080, 0})}),
            DLStatus::kOk);
  ASSERT_EQ(top->DLFillRect(kBox), DLStatus::kOk);
  EXPECT_EQ(top.Color(0, 0), (Samples{0, 255, 0}));
  EXPECT_EQ(top.Color(4, 0), (Samples{192, 64, 0}));
  EXPECT_EQ(top.Color(7, 0), (Samples{255, 0, 0}));
}

TEST_F(GroupRenderTest, AnImageWithMoreSamplesThanPixelsStaysInBounds) {
  TestGroup top(context, ColorFormat::kRGB16i48, kBox);
  const TestGroup narrow(context, kRgb, kBox);
  std::vector<uint8_t> samples(3 * 500 * 50, 2);
  const Ref<DLImage> image = MakeRef<DLImage>(pool);
  image->pixmap.SetBox(kBox);
  image->pixmap.colorFormat = kRgb;
  image->pixmap.AddPlane({500, 50, 1500, DLPlaneId::kRgb, samples.data()});
  ASSERT_EQ(top->DLSetColorSpace(narrow.space), DLStatus::kOk);
  ASSERT_EQ(top->DLDrawImage(image), DLStatus::kOk);
  EXPECT_EQ(top.Color(7, 3), (Samples{514, 514, 514}));
}

TEST_F(GroupRenderTest, FailuresAreReported) {
  TestGroup top(context, kRgb, kBox);
  EXPECT_EQ(top->DLPopClip(), DLStatus::kBadArgument);
  EXPECT_EQ(top->DLSetPattern(MakeRef<DLPatternCell>(pool, 2, 2)), DLStatus::kBadArgument);

  const Ref<DLImage> mask = MakeRef<DLImage>(pool);
  mask->pixmap.SetBox(kBox);
  mask->pixmap.AddPlane({8, 4, 8, DLPlaneId::kAlpha}).producer = [](DLContext&, const DLPixmapPlane&, uint8_t*) {
    return DLStatus::kNothingDone;
  };
  EXPECT_EQ(top->DLSetSoftMask(DLSoftMaskListOf(mask), 0), DLStatus::kNothingDone);
  EXPECT_EQ(top->DLDrawImage(mask), DLStatus::kProducerFailed);

  // Without a colour transform nothing can be converted from another space.
  const auto foreign = DLColorSpaceCreate(context, DLSpaceType::kSource, kRgb, RMColorSpaceId::kScRGB, nullptr);
  ASSERT_EQ(top->DLSetColorSpace(foreign), DLStatus::kOk);
  EXPECT_NE(top->DLSetColor({}), DLStatus::kOk);
  ASSERT_EQ(top->DLSetShading({}), DLStatus::kOk);
  EXPECT_NE(top->DLFillRect(kBox), DLStatus::kOk);
  DLRenderer* group = top->DLBeginGroup({foreign, false, true, kBox});
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->DLEndGroup(), nullptr);
}

TEST_F(GroupRenderTest, OnlyATopGroupHandsOutItsPlanes) {
  TestGroup top(context, kGray, kBox);
  top.Fill(*top.renderer, {77}, 255);
  DLPixmap map;
  map.planeCount = 3;
  EXPECT_EQ(top->DLCopyOut(map), DLStatus::kPixmapMismatch);
  map.planeCount = 1;
  EXPECT_EQ(top->DLBeginGroup({nullptr, false, true, kBox})->DLCopyOut(map), DLStatus::kPixmapMismatch);
  ASSERT_EQ(top->DLCopyOut(map), DLStatus::kOk);
  EXPECT_EQ(map.box(), kBox);
  EXPECT_EQ(map.plane[0].row(3)[7], 77);
}

TEST_F(GroupRenderTest, ClipsLeftOnTheStackAreReported) {
  testing::internal::CaptureStdout();
  {
    TestGroup top(context, ColorFormat::kCMYK8i32, kBox);
    for (int i = 0; i < 2; ++i) ASSERT_EQ(top->DLPushClip(DLClipCreate(pool, kBox)), DLStatus::kOk);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "WARNING: DLXRender4c8Destroy called with 2 entries on the clip stack\n");
}

// A cell of two pixels, the left one red, painted through two nested groups.
DLStatus PaintPattern(DLContext& context, const TestGroup& top, Ref<DLPatternCell>& cell) {
  if (!cell) {
    cell = MakeRef<DLPatternCell>(context.pool, 2, 1);
    if (!cell || !(cell->list = DLBuildCreate(context, kRgb))) return DLStatus::kOutOfMemory;
    RETURN_IF_FAILED(cell->list->DLSetColor(top.Pack({255, 0, 0})));
    RETURN_IF_FAILED(cell->list->DLFillSpan(0, 0, 0));
  }
  DLRenderer* target = top.renderer.get();
  for (int depth = 0; depth < 2 && target; ++depth) target = target->DLBeginGroup({nullptr, true, false, kBox});
  if (!target) return DLStatus::kOutOfMemory;
  RETURN_IF_FAILED(target->DLSetPattern(cell));
  RETURN_IF_FAILED(target->DLFillRect(kBox));
  for (int depth = 0; depth < 2 && target; ++depth) target = target->DLEndGroup();
  return target ? DLStatus::kOk : DLStatus::kOutOfMemory;
}

TEST_F(GroupRenderTest, APatternIsRenderedOnceForAllBands) {
  Ref<DLPatternCell> cell;
  for (int band = 0; band < 2; ++band) {
    const TestGroup top(context, kRgb, kBox);
    ASSERT_EQ(PaintPattern(context, top, cell), DLStatus::kOk);
    EXPECT_EQ(top.Color(6, 3), (Samples{255, 0, 0}));
    EXPECT_EQ(top.Alpha(7, 3), 0);
  }
  ASSERT_TRUE(cell->tiles);
  EXPECT_FALSE(cell->tiles->next);
}

TEST(GroupRenderMemoryTest, EveryRefusedAllocationIsAnError) {
  ForEachAllocationFailure([](TestPool& pool) {
    DLContext context(pool);
    const TestGroup top(context, kRgb, kBox);
    Ref<DLPatternCell> cell;
    const DLStatus status = top.renderer ? PaintPattern(context, top, cell) : DLStatus::kOutOfMemory;
    EXPECT_EQ(status, pool.refusedAny() ? DLStatus::kOutOfMemory : DLStatus::kOk);
  });
}

}  // namespace
}  // namespace inkcount
