// The fill of gradient bands against the general fill of the same polygons, pixel for pixel.
#include <gmock/gmock.h>

#include "tests/pdi/engine_canvas.h"
#include "xpsrip/pdi/clip/band_scan.h"
#include "xpsrip/pdi/clip/band_side.h"
#include "xpsrip/pdi/fill/span_merger.h"
#include "xpsrip/pdi/state/device.h"
#include "xpsrip/pdi/state/workspace.h"

namespace inkcount {
namespace {

class BandFillTest : public testing::Test {
 protected:
  BandFillTest() { PDIRsetpixelrule(canvas.context, PDIPixelRule::kCentre); }

  std::vector<int> AsPath(const Polygon& polygon) {
    canvas.target.Clear();
    PDIRnewpath(canvas.context);
    EXPECT_PDI_OK(PDIRpolygon(canvas.context, polygon));
    EXPECT_PDI_OK(PDIReofill(canvas.context));
    return canvas.target.allHits();
  }
  std::vector<int> AsBand(const Polygon& polygon) {
    canvas.target.Clear();
    EXPECT_PDI_OK(PDIRfillband(canvas.context, polygon));
    return canvas.target.allHits();
  }

  TestPool pool;
  EngineCanvas canvas{pool, 96, 96};
};

// Slanted bands as gradients make them, then any polygons, huge ones too, under clips of each kind: none, a rectangle
// with fractional borders, and shapes. Coordinates on a 256th of a pixel meet pixel centres exactly now and then.
TEST_F(BandFillTest, PaintsWhatTheGeneralFillPaints) {
  std::mt19937 random(5);
  const auto coordinate = [&](float low, float high) {
    return low + std::round((high - low) * static_cast<float>(random() % 100000) / 100000 * 256) / 256;
  };
  for (int round = 0; round < 300; ++round) {
    const PDIPathGuard guard(canvas.context);
    if (round % 3 == 1) canvas.Clip(Rectangle(coordinate(-5, 40), coordinate(-5, 40), coordinate(50, 100), 90.5f));
    if (round % 3 == 2) canvas.Clip(RandomPolygon(random, 3 + round % 9, -20, 116), PDIFillRule::kEvenOdd);
    Polygon polygon;
    if (round % 2 == 0) {
      const float from = coordinate(-20, 100), to = from + coordinate(1, 20), shift = coordinate(-60, 60);
      const float top = coordinate(-10, 30), bottom = coordinate(60, 110);
      polygon = {{from, top}, {from + shift, bottom}, {to + shift, bottom}, {to, top}};
      if (round % 4 == 2) {
        for (PDIPoint& p : polygon) p = {p.y, p.x};
      }
    } else if (round % 5 != 3) {
      // Past eight sides in a row the general fill takes over.
      polygon.resize(3 + round % 30);
      for (PDIPoint& p : polygon) p = {coordinate(-30, 126), coordinate(-30, 126)};
    } else {
      polygon = {{coordinate(-30, 126), -1e9f}, {coordinate(-30, 126), coordinate(-30, 126)}, {1e9f, 50}};
    }
    ASSERT_EQ(AsBand(polygon), AsPath(polygon)) << "round " << round;
  }
}

// The bands of upright gradients are rectangles, thinner than a pixel too, and are rounded as rectangles are.
TEST_F(BandFillTest, UprightBandsPaintWhatTheGeneralFillPaints) {
  std::mt19937 random(7);
  const auto number = [&](float low, float high) { return low + (high - low) * (random() % 100000) / 100000.0f; };
  for (int round = 0; round < 60; ++round) {
    const PDIPathGuard guard(canvas.context);
    if (round % 3 == 1) canvas.Clip(Rectangle(number(-5, 40), number(-5, 40), number(50, 100), 90.5f));
    if (round % 3 == 2) canvas.Clip(RandomPolygon(random, 3 + round % 9, -20, 116), PDIFillRule::kEvenOdd);
    const float from = number(-20, 100), to = from + number(0.1f, round % 2 == 0 ? 1 : 30);
    const float top = number(-10, 30), bottom = number(60, 110);
    Polygon polygon{{from, top}, {from, bottom}, {to, bottom}, {to, top}};
    if (round % 4 >= 2) {
      for (PDIPoint& p : polygon) p = {p.y, p.x};
    }
    ASSERT_EQ(AsBand(polygon), AsPath(polygon)) << "round " << round;
  }
}

// Rings as radial gradients make them, from the outside in, each sharing its outer border with the ring before. Now and
// then the clip narrows between two rings, and the borders met before no longer hold for it.
TEST_F(BandFillTest, RingsPaintWhatTheGeneralFillPaints) {
  std::mt19937 random(6);
  const auto number = [&](float low, float high) { return low + (high - low) * (random() % 100000) / 100000.0f; };
  const PDIBox box{-2, 3, 90, 97};
  for (int round = 0; round < 40; ++round) {
    const PDIPathGuard guard(canvas.context);
    if (round % 3 == 1) canvas.Clip(Rectangle(number(-5, 40), number(-5, 40), number(50, 100), 90.5f));
    if (round % 3 == 2) canvas.Clip(RandomPolygon(random, 3 + round % 9, -20, 116), PDIFillRule::kEvenOdd);
    const PDIPoint origin{number(20, 70), number(20, 70)}, centre{number(30, 60), number(30, 60)};
    const PDIPoint radii{number(20, 80), number(20, 80)};
    const auto ellipse = [&](float t) { return PDIEllipse{origin + (centre - origin) * t, radii * t}; };
    PDIRingFill rings(pool);
    std::optional<PDIEllipse> outer;
    int ringCount = 0;
    for (float t = 1.2f; t > 0.05f; t -= number(0.01f, 0.2f)) {
      if (round % 4 == 3 && ++ringCount == 3) canvas.Clip(Rectangle(number(0, 40), number(0, 40), 70.25f, 80.5f));
      const std::optional<PDIEllipse> inner = ellipse(t);
      canvas.target.Clear();
      EXPECT_PDI_OK(rings.PDIRfillring(canvas.context, box, outer, inner));
      const std::vector<int> ring = canvas.target.allHits();
      canvas.target.Clear();
      PDIRnewpath(canvas.context);
      if (!outer) {
        EXPECT_PDI_OK(PDIRrectds(canvas.context, box));
      }
      for (const std::optional<PDIEllipse>& e : {inner, outer}) {
        if (e) {
          EXPECT_PDI_OK(PDIRellipse(canvas.context, e->centre, e->radii));
        }
      }
      EXPECT_PDI_OK(PDIReofill(canvas.context));
      ASSERT_EQ(ring, canvas.target.allHits()) << "round " << round << ", t " << t;
      outer = inner;
    }
  }
}

TEST_F(BandFillTest, LeavesThePathAndRefusesPointsThatAreNotFinite) {
  EXPECT_PDI_OK(PDIRmoveto(canvas.context, {1, 2}));
  EXPECT_PDI_OK(PDIRlineto(canvas.context, {30, 2}));
  EXPECT_PDI_OK(PDIRfillband(canvas.context, Rectangle(10, 10, 20.5f, 40)));
  EXPECT_EQ(canvas.context.path.current().points.size(), 2u);
  EXPECT_EQ(canvas.target.area(), 11 * 30);
  const Polygon bad{{0, 0}, {NAN, 4}, {4, 4}};
  EXPECT_EQ(PDIRfillband(canvas.context, bad), PDIError::kOutOfRange);
}

// The count that decides whether two polygons' sides are few enough together is never below the most sides of one
// that cross a row: a polygon of many turns is never taken for an ellipse. Those of one figure that only goes down and
// then up, with level stretches too, count two.
TEST(PolygonSidesTest, CountsAtLeastTheSidesOfAnyRow) {
  TestPool pool;
  EngineCanvas canvas(pool, 96, 96);
  const auto count = [&](const std::vector<Polygon>& figures) {
    PDIVertexList polygon(pool);
    for (const Polygon& figure : figures) {
      polygon.MoveTo(figure.front());
      for (size_t i = 1; i < figure.size(); ++i) EXPECT_PDI_OK(polygon.LineTo(figure[i]));
    }
    PDIPolygonSides sides(pool);
    EXPECT_PDI_OK(sides.Collect(canvas.context.clip, polygon));
    size_t most = 0;
    for (int32_t row = sides.window().y0; row <= sides.window().y1; ++row) {
      const auto crosses = [&](const PDIBandSide& side) { return side.firstRow() <= row && side.lastRow() >= row; };
      most = std::max<size_t>(most, std::count_if(sides.sides().begin(), sides.sides().end(), crosses));
    }
    EXPECT_GE(sides.mostInARow(), std::min(most, kPDIFewSides + 1)) << figures.front().size() << " points";
    EXPECT_LE(sides.mostInARow(), kPDIFewSides + 1);
    return sides.mostInARow();
  };
  Polygon ellipse;
  for (int i = 0; i < 64; ++i) ellipse.push_back({48 + 40 * std::cos(i * 0.0982f), 48 + 30 * std::sin(i * 0.0982f)});
  const std::pair<std::vector<Polygon>, size_t> shapes[] = {
      {{Rectangle(3.5f, 4, 90, 70.5f)}, 2},
      {{ellipse}, 2},
      {{{{10, 10}, {50, 10}, {50, 10.2f}, {80, 40}, {80, 60}, {60, 90}, {20, 90}, {20, 60}, {10, 60}}}, 2},
      {{{{0, 0}, {10, 90}, {20, 5}, {30, 90}, {40, 5}, {50, 90}, {60, 5}, {70, 90}, {80, 5}, {95, 95}}}, 9},  // a comb
      {{Rectangle(1, 1, 30, 30), Rectangle(40, 10, 60, 80), ellipse}, 6},
  };
  for (const auto& [figures, expected] : shapes) EXPECT_EQ(count(figures), expected) << figures.front().size();
  count({{{50, 2}, {80, 90}, {5, 35}, {95, 35}, {20, 90}}});  // a star of crossing sides
  std::mt19937 random(13);
  for (int round = 0; round < 200; ++round) count({RandomPolygon(random, 3 + round % 40, -20, 116)});
}

// Jumping a side over many rows lands where stepping row by row does, and the rows counted to an edge end just before
// the column passes it, on sides as long as the largest device too.
TEST(BandSideTest, JumpsWhereItSteps) {
  constexpr int64_t kFar = int64_t{1} << 30;  // the largest device, in 24.8
  const std::pair<PDIBandSide::FixPoint, PDIBandSide::FixPoint> sides[] = {
      {{0, 0}, {256 * 7 + 3, 256 * 100}}, {{5 * 256, 0}, {-3 * 256 - 77, 256 * 50}},
      {{-kFar, -kFar}, {kFar, kFar - 5}}, {{kFar, -kFar}, {-kFar + 999, kFar}},
      {{100, -kFar}, {101, kFar}},        {{-kFar, 0}, {kFar, 256 * 3}},
  };
  for (const auto& [from, to] : sides) {
    const PDIBandSide side(from, to, INT32_MIN);
    const int32_t rows = std::min(side.lastRow() - side.firstRow(), 1 << 21);
    PDIBandSide stepped = side;
    PDIBandSide jumped = side;
    for (int32_t i = 0; i < rows; ++i) stepped.StepDown();
    jumped.StepDown(rows);
    for (int i = 0; i < 3; ++i, stepped.StepDown(), jumped.StepDown()) {
      ASSERT_EQ(jumped.column(), stepped.column()) << from.x << ", " << from.y << " after " << rows + i;
    }

    const bool rightwards = stepped.column() > side.column();
    const int32_t edge = side.column() + (rightwards ? 5 : -5);
    const int32_t before = rightwards ? side.RowsAtOrLeftOf(edge) : side.RowsRightOf(edge);
    if (before > rows) continue;
    PDIBandSide last = side;
    last.StepDown(before - 1);
    EXPECT_EQ(last.column() <= edge, rightwards);
    last.StepDown();
    EXPECT_EQ(last.column() <= edge, !rightwards) << from.x << ", " << from.y;
  }
  const PDIBandSide upright({256 * 4, 0}, {256 * 4, 256 * 50}, 0);
  EXPECT_EQ(upright.RowsAtOrLeftOf(upright.column()), INT32_MAX);
  EXPECT_EQ(upright.RowsRightOf(upright.column() - 1), INT32_MAX);
}

// Writes down every primitive whole, step bits included.
class PrimitiveLog final : public DLRenderer {
 public:
  explicit PrimitiveLog(DLContext& context) : DLRenderer(context, DLRendererKind::kK8, ColorFormat::kK8) {}

