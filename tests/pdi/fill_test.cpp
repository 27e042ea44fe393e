/*
 * Checks which pixels a fill paints, under each fill rule and pixel rule, and how it reports
 * failure. Random and hand-made polygons are drawn on an EngineCanvas and judged pixel by pixel
 * against Contains or Touches, which leave pixels near a side undecided. Further tests look at the
 * primitives sent to the target, at rectangles, whose rounding differs from that of other shapes,
 * and at glyph flags.
 */
#include <gmock/gmock.h>

#include "tests/pdi/engine_canvas.h"

namespace inkcount {
namespace {

using testing::ElementsAre;

constexpr PDIFillRule kFillRules[] = {PDIFillRule::kNonZero, PDIFillRule::kEvenOdd};

class FillTest : public testing::Test {
 protected:
  PixelBox Painted(const Polygon& polygon) {
    canvas.target.Clear();
    canvas.Fill(polygon);
    return canvas.target.painted();
  }

  TestPool pool;
  EngineCanvas canvas{pool, 96, 96};
};

// The sizes take in both ways of ordering the edges (few spread over many rows, many in few) and the sorted and the
// tallied rows; the ranges, sides that start and end off the device.
TEST_F(FillTest, RandomPolygonsAgreeWithPointInPolygon) {
  std::mt19937 random(7);
  for (int round = 0; round < 120; ++round) {
    const int corners = round % 20 == 19 ? 400 : 3 + round % 40;
    // Three ranges in turn: within the canvas, up to 40 beyond it, and from -2000 to 2096, where
    // most corners lie far outside.
    const float margin = round % 3 == 0 ? 0 : round % 3 == 1 ? 40 : 2000;
    const Polygon polygon = RandomPolygon(random, corners, -margin, 96 + margin);
    for (PDIFillRule rule : kFillRules) {
      canvas.target.Clear();
      canvas.Fill(polygon, rule);
      ASSERT_TRUE(canvas.Matches([&](PDIPointD p) { return Contains(polygon, rule, p); })) << "round " << round;
      ASSERT_LE(canvas.target.mostHits(), 1);
    }
  }
}

// Teeth that all begin in one row and come from right to left are more than insertion can put in order cheaply, and
// too few for the row to be tallied.
TEST_F(FillTest, ACombWithManyTeethInOneRowIsFilledExactly) {
  Polygon comb = {{92.3f, 80.6f}};
  for (float x = 92.3f; x > 36; x -= 2) {
    // One tooth and one gap, each a pixel wide: up to 10.4, one to the left, down to 60.2, one to
    // the left again.
    comb.insert(comb.end(), {{x, 10.4f}, {x - 1, 10.4f}, {x - 1, 60.2f}, {x - 2, 60.2f}});
  }
  comb.push_back({comb.back().x, 80.6f});
  for (PDIFillRule rule : kFillRules) {
    canvas.target.Clear();
    canvas.Fill(comb, rule);
    EXPECT_TRUE(canvas.Matches([&](PDIPointD p) { return Contains(comb, rule, p); }));
  }
}

// Whether a side passes through the square of that half size around a point.
bool Touches(const Polygon& polygon, PDIPointD p, double half) {
  for (size_t i = 0; i < polygon.size(); ++i) {
    const PDIPointD a = polygon[i].As<double>() - p;
    const PDIPointD b = polygon[(i + 1) % polygon.size()].As<double>() - p;
    PDIBoxD box = PDIBoxD::Around(a);
    box.Include(b);
    // The square lies across the side's line when the cross product is within this bound. For a
    // level side 4 long and half = 0.49 the bound is 1.96: at a distance of 0.3 the product is 1.2
    // and it touches, at 0.6 it is 2.4 and does not.
    const double reach = half * (std::abs(b.x - a.x) + std::abs(b.y - a.y));
    if (box.Meets(PDIBoxD{}.Grown(half)) && std::abs(Cross(a, b)) <= reach) return true;
  }
  return false;
}

TEST_F(FillTest, TheTouchedPixelRuleAddsExactlyThePixelsThatSidesCross) {
  PDIRsetpixelrule(canvas.context, PDIPixelRule::kTouched);
  std::mt19937 random(8);
  for (int round = 0; round < 60; ++round) {
    Polygon polygon =
        RandomPolygon(random, round % 20 == 19 ? 300 : 2 + round % 12, round % 2 ? -40 : 0, round % 2 ? 140 : 96);
    // In every third round a corner copies x or y in turn from the one before, which makes all
    // sides but the closing one vertical or level.
    for (size_t i = 1; round % 3 == 0 && i < polygon.size(); ++i) {
      (i % 2 ? polygon[i].x : polygon[i].y) = i % 2 ? polygon[i - 1].x : polygon[i - 1].y;
    }
    // Changes every second round while the range changes every round, so both rules meet both
    // ranges.
    const PDIFillRule rule = kFillRules[round / 2 % 2];
    canvas.target.Clear();
    canvas.Fill(polygon, rule);
    ASSERT_TRUE(canvas.Matches([&](PDIPointD p) -> Verdict {
      if (Touches(polygon, p, 0.49)) return true;
      // Sides that pass within a hundredth of the pixel's border may go either way; beyond that
      // the centre decides.
      return Touches(polygon, p, 0.51) ? std::nullopt : Contains(polygon, rule, p);
    })) << "round "
        << round;
    ASSERT_LE(canvas.target.mostHits(), 1);
  }
}

TEST_F(FillTest, TheOutlineRulePaintsTheSidesAloneAndCannotClip) {
  PDIRsetpixelrule(canvas.context, PDIPixelRule::kTouched);
  const Polygon triangle{{10.3f, 5.2f}, {88.6f, 30.7f}, {-20.1f, 90.4f}};
  canvas.Fill(triangle, PDIFillRule::kOutline);
  EXPECT_TRUE(canvas.Matches([&](PDIPointD p) {
    const bool touched = Touches(triangle, p, 0.49);
    return touched == Touches(triangle, p, 0.51) ? Verdict(touched) : std::nullopt;
  }));
  EXPECT_EQ(PDIRclip(canvas.context, PDIFillRule::kOutline), PDIError::kBadFillRule);
}

TEST_F(FillTest, ShapesThatShareASideNeitherOverlapNorLeaveAGap) {
  const Polygon rim{{0, 0}, {48.5f, 0}, {96, 0}, {96, 48.5f}, {96, 96}, {31.7f, 96}, {0, 96}, {0, 48.5f}};
  // The hub is itself a pixel centre, and the upright, level and diagonal sides from it run
  // through further centres. Each of those pixels must go to exactly one of the eight triangles.
  for (size_t i = 0; i < rim.size(); ++i) canvas.Fill({{48.5f, 48.5f}, rim[i], rim[(i + 1) % rim.size()]});
  EXPECT_EQ(canvas.target.area(), 96 * 96);
  EXPECT_EQ(canvas.target.mostHits(), 1);
}

TEST_F(FillTest, RectanglesHaveTheirOwnRounding) {
  EXPECT_EQ(Painted(Rectangle(10, 10, 20, 20)), (PixelBox{10, 10, 19, 19}));
  EXPECT_EQ(Painted(Rectangle(10.5f, 10.5f, 20.5f, 20.5f)), (PixelBox{10, 10, 20, 20}));
  EXPECT_EQ(Painted({{10.5f, 10.5f}, {15, 10.5f}, {20.5f, 10.5f}, {20.5f, 10.5f}, {20.5f, 20.5f}, {10.5f, 20.5f}}),
            (PixelBox{10, 10, 20, 20}));
  // The same left side at 10.5 belongs to a triangle here, and column 10, whose centre is exactly
  // on it, stays blank although the rectangles above include it.
  EXPECT_EQ(Painted({{10.5f, 10.5f}, {20.5f, 10.5f}, {10.5f, 40}}).x0, 11);
  // No pixel centre lies between 10.1 and 10.3, yet the column is painted; with the other client
  // kind below it vanishes.
  EXPECT_EQ(Painted(Rectangle(10.1f, 5, 10.3f, 9)), (PixelBox{10, 5, 10, 8}));
  EXPECT_EQ(Painted(Rectangle(0, 0, 96, 96)), (PixelBox{0, 0, 95, 95}));
  // Each coordinate fits a float, but the width of 6e38 does not.
  EXPECT_EQ(Painted(Rectangle(-3e38f, -3e38f, 3e38f, 3e38f)), (PixelBox{0, 0, 95, 95}));

  canvas.context.clientKind = PDIClientKind::kDefault;
  EXPECT_TRUE(Painted(Rectangle(10.1f, 5, 10.3f, 9)).empty());
  PDIRsetpixelrule(canvas.context, PDIPixelRule::kTouched);
  EXPECT_EQ(Painted(Rectangle(10, 10, 20, 20)), (PixelBox{10, 10, 20, 20}));
  EXPECT_EQ(Painted({{3.5f, 7.2f}, {9.5f, 7.2f}}), (PixelBox{3, 7, 9, 7}));
}

TEST_F(FillTest, SidesFarBeyondFixedPointKeepTheirPlace) {
  for (float far : {1e7f, 1e12f, 3e38f}) {
    canvas.target.Clear();
    // The first side passes through the origin along y = x / 2 and the other two stay far from the
    // canvas, so this line alone decides each pixel.
    canvas.Fill({{-far, -far / 2}, {far, far / 2}, {-far, far}});
    EXPECT_TRUE(canvas.Matches([](PDIPointD p) { return p.y > p.x / 2; })) << far;
  }
}

TEST_F(FillTest, SpansArePackedIntoFewPrimitives) {
  EngineCanvas tall(pool, 700, 1200);
  const auto primitives = [&](const Polygon& polygon) {
    tall.target.Clear();
    tall.Fill(polygon);
    return tall.target.primitives;
  };
  EXPECT_THAT(primitives({{0, 0}, {10, 0}, {10, 900}, {30, 900}, {30, 910}, {0, 910}}),
              ElementsAre("rect 900", "rect 10"));
  // The 600 rows down to the slanted side's end take two trapezoids, 505 and 95 rows high.
  EXPECT_THAT(primitives({{0, 3}, {40, 3}, {300, 603}, {420, 603}, {0, 603}}),
              ElementsAre("trapezoid 505", "trapezoid 95"));
  EXPECT_THAT(primitives({{0, 0}, {200, 0}, {600, 3}, {400, 3}}), ElementsAre("span 1", "span 1", "span 1"));
}

TEST_F(FillTest, AShapeThatWouldTakeMinutesIsRefused) {
  EngineCanvas tall(pool, 4, 200000);
  Polygon zigzag;
  // Nearly 20000 sides cross 200000 rows each, about four thousand million crossings on a surface
  // just 4 pixels wide.
  for (int i = 0; i < 20000; ++i) zigzag.push_back({i * 0.0002f, i % 2 * 200000.0f});
  tall.AddLines(zigzag);
  EXPECT_EQ(PDIRfill(tall.context), PDIError::kOutOfMemory);
}

TEST_F(FillTest, AFailingTargetFailsTheFillAndKeepsThePath) {
  canvas.target.answer = DLStatus::kOutOfMemory;
  for (const Polygon& polygon : {Rectangle(1, 1, 9, 9), Polygon{{1, 1}, {9, 1}, {1, 9}}}) {
    // The failed fill of the previous turn has left its path behind.
    PDIRnewpath(canvas.context);
    canvas.AddLines(polygon);
    EXPECT_EQ(PDIRfill(canvas.context), PDIError::kOutOfMemory);
    EXPECT_FALSE(PDIRcurrentpath(canvas.context).empty());
  }
}

TEST_F(FillTest, GlyphOutlinesUsePixelCentresAndTheFastFillKeepsThinStems) {
  PDIRsetpixelrule(canvas.context, PDIPixelRule::kTouched);
  // From 10.6 to 11.2 the stem lies between the centres 10.5 and 11.5, so the centre rule paints
  // nothing even though the touched rule is set. With the fast fill column 10 appears.
  const Polygon stem{{10.6f, 2}, {10.9f, 2}, {10.9f, 6}, {11.2f, 9}, {10.6f, 9}};
  PDIpathSetFlags(canvas.context, PDIPathFlag::kPixelCentres);
  EXPECT_TRUE(Painted(stem).empty());
  const PDIPathFlags fast{PDIPathFlag::kPixelCentres, PDIPathFlag::kFastFill};
  PDIpathSetFlags(canvas.context, fast);
  EXPECT_EQ(Painted(stem), (PixelBox{10, 2, 10, 8}));

  std::mt19937 random(3);
  const Polygon polygon = RandomPolygon(random, 9, -20, 110);
  PDIpathSetFlags(canvas.context, fast);
  Painted(polygon);
  // The fast fill is held to the exact shape just where a centre is at least 0.6 from the sides.
  EXPECT_TRUE(canvas.Matches([&](PDIPointD p) { return Contains(polygon, PDIFillRule::kNonZero, p, 0.6); }));
}

}  // namespace
}  // namespace inkcount
