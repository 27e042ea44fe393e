// The fill of gradient bands against the general fill of the same polygons, pixel for pixel.
#include <gmock/gmock.h>

#include "tests/pdi/engine_canvas.h"
#include "xpsrip/pdi/clip/band_scan.h"
#include "xpsrip/pdi/clip/band_side.h"
#include "xpsrip/pdi/clip/band_sink.h"
#include "xpsrip/pdi/fill/span_merger.h"
#include "xpsrip/pdi/state/device.h"
#include "xpsrip/pdi/state/workspace.h"

namespace inkcount {
namespace {

// Numbers for shapes and clips, some of them on a 256th of a pixel, which meet pixel centres exactly now and then.
class Dice {
 public:
  explicit Dice(unsigned seed) : random(seed) {}

  float Number(float low, float high) { return low + (high - low) * static_cast<float>(random() % 100000) / 100000; }
  float OnFixedGrid(float low, float high) { return low + std::round((Number(low, high) - low) * 256) / 256; }

  std::mt19937 random;
};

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

 public:
  // Bands as linear gradients make them, slanted, and now and then lying across; any polygons, huge ones too.
  void SlantedBandsAndPolygons(Dice& dice, int round) {
    Polygon polygon;
    if (round % 2 == 0) {
      const float from = dice.OnFixedGrid(-20, 100), to = from + dice.OnFixedGrid(1, 20);
      const float shift = dice.OnFixedGrid(-60, 60);
      const float top = dice.OnFixedGrid(-10, 30), bottom = dice.OnFixedGrid(60, 110);
      polygon = {{from, top}, {from + shift, bottom}, {to + shift, bottom}, {to, top}};
      if (round % 4 == 2) {
        for (PDIPoint& p : polygon) p = {p.y, p.x};
      }
    } else if (round % 5 != 3) {
      // Past eight sides in a row the general fill takes over.
      polygon.resize(3 + round % 30);
      for (PDIPoint& p : polygon) p = {dice.OnFixedGrid(-30, 126), dice.OnFixedGrid(-30, 126)};
    } else {
      polygon = {
          {dice.OnFixedGrid(-30, 126), -1e9f}, {dice.OnFixedGrid(-30, 126), dice.OnFixedGrid(-30, 126)}, {1e9f, 50}};
    }
    ASSERT_EQ(AsBand(polygon), AsPath(polygon));
  }

  // The bands of upright gradients are rectangles, thinner than a pixel too, and are rounded as rectangles are.
  void UprightBands(Dice& dice, int round) {
    const float from = dice.Number(-20, 100), to = from + dice.Number(0.1f, round % 2 == 0 ? 1 : 30);
    const float top = dice.Number(-10, 30), bottom = dice.Number(60, 110);
    Polygon polygon{{from, top}, {from, bottom}, {to, bottom}, {to, top}};
    if (round % 4 >= 2) {
      for (PDIPoint& p : polygon) p = {p.y, p.x};
    }
    ASSERT_EQ(AsBand(polygon), AsPath(polygon));
  }

  // Rings as radial gradients make them, from the outside in, each sharing its outer border with the ring before. Now
  // and then the clip narrows between two rings, and the borders met before no longer hold for it.
  void Rings(Dice& dice, int round) {
    const PDIBox box{-2, 3, 90, 97};
    const PDIPoint origin{dice.Number(20, 70), dice.Number(20, 70)}, centre{dice.Number(30, 60), dice.Number(30, 60)};
    const PDIPoint radii{dice.Number(20, 80), dice.Number(20, 80)};
    const auto ellipse = [&](float t) { return PDIEllipse{origin + (centre - origin) * t, radii * t}; };
    PDIRingFill rings(pool);
    std::optional<PDIEllipse> outer;
    int ringCount = 0;
    for (float t = 1.2f; t > 0.05f; t -= dice.Number(0.01f, 0.2f)) {
      if (round % 4 == 3 && ++ringCount == 3) {
        canvas.Clip(Rectangle(dice.Number(0, 40), dice.Number(0, 40), 70.25f, 80.5f));
      }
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
      ASSERT_EQ(ring, canvas.target.allHits()) << "t " << t;
      outer = inner;
    }
  }

