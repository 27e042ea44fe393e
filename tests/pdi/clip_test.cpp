/*
 * Checks how clip shapes combine, how the clip answers queries, and what it lets through. The
 * fixture's tests set clips through an EngineCanvas, then query the context or fill and compare
 * the hits counted per pixel with plain geometry. Clips pile up on the context, so loops open a
 * PDIPathGuard to drop a turn's clips before the next. The last test works on a PDIPixelRegion
 * directly and compares both its output and the work it charges with a merge done band by band.
 */
#include <array>
#include <deque>
#include <random>
#include <utility>
#include <vector>

#include "tests/pdi/engine_canvas.h"
#include "xpsrip/pdi/clip/pixel_region.h"
#include "xpsrip/pm/work_costs.h"

namespace inkcount {
namespace {

// A triangle, not a rectangle, yet it covers the canvas: its slanted side runs along x + y = 400,
// while the far corner of the 96 by 96 pixels sums to 192.
const Polygon kEverything{{-500, -500}, {900, -500}, {-500, 900}};
const Polygon kDiamond{{48, 8}, {88, 48}, {48, 88}, {8, 48}};
// The outline crosses itself and winds twice round the middle, so the non-zero rule paints the
// centre and the even-odd rule leaves it blank.
const Polygon kStar{{48, 4}, {74, 84}, {6, 34}, {90, 34}, {22, 84}};

class ClipTest : public testing::Test {
 protected:
  int VisibleArea() {
    canvas.target.Clear();
    canvas.Fill(kEverything);
    return canvas.target.area();
  }