  DLStatus DLFillSpan(int32_t y, int32_t x0, int32_t x1) override { return Note("span", {y, x0, x1}); }
  DLStatus DLFillRect(const PixelBox& rect) override { return Note("rect", {rect.x0, rect.y0, rect.x1, rect.y1}); }
  DLStatus DLFillTrapezoid(const DLTrapezoid& t) override {
    std::vector<int> fields{t.y, t.xl, t.xr, t.rows, t.dxl, t.dxr};
    for (const uint8_t* steps : {t.leftSteps, t.rightSteps}) {
      fields.push_back(steps != nullptr);
      if (steps) fields.insert(fields.end(), steps, steps + t.stepBytes());
    }
    return Note("trapezoid", fields);
  }

  std::vector<std::pair<std::string, std::vector<int>>> primitives;

 private:
  DLStatus Note(const char* kind, std::vector<int> fields) {
    primitives.emplace_back(kind, std::move(fields));
    return DLStatus::kOk;
  }
};

// A band's rows taken from its sides' carries make the trapezoids that Append makes of them row by row: the same bits,
// and the same ends where a step does not fit, where the streams are full, and after a first row that another pair of
// sides left. The sides' columns end where stepping row by row leaves them.
TEST(TrapCandidateTest, TakesCarriesAsAppendTakesRows) {
  TestPool pool;
  PDIContext context(pool, PDIClientKind::kXPS);
  std::mt19937 random(11);
  const auto number = [&](int low, int high) { return low + static_cast<int>(random() % (high - low + 1)); };
  int compared = 0;
  int64_t carried = 0;  // rows that came as carries
  for (int round = 0; round < 600; ++round) {
    // In 24.8: slants of less than a pixel a row up to steeper than a trapezoid takes, and upright sides.
    const int64_t height = 256 * number(2, 1300) + number(0, 255);
    const int64_t x = 256 * number(-50, 50) + number(0, 255);
    const int64_t width = round % 7 == 0 ? 256 * number(0, 3) : number(64, 256 * 40);
    const int64_t slant = round % 5 == 0 ? 0 : number(-300, 300) * height / 256 * (round % 11 == 0 ? 160 : 1);
    const int64_t spread = round % 3 == 0 ? 0 : number(-3, 3) * height / 256;
    const PDIBandSide left({x, 0}, {x + slant, height}, INT32_MIN);
    const PDIBandSide right({x + width, 0}, {x + width + slant + spread, height}, INT32_MIN);
    if (left.empty() || left.firstRow() != right.firstRow() || left.lastRow() != right.lastRow()) continue;
    const int32_t y = number(-9, 9);
    const PDISpan before{left.column() + number(-3, 3), right.column() + number(-3, 3)};
    const auto spanOf = [](const PDIBandSide& l, const PDIBandSide& r) { return PDISpan{l.column(), r.column() - 1}; };
    const auto take = [](PDITrapCandidate& candidate, PrimitiveLog& log, int32_t row, PDISpan span) {
      if (candidate.Append(span)) return;
      EXPECT_EQ(candidate.Emit(log), DLStatus::kOk);
      candidate.Start(row, span);
    };
    const int32_t rows = left.lastRow() - left.firstRow() + 1;

    PrimitiveLog byRows(context);
    PDITrapCandidate candidate;
    candidate.Start(y - 1, before);
    PDIBandSide l = left, r = right;
    for (int32_t i = 0; i < rows; ++i) {
      if (i > 0) l.StepDown(), r.StepDown();
      take(candidate, byRows, y + i, spanOf(l, r));
    }
    EXPECT_EQ(candidate.Emit(byRows), DLStatus::kOk);

    PrimitiveLog byCarries(context);
    candidate.Start(y - 1, before);
    PDIBandSide lc = left, rc = right;
    take(candidate, byCarries, y, spanOf(lc, rc));
    for (int32_t i = 1; i < rows;) {
      const int32_t run = std::min(rows - i, candidate.RowsOfCarries(lc.leastStep(), rc.leastStep()));
      if (run == 0) {
        lc.StepDown(), rc.StepDown();
        take(candidate, byCarries, y + i++, spanOf(lc, rc));
        continue;
      }
      for (int32_t done = 0; done < run; done += 64) {
        const int32_t some = std::min(run - done, 64);
        const int32_t leftStep = lc.leastStep(), rightStep = rc.leastStep();
        const uint64_t leftCarries = lc.StepDownOverflows(some);
        const uint64_t rightCarries = rc.StepDownOverflows(some);
        candidate.AppendCarries(some, leftStep, leftCarries, rightStep, rightCarries, spanOf(lc, rc));
      }
      i += run;
      carried += run;
    }
    EXPECT_EQ(candidate.Emit(byCarries), DLStatus::kOk);
    ASSERT_EQ(byCarries.primitives, byRows.primitives) << "round " << round;
    ASSERT_EQ(spanOf(lc, rc), spanOf(l, r)) << "round " << round;
    ++compared;
  }
  EXPECT_GT(compared, 350);
  EXPECT_GT(carried, 100000);
}

// An upright band under a clip of pixels hands the device the primitives that scanning its polygon under the clip
// makes, and charges the same work: edges on pixel borders, on and beside pixel centres, thinner than a pixel, empty,
// beyond the clip, and beyond the device, under clips whose rows hold one span or several.
TEST(UprightBandUnderPixelsTest, MakesThePrimitivesAndChargesOfTheScan) {
  TestPool pool;
  PDIContext context(pool, PDIClientKind::kXPS);
  PrimitiveLog log(context);
  // The context lets go of the log before the log goes.
  const struct DeviceReset {
    PDIContext& context;
    ~DeviceReset() { PDIresetdevice(context); }
  } reset{context};
  PDIframedevice(context);
  ASSERT_EQ(PDIdimensions(context, 64, 48, ColorFormat::kK8, {}), PDIError::kOk);
  ASSERT_EQ(PDIsetdevice(context, Ref<DLRenderer>(&log)), PDIError::kOk);
  PDIRsetpixelrule(context, PDIPixelRule::kCentre);
  // The general fill of a rectangle that keeps its four corners and that the clip cuts: it asks the clip about the
  // rectangle's box, and scans.
  bool cut = false;
  const auto scanned = [&](const Polygon& rectangle, PDIFillRule rule = PDIFillRule::kEvenOdd) {
    return PDIWithWorkspace(context, [&](PDIWorkspace& work) {
      RETURN_IF_FAILED(work.polygon.Assign(rectangle));
      const PDIBox& box = work.polygon.box();
      cut = work.polygon.IsExactRect() && box.As<double>().Meets(context.clip.Surroundings()) &&
            context.clip.PDIClipTestBox(box) == PDIClipRelation::kPartly;
      if (!cut) return PDIError::kOk;
      RETURN_IF_FAILED(PDIBeginPage(context));
      work.merger.Begin(*context.device.target, context.device.origin);
      RETURN_IF_FAILED(context.clip.Scan(work.polygon, rule, PDIPixelRule::kCentre, work.scan,
                                         [&](const PDIRows& rows) { return work.merger.Add(rows); }));
      return work.merger.Flush();
    });
  };

  std::vector<Polygon> clips;
  Polygon disc;
  for (int i = 0; i < 40; ++i) disc.push_back({32 + 27 * std::cos(i * 0.157f), 24 + 21 * std::sin(i * 0.157f)});
  clips.push_back(disc);
  clips.push_back({{2, 3}, {60.5f, 10}, {8, 44.25f}, {55, 40}, {30.5f, -6}, {12, 46}});  // crossing itself
  clips.push_back({{-8, 20}, {30, -9}, {70, 25}, {33.3f, 60}});                          // beyond the device

  const float borders[] = {-3, 0, 4, 4.49609375f, 4.5f, 4.50390625f, 9.25f, 9.3f, 20, 31.5f, 47.75f, 63.5f, 70};
  int compared = 0, painted = 0;
  for (size_t c = 0; c < clips.size(); ++c) {
    for (const float x0 : borders) {
      for (const float x1 : {x0, x0 + 0.2f, x0 + 0.5f, x0 + 1, x0 + 3.75f, x0 + 17.5f, x0 + 33, 64.0f, 80.0f}) {
        for (const auto& [y0, y1] : {std::pair{-5.0f, 60.0f}, {4.5f, 4.5f}, {4.49609375f, 30.5f}, {10.25f, 11.8f}}) {
          const PDIPathGuard guard(context);
          for (size_t i = 0; i < clips[c].size(); ++i) {
            EXPECT_PDI_OK(i == 0 ? PDIRmoveto(context, clips[c][i]) : PDIRlineto(context, clips[c][i]));
          }
          EXPECT_PDI_OK(PDIRclip(context, PDIFillRule::kEvenOdd));
          PDIRnewpath(context);
          ASSERT_EQ(context.clip.shape(), PDIClipShape::kGeneral);
          SCOPED_TRACE(testing::Message() << "clip " << c << ", " << x0 << ".." << x1 << " by " << y0 << ".." << y1);
          const Polygon rectangle = Rectangle(x0, y0, x1, y1);

          EXPECT_PDI_OK(scanned(rectangle));  // so that the buffers have grown, as they have in a job
          if (!cut) continue;
          log.primitives.clear();
          const uint64_t before = pool.work().spent();
          EXPECT_PDI_OK(scanned(rectangle));
          const uint64_t scanCharge = pool.work().spent() - before;
          const auto scanPrimitives = log.primitives;

          log.primitives.clear();
          const uint64_t between = pool.work().spent();
          EXPECT_PDI_OK(PDIRfillband(context, rectangle));
          EXPECT_EQ(pool.work().spent() - between, scanCharge);
          EXPECT_EQ(log.primitives, scanPrimitives);
          // Filled as its outline, the rectangle still takes the general way.
          log.primitives.clear();
          EXPECT_PDI_OK(scanned(rectangle, PDIFillRule::kOutline));
          const auto outlinePrimitives = log.primitives;
          log.primitives.clear();
          for (size_t i = 0; i < rectangle.size(); ++i) {
            EXPECT_PDI_OK(i == 0 ? PDIRmoveto(context, rectangle[i]) : PDIRlineto(context, rectangle[i]));
          }
          EXPECT_PDI_OK(PDIRfill(context, PDIFillRule::kOutline));
          EXPECT_EQ(log.primitives, outlinePrimitives);
          ++compared;
          painted += !scanPrimitives.empty();
        }
      }
    }
  }
  EXPECT_GT(compared, 350);
  EXPECT_GT(painted, 300) << compared;
}

}  // namespace
}  // namespace inkcount