 protected:
  TestPool pool;
  EngineCanvas canvas{pool, 96, 96};
};

// Each kind of shape, under clips of each kind: none, a rectangle with fractional borders, and shapes.
TEST_F(BandFillTest, PaintsWhatTheGeneralFillPaints) {
  const struct {
    const char* name;
    unsigned seed;
    int rounds;
    void (BandFillTest::*paint)(Dice&, int);
  } kinds[] = {
      {"slanted bands and polygons", 5, 300, &BandFillTest::SlantedBandsAndPolygons},
      {"upright bands", 7, 60, &BandFillTest::UprightBands},
      {"rings", 6, 40, &BandFillTest::Rings},
  };
  for (const auto& kind : kinds) {
    Dice dice(kind.seed);
    for (int round = 0; round < kind.rounds; ++round) {
      SCOPED_TRACE(testing::Message() << kind.name << ", round " << round);
      const PDIPathGuard guard(canvas.context);
      if (round % 3 == 1) {
        canvas.Clip(Rectangle(dice.OnFixedGrid(-5, 40), dice.OnFixedGrid(-5, 40), dice.OnFixedGrid(50, 100), 90.5f));
      }
      if (round % 3 == 2) canvas.Clip(RandomPolygon(dice.random, 3 + round % 9, -20, 116), PDIFillRule::kEvenOdd);
      (this->*kind.paint)(dice, round);
      if (HasFatalFailure()) return;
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

// A side whose ends lie as far out as the band scan takes them, in the row where it begins, far below its top, and
// after stepping on: its column is the exact one, and the products that it keeps in 64 bits do not overflow, which the
// undefined-behaviour sanitizer would report.
TEST(BandSideTest, StartsFarBelowItsTopAtTheColumnOfItsLine) {
  __extension__ typedef __int128 Wide;
  constexpr int64_t kFar = PDIBandSide::kReach * kFixOne;
  constexpr int32_t kEdge = static_cast<int32_t>(PDIBandSide::kReach) - 2;
  // The first column whose centre lies right of the line at the row's centre.
  const auto exact = [](PDIBandSide::FixPoint top, PDIBandSide::FixPoint bottom, int32_t row) {
    const Wide dy = bottom.y - top.y;
    const Wide x = Wide{top.x + kFixHalf} * dy + Wide{bottom.x - top.x} * (Wide{row} * kFixOne + kFixHalf - top.y);
    const Wide denominator = dy * kFixOne;
    return static_cast<int32_t>(x >= 0 ? x / denominator : -((-x + denominator - 1) / denominator));
  };
  const std::pair<PDIBandSide::FixPoint, PDIBandSide::FixPoint> sides[] = {
      {{-kFar, -kFar}, {kFar, kFar}},
      {{kFar, -kFar}, {-kFar, kFar}},
      {{kFar, -kFar}, {kFar - 7, kFar}},
      {{-kFar, -kFar}, {kFar, -kFar + 3 * kFixOne}},
  };
  for (const auto& [top, bottom] : sides) {
    for (const int32_t firstRow : {-kEdge, 0, 12345, kEdge}) {
      PDIBandSide side(top, bottom, firstRow);
      if (side.empty()) continue;
      SCOPED_TRACE(testing::Message() << top.x << ", " << top.y << " from row " << side.firstRow());
      EXPECT_EQ(side.column(), exact(top, bottom, side.firstRow()));
      const int32_t rows = std::min(side.lastRow() - side.firstRow(), 1000);
      side.StepDown(rows);
      EXPECT_EQ(side.column(), exact(top, bottom, side.firstRow() + rows));
    }
  }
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

// The spans of a row between the sides' sorted columns, the first and second, the third and fourth, within the window,
// those that touch joined, as any row of the band scan has them.
template <size_t N>
std::vector<PDISpan> SpansBetween(const std::array<PDIBandSide*, N>& sides, const PixelBox& window) {
  std::array<int32_t, N> columns;
  for (size_t i = 0; i < N; ++i) columns[i] = sides[i]->column();
  std::sort(columns.begin(), columns.end());
  std::vector<PDISpan> spans;
  for (size_t i = 0; i < N; i += 2) {
    const PDISpan span{std::max(columns[i], window.x0), std::min(columns[i + 1] - 1, window.x1)};
    if (span.x0 > span.x1) continue;
    if (!spans.empty() && spans.back().x1 + 1 >= span.x0) {
      spans.back().x1 = span.x1;
    } else {
      spans.push_back(span);
    }
  }
  return spans;
}

// Rows that the sink takes along the sides, in order or apart, with steps from the sides' error terms, make the
// primitives that adding each row's spans makes: the same steps, and the same ends where a step does not fit, where
// the streams are full, where the clip refuses a row, and after a first row that other sides left. One band, or two
// side by side, under a clip that is its window or one of pixels.
TEST(BandSinkTest, ContinuesAlongSidesAsAddRowAddsRows) {
  TestPool pool;
  EngineCanvas canvas(pool, 256, 1400);
  PDIContext& context = canvas.context;
  PDISpanMerger merger(pool);
  PoolVector<PDISpan> buffer(pool, PMFlag::kEngine);
  std::mt19937 random(11);
  const auto number = [&](int low, int high) { return low + static_cast<int>(random() % (high - low + 1)); };
  const PixelBox everywhere{-kPDIMaxDeviceSize, -kPDIMaxDeviceSize, kPDIMaxDeviceSize - 1, kPDIMaxDeviceSize - 1};
  const BasicPoint<int32_t> origin{3, -2};
  int compared = 0;
  int64_t along[2] = {};  // rows taken along the sides, without a clip of pixels and under one
  for (int round = 0; round < 600; ++round) {
    const PDIPathGuard guard(context);
    const bool underPixels = round % 3 == 2;
    PixelBox window = everywhere;
    if (underPixels) {
      Polygon clip;
      for (int i = 0; i < 40; ++i) clip.push_back({128 + 120 * std::cos(i * 0.157f), 700 + 690 * std::sin(i * 0.157f)});
      if (round % 2 == 0) clip = RandomPolygon(random, 5, -20, 300);
      canvas.Clip(clip, PDIFillRule::kEvenOdd);
      ASSERT_NE(context.clip.pixels(), nullptr);
      window = context.clip.Window(PDIPixelRule::kCentre);
    }
    // In 24.8: slants of less than a pixel a row up to steeper than a trapezoid takes, and upright sides.
    const int64_t height = 256 * number(2, 1300) + number(0, 255);
    const int64_t x = 256 * (underPixels ? number(30, 180) : number(-50, 50)) + number(0, 255);
    const int64_t width = round % 7 == 0 ? 256 * number(0, 3) : number(64, 256 * 40);
    const int64_t steepness = underPixels ? 1 : round % 11 == 0 ? 160 : 1;
    const int64_t slant = round % 5 == 0 ? 0 : number(-300, 300) * height / 256 * steepness / (underPixels ? 20 : 1);
    const int64_t spread = round % 3 == 0 ? 0 : number(round % 4 == 1 ? 1 : -3, 3) * height / 256;
    // The second band lies beside the first, or so close that the first's spread meets it after a while.
    const int64_t gap = width + (round % 4 == 1 ? 256 * number(1, 8) : 256 * number(0, 30) + number(0, 255));
    std::vector<PDIBandSide> sides;
    for (int band = 0; band <= round % 2; ++band) {
      const int64_t shift = band * gap;
      sides.emplace_back(PDIBandSide::FixPoint{x + shift, 0}, PDIBandSide::FixPoint{x + shift + slant, height},
                         window.y0);
      sides.emplace_back(PDIBandSide::FixPoint{x + shift + width, 0},
                         PDIBandSide::FixPoint{x + shift + width + slant + spread, height}, window.y0);
    }
    const auto differs = [&](const PDIBandSide& side) {
      return side.firstRow() != sides[0].firstRow() || side.lastRow() != sides[0].lastRow();
    };
    if (sides[0].empty() || std::any_of(sides.begin(), sides.end(), differs)) continue;
    const int32_t first = sides[0].firstRow();
    const int32_t last = std::min(sides[0].lastRow(), window.y1);

    const auto fill = [&]<size_t N>(bool alongSides, auto& clip, std::array<PDIBandSide*, N> active) {
      PrimitiveLog log(context);
      PDIBandSink sink(merger, log, origin);
      for (int32_t row = first; row <= last; ++row) {
        if (alongSides) {
          int32_t taken = 0;
          EXPECT_PDI_OK(sink.ContinueAlongSides(active, row, last, window, clip, taken));
          along[underPixels] += taken;
          row += taken;
          if (row > last) break;
        }
        const std::vector<PDISpan> spans = SpansBetween(active, window);
        std::span<const PDISpan> cut;
        if (!spans.empty()) {
          EXPECT_PDI_OK(clip.Cut(row, spans, cut));
        }
        if (!cut.empty()) {
          EXPECT_PDI_OK(sink.AddRow(row, cut));
        }
        for (PDIBandSide* side : active) side->StepDown();
      }
      EXPECT_PDI_OK(sink.Flush());
      return log.primitives;
    };
    const auto fillBothWays = [&](auto makeClip) {
      std::vector<PDIBandSide> byRows = sides, bySides = sides;
      const auto fillSides = [&](bool alongSides, std::vector<PDIBandSide>& own) {
        auto clip = makeClip();
        if (own.size() == 2) return fill(alongSides, clip, std::array{&own[0], &own[1]});
        return fill(alongSides, clip, std::array{&own[0], &own[1], &own[2], &own[3]});
      };
      const auto expected = fillSides(false, byRows);
      ASSERT_EQ(fillSides(true, bySides), expected);
    };
    SCOPED_TRACE(testing::Message() << "round " << round);
    if (underPixels) {
      fillBothWays([&] { return PDIPixelClip(*context.clip.pixels(), pool.work(), buffer); });
    } else {
      fillBothWays([] { return PDIWindowClip(); });
    }
    if (HasFatalFailure()) return;
    ++compared;
  }
  EXPECT_GT(compared, 350);
  EXPECT_GT(along[0], 100000);
  EXPECT_GT(along[1], 10000);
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