  TestPool pool;
  EngineCanvas canvas{pool, 96, 96};
  PDIContext& context = canvas.context;
};

TEST_F(ClipTest, NestedClipsAreTheIntersectionOfTheirShapes) {
  std::mt19937 random(11);
  int roundsWithInk = 0;
  for (int round = 0; round < 150; ++round) {
    const PDIPathGuard guard(context);
    std::vector<std::pair<Polygon, PDIFillRule>> shapes;
    for (int level = 0; level < 2 + round % 4; ++level) {
      // The first corner gives left and top, the second is taken off 96 for right and bottom. Near
      // sides thus fall in -10 to 40 and far sides in 56 to 106, so the rectangle cannot turn
      // inside out.
      const Polygon corners = RandomPolygon(random, 2, -10, 40);
      shapes.emplace_back(random() % 3 ? RandomPolygon(random, 3 + random() % 20, -30, 126)
                                       : Rectangle(corners[0].x, corners[0].y, 96 - corners[1].x, 96 - corners[1].y),
                          random() % 2 ? PDIFillRule::kEvenOdd : PDIFillRule::kNonZero);
      if (level > 0) canvas.Clip(shapes[level].first, shapes[level].second);
    }
    canvas.target.Clear();
    canvas.Fill(shapes[0].first, shapes[0].second);
    roundsWithInk += canvas.target.area() > 100;
    ASSERT_TRUE(canvas.Matches([&](PDIPointD p) {
      Verdict verdict = true;
      // An intersection in three values: one definite miss settles the pixel even after an
      // undecided shape, so the loop goes on once the verdict is cleared. The wider margin is 0.72
      // because half a pixel along both axes comes to 0.707.
      for (const auto& [polygon, rule] : shapes) {
        // Rectangles may be rounded outwards by half a pixel, along each axis.
        const Verdict inside = Contains(polygon, rule, p, polygon[0].y == polygon[1].y ? 0.72 : 0.01);
        if (inside == false) return inside;
        if (!inside) verdict.reset();
      }
      return verdict;
    })) << "round "
        << round;
  }
  // At least half of the rounds must paint something substantial, or blank surfaces could agree
  // with blank expectations.
  EXPECT_GT(roundsWithInk, 75);
}

TEST_F(ClipTest, RectanglesStayRectanglesWithFractionalBorders) {
  EXPECT_EQ(PDIRclipisrect(context), (PixelBox{0, 0, 95, 95}));
  canvas.Clip(Rectangle(10.25f, -50, 200, 60.5f));
  // The corners are off by a quarter pixel, yet the shape still counts as a rectangle and its
  // outermost coordinates hold: 70.5 on the right, 20.5 at the top.
  canvas.Clip({{0, 20.75f}, {70.5f, 20.5f}, {70.25f, 90}, {0, 90}});
  canvas.Clip(kEverything);
  PDIBox box;
  EXPECT_PDI_OK(PDIRclipbboxds(context, box));
  EXPECT_EQ(box, (PDIBox{10.25f, 20.5f, 70.5f, 60.5f}));
  EXPECT_EQ(PDIRclipisrect(context), (PixelBox{10, 20, 70, 60}));
  // From here the box is asked for in user space: x is halved, 10.25 to 5.125, and y is negated,
  // so 60.5 becomes the lower bound -60.5.
  PDIRscale(context, 2, -1);
  EXPECT_PDI_OK(PDIRclipbbox(context, box));
  EXPECT_EQ(box, (PDIBox{5.125f, -60.5f, 35.25f, -20.5f}));
}

TEST_F(ClipTest, ARectangleWithinAShapeReplacesIt) {
  canvas.Clip(kDiamond);
  EXPECT_FALSE(PDIRclipisrect(context));
  canvas.Clip(Rectangle(40, 40, 56, 56));
  EXPECT_EQ(PDIRclipisrect(context), (PixelBox{40, 40, 56, 56}));
}

TEST_F(ClipTest, AnEmptyClipStaysEmpty) {
  // The first shape lies off the canvas and the second is a single point. The third is on the
  // canvas but apart from the diamond, whose nearest side runs along x + y = 56 while the triangle
  // ends at 20.
  for (const Polygon& nothing : {Rectangle(200, 0, 300, 50), Polygon{{5, 5}}, Polygon{{0, 0}, {20, 0}, {0, 20}}}) {
    const PDIPathGuard guard(context);
    canvas.Clip(kDiamond);
    canvas.Clip(nothing);
    canvas.Clip(kEverything);
    PDIBox box;
    EXPECT_EQ(PDIRclipbboxds(context, box), PDIError::kNothingToPaint);
    EXPECT_EQ(PDIRclipbbox(context, box), PDIError::kNoCurrentPoint);
    EXPECT_EQ(VisibleArea(), 0);
  }
  EXPECT_EQ(VisibleArea(), 96 * 96);
}

TEST_F(ClipTest, BoxesAreWidenedToWholePixels) {
  EXPECT_EQ(PDIRcliptestibox(context, {0, 0, 94, 94}), PDIClipRelation::kInside);
  EXPECT_EQ(PDIRcliptestibox(context, {0, 0, 95, 94}), PDIClipRelation::kPartly);
  EXPECT_EQ(PDIRcliptestibox(context, {96, 0, 99, 9}), PDIClipRelation::kOutside);
  EXPECT_EQ(PDIRcliptestibox(context, PixelBox::Unbounded()), PDIClipRelation::kPartly);
  canvas.Clip(kStar, PDIFillRule::kEvenOdd);
  // This box sits in the star's upper arm. Stretched to row 40 it crosses the level side at y =
  // 34, and the last box lies in the blank centre.
  EXPECT_EQ(PDIRcliptestibox(context, {46, 20, 49, 30}), PDIClipRelation::kInside);
  EXPECT_EQ(PDIRcliptestibox(context, {46, 20, 49, 40}), PDIClipRelation::kPartly);
  EXPECT_EQ(PDIRcliptestibox(context, {42, 40, 54, 54}), PDIClipRelation::kOutside);
}

TEST_F(ClipTest, ThePathAndClipBoxFallsBackWhenTheyAreApart) {
  canvas.Clip(Rectangle(10, 10, 50, 50));
  const auto box = [&](const Polygon& path, PDIBoxWhenApart apart) {
    PDIRnewpath(context);
    canvas.AddLines(path);
    // A trailing move must not widen the box: with (1, 1) counted, the first result would start at
    // the clip's corner (10, 10), not at (20, 30).
    EXPECT_PDI_OK(PDIRmoveto(context, {1, 1}));
    PDIBox result;
    EXPECT_PDI_OK(PDIRpathclipbboxds(context, result, apart));
    return result;
  };
  EXPECT_EQ(box({{20, 30}, {70, 40}}, PDIBoxWhenApart::kClip), (PDIBox{20, 30, 50, 40}));
  EXPECT_EQ(box({{60, 30}, {70, 40}}, PDIBoxWhenApart::kClip), (PDIBox{10, 10, 50, 50}));
  EXPECT_EQ(box({{60, 30}, {70, 40}}, PDIBoxWhenApart::kPath), (PDIBox{60, 30, 70, 40}));
}

TEST_F(ClipTest, TheCacheTellsRulesAndFiguresApart) {
  const auto clipped = [&](const std::vector<Polygon>& figures, PDIFillRule rule) {
    const PDIPathGuard guard(context);
    canvas.Clip(kDiamond);
    for (const Polygon& figure : figures) canvas.AddLines(figure);
    EXPECT_PDI_OK(PDIRclip(context, rule));
    PDIRnewpath(context);
    // The clip is copied into the result here, before the guard puts the earlier one back.
    return std::pair(context.clip, VisibleArea());
  };
  const auto [first, wholeStar] = clipped({kStar}, PDIFillRule::kNonZero);
  EXPECT_EQ(clipped({kStar}, PDIFillRule::kNonZero).first.pixels(), first.pixels());
  EXPECT_LT(clipped({kStar}, PDIFillRule::kEvenOdd).second, wholeStar);
  EXPECT_EQ(clipped({kStar}, PDIFillRule::kNonZero).second, wholeStar);
  // The same five points in the same order, but split into a triangle and a two-point figure that
  // encloses nothing.
  EXPECT_LT(clipped({{kStar[0], kStar[1], kStar[2]}, {kStar[3], kStar[4]}}, PDIFillRule::kNonZero).second, wholeStar);
}

TEST_F(ClipTest, FiftyClipsCanBeSavedAndAPathGuardStartsAfresh) {
  std::deque<PDIClipGuard> guards(50);
  for (PDIClipGuard& guard : guards) {
    EXPECT_PDI_OK(guard.PDIRclipsave(context));
    canvas.Clip(kDiamond);
  }
  EXPECT_EQ(PDIClipGuard().PDIRclipsave(context), PDIError::kOutOfMemory);
  {
    const PDIPathGuard brush(context);
    EXPECT_PDI_OK(PDIClipGuard().PDIRclipsave(context));
  }
  while (!guards.empty()) guards.pop_back();
  EXPECT_EQ(VisibleArea(), 96 * 96);
  EXPECT_PDI_OK(PDIClipGuard().PDIRclipsave(context));
}

TEST_F(ClipTest, MasksAndSpansShowWhatAFillWould) {
  for (const Polygon& shape : {kStar, Rectangle(20.7f, 30.6f, 200, 50.4f), kEverything}) {
    const PDIPathGuard guard(context);
    canvas.Clip(shape, PDIFillRule::kEvenOdd);
    canvas.target.Clear();
    canvas.Fill(Rectangle(7, 25, 96, 65));
    const std::vector<int> filled = canvas.target.allHits();

    const PixelBox maskBox{-3, 25, 99, 64};
    std::array<uint32_t, 4 * 40> mask;
    // A pattern instead of zeros exposes bits that the call leaves unwritten, including those left
    // of column 7.
    mask.fill(0x55555555);
    EXPECT_EQ(PDIRclipmask(context, 7, 99, maskBox, std::span(mask).subspan(1)), PDIError::kBadArgument);
    EXPECT_PDI_OK(PDIRclipmask(context, 7, 99, maskBox, mask));
    EXPECT_TRUE(canvas.Matches([&](PDIPointD p) {
      const int bit = static_cast<int>(p.x) - maskBox.x0;
      const int row = static_cast<int>(p.y) - maskBox.y0;
      // The top bit of a word is its leftmost pixel: with the box starting at -3, column 7 is bit
      // 10 of word 0, counted from the top.
      return row >= 0 && row < 40 && (mask[row * 4 + bit / 32] << bit % 32) >> 31;
    }));

    canvas.target.Clear();
    for (int y = 25; y < 65; ++y) EXPECT_PDI_OK(PDIRclipspanfill(context, 500, y, 7));
    EXPECT_EQ(canvas.target.allHits(), filled);
  }
}

// What the region hands on of some rows, band by band, and what it charges for that, are what the merge of their spans
// with the band's would give and take: with spans of the rows on either side of a band's, within and across them, and
// rows of one span or several.
TEST(PixelRegionTest, RowsAreCutAndChargedAsTheMergeOfTheirSpansWould) {
  TestPool pool;
  std::mt19937 random(5);
  // Up to four spans within the columns 0 to 59, lying apart from left to right.
  const auto randomSpans = [&] {
    std::vector<PDISpan> spans;
    for (int x = static_cast<int>(random() % 12), count = 1 + random() % 4; count > 0 && x < 60; --count) {
      const int x1 = std::min(59, x + static_cast<int>(random() % 20));
      spans.push_back({x, x1});
      // Keeps at least one blank column between spans: after one that ends at 10, the next starts
      // at 12 or later.
      x = x1 + 2 + static_cast<int>(random() % 10);
    }
    return spans;
  };
  using Cut = std::pair<std::array<int32_t, 2>, std::vector<PDISpan>>;
  int multiSpanRows = 0;
  for (int round = 0; round < 300; ++round) {
    PDIPixelRegion region(pool);
    std::vector<std::vector<PDISpan>> bands;
    for (int y = 0; y < 12; y += 2) {
      bands.push_back(randomSpans());
      EXPECT_PDI_OK(region.Append({y, y + 1, bands.back()}));
    }
    const std::vector<PDISpan> spans = randomSpans();
    multiSpanRows += spans.size() > 1;
    // Rows 3 to 8 cut the bands 2-3 and 8-9 in half and take 4-5 and 6-7 whole.
    const PDIRows rows{3, 8, spans};

    std::vector<Cut> merged;
    uint64_t mergeCharge = 0;
    PoolVector<PDISpan> common(pool);
    region.ForEachBand(rows.y0, rows.y1, [&](const PDIRows& band) {
      common.clear();
      EXPECT_TRUE(common.ReserveMore(band.spans.size() + spans.size()));
      mergeCharge += cost::ClipBand(PDIAddCommonSpans(PDISpansFrom(band.spans, spans.front().x0), spans, common));
      // A band without common spans adds to the charge but yields no entry, and Intersect has to
      // match both.
      if (!common.empty()) merged.push_back({{band.y0, band.y1}, {common.begin(), common.end()}});
      return true;
    });

    std::vector<Cut> cut;
    PoolVector<PDISpan> scratch(pool);
    ASSERT_TRUE(scratch.Reserve(16));  // so that the charge holds no allocation
    size_t cursor = 0;
    const uint64_t before = pool.work().spent();
    EXPECT_PDI_OK(region.Intersect(rows, cursor, scratch, [&](const PDIRows& part) {
      cut.push_back({{part.y0, part.y1}, {part.spans.begin(), part.spans.end()}});
      return PDIError::kOk;
    }));
    EXPECT_EQ(pool.work().spent() - before, mergeCharge) << "round " << round;
    EXPECT_EQ(cut, merged) << "round " << round;
  }
  EXPECT_GT(multiSpanRows, 100);
}

}  // namespace
}  // namespace inkcount
