/*
 * Checks how paths are built, transformed, flattened and turned into polygons, and the fixed-point
 * arithmetic beside them. Path tests issue drawing calls on a context and read the current path
 * back as short text. Flattened curves are measured against the exact curve, and polygons made in
 * bulk are compared with ones built point by point or by way of a path. Most expectations are
 * exact, so a change in rounding or in which points are dropped shows up here.
 */
#include <limits>
#include <vector>

#include "tests/pdi/engine_canvas.h"
#include "xpsrip/pdi/path/fixed.h"
#include "xpsrip/pdi/path/flatten.h"
#include "xpsrip/pdi/path/vertex_list.h"

namespace inkcount {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class PathTest : public testing::Test {
 protected:
  // A letter for each segment, in lower case when it is not stroked, with its end point rounded.
  std::string Text() const {
    std::string text;
    for (const PDIPathSegment segment : PDIRcurrentpath(context)) {
      // The verb's number indexes the string, whose first place is a blank because moves start at
      // 1. A close is told apart first and shows the start of its subpath.
      const char letter = segment.closes() ? 'Z' : " MLC"[ToNumber(segment.verb)];
      // Rounding to an integer hides a negative zero. Of a curve only the end is shown, not its
      // control points.
      text += static_cast<char>(segment.stroked() ? letter : std::tolower(letter)) +
              std::to_string(std::lround(segment.end().x)) + "," + std::to_string(std::lround(segment.end().y)) + " ";
    }
    return text;
  }

  TestPool pool;
  PDIContext context{pool};
};

TEST_F(PathTest, RepeatedMovesAndClosesCollapse) {
  // Without a current point, lines and curves are refused, while closing an empty path succeeds
  // and adds nothing.
  EXPECT_EQ(PDIRlineto(context, {1, 1}), PDIError::kNoCurrentPoint);
  EXPECT_EQ(PDIRcurveto(context, {}, {}, {}), PDIError::kNoCurrentPoint);
  EXPECT_PDI_OK(PDIRclosepath(context));
  PDIRscale(context, 2, 2);
  EXPECT_PDI_OK(PDIRmoveto(context, {1, 1}));
  // Replaces the move before it, giving 4,4 under the scale of 2. The relative line after it is in
  // device units and adds 5 unscaled, giving 9,4. The second close adds nothing.
  EXPECT_PDI_OK(PDIRmoveto(context, {2, 2}));
  EXPECT_PDI_OK(PDIRrlinetods(context, {5, 0}));
  EXPECT_PDI_OK(PDIRclosepath(context));
  EXPECT_PDI_OK(PDIRclosepath(context));
  EXPECT_EQ(Text(), "M4,4 L9,4 Z4,4 ");
}

TEST_F(PathTest, UnstrokedLinesStartSubpaths) {
  PDIRsetfigureflags(context, PDIFigureFlag::kNotStroked);
  // With this flag a line needs no current point and becomes the move, while the move after it
  // becomes an unstroked line. The close returns to 2,2, where that unstroked line ended.
  EXPECT_PDI_OK(PDIRlineto(context, {1, 1}));
  EXPECT_PDI_OK(PDIRmoveto(context, {2, 2}));
  PDIRsetfigureflags(context, {});
  EXPECT_PDI_OK(PDIRlineto(context, {3, 9}));
  EXPECT_PDI_OK(PDIRclosepath(context));
  EXPECT_EQ(Text(), "M1,1 l2,2 L3,9 Z2,2 ");
}

TEST_F(PathTest, PointsThatAreNotFiniteAreRefusedWithoutATrace) {
  EXPECT_PDI_OK(PDIRmoveto(context, {1, 1}));
  for (float bad : {kInfinity, -kInfinity, kNaN}) {
    // The calls run while the list is built, so all eight have been made before the first status
    // is checked. Shapes of several segments must be refused before any of them is added.
    for (PDIError status :
         {PDIRmoveto(context, {bad, 0}), PDIRlinetosnap(context, {0, bad}), PDIRcurveto(context, {}, {bad, 0}, {}),
          PDIRquadcurvetods(context, {bad, 0}, {}), PDIRellipse(context, {}, {1, bad}), PDIRarc(context, {}, 1, 0, bad),
          PDIRrect(context, {0, 0, bad, 1}), PDIpathShiftPoints(context, 0, {bad, 0})}) {
      EXPECT_EQ(status, PDIError::kOutOfRange);
    }
  }
  EXPECT_EQ(Text(), "M1,1 ");
}

TEST_F(PathTest, ArcsAreCutAtTheAxes) {
  const struct {
    bool increasing;
    float from, to;
    const char* path;
  } cases[] = {
      {true, 0, 360, "M10,0 C0,10 C-10,0 C0,-10 C10,0 "},
      {true, 30, 60, "M9,5 C5,9 "},
      {true, 300, 30, "M5,-9 C10,0 C9,5 "},
      {true, -120, -89.99f, "M-5,-9 C0,-10 "},
      {false, 120, -30, "M-5,9 C0,10 C10,0 C9,-5 "},
      {false, 0, 270, "M10,0 C0,-10 "},
      {true, 45, 45, "M7,7 "},
  };
  for (const auto& c : cases) {
    PDIRnewpath(context);
    EXPECT_PDI_OK((c.increasing ? PDIRarc : PDIRarcn)(context, {}, 10, c.from, c.to));
    EXPECT_EQ(Text(), c.path);
  }
  // Cutting such sweeps at every quarter turn would never end, so the number of segments has to be
  // bounded.
  EXPECT_PDI_OK(PDIRarc(context, {}, 10, -1e30f, 3e38f));
  EXPECT_PDI_OK(PDIRarcn(context, {}, 10, -1e30f, 3e38f));
  EXPECT_LT(PDIRcurrentpath(context).ops.size(), 50u);
}

TEST_F(PathTest, AnArcsConnectorIsMarkedAndKeepsAGapAGap) {
  EXPECT_PDI_OK(PDIRmoveto(context, {}));
  PDIRsetfigureflags(context, PDIFigureFlag::kNotStroked);
  EXPECT_PDI_OK(PDIRarc(context, {}, 10, 0, 90));
  EXPECT_EQ(Text(), "M0,0 l10,0 c0,10 ");
  // The line from the current point to the arc's start is marked; the arc's own curve is not.
  EXPECT_TRUE(PDIRcurrentpath(context).ops[1].flags.has(PDIFigureFlag::kArcConnector));
  EXPECT_FALSE(PDIRcurrentpath(context).ops[2].flags.has(PDIFigureFlag::kArcConnector));
}

TEST_F(PathTest, PolygonsAreReversedUnderAMirror) {
  PDIRscale(context, 1, -1);
  EXPECT_PDI_OK(PDIRpolygon(context, Polygon{{1, 1}, {2, 1}, {3, 3}}));
  // Only the order is reversed. The points are not mirrored, so their y stays positive.
  EXPECT_EQ(Text(), "M3,3 L2,1 L1,1 Z3,3 ");
}

TEST_F(PathTest, SnappingMovesAwayFromZero) {
  EXPECT_PDI_OK(PDIRmovetosnap(context, {0, -2}));
  // Zero goes to the positive half, and -2 to -2.5.
  EXPECT_EQ(PDIRcurrentpoint(context), (PDIPoint{0.5f, -2.5f}));
}

TEST_F(PathTest, SavedPathsSurviveWhatIsBuiltInside) {
  EXPECT_PDI_OK(PDIRmoveto(context, {1, 1}));
  {
    PDIPathGuard outer(context);
    EXPECT_PDI_OK(PDIRmoveto(context, {7, 7}));
    // One guard has to restore the same path again and again. The many rounds would make any
    // storage kept in each of them show up in the pool check at the end.
    for (int round = 0; round < 5000; ++round) {
      outer.Restore();
      ASSERT_EQ(Text(), "M1,1 ");
      PDIRnewpath(context);
      EXPECT_PDI_OK(PDIRrectds(context, {0, 0, 2, 2}));
      {
        const PDIPathGuard inner(context);
        PDIRnewpath(context);
        // Set on the inner path only, so it must be gone when the inner guard ends.
        PDIpathSetFlags(context, PDIPathFlag::kPixelCentres);
        EXPECT_PDI_OK(PDIRellipse(context, {}, {5, 5}));
      }
      ASSERT_EQ(Text(), "M0,0 L2,0 L2,2 L0,2 Z0,0 ");
      ASSERT_TRUE(PDIRcurrentpath(context).flags.empty());
    }
  }
  EXPECT_EQ(Text(), "M1,1 ");
  EXPECT_LT(pool.inUse(), 1000u);
}

TEST_F(PathTest, ASingularMatrixIsKeptAndKeepsTheLastInverse) {
  PDIRscale(context, 2, 2);
  const uint32_t id = PDIRcurrentmatrix(context).id;
  PDIPoint point{4, 4};
  {
    const PDIMatrixGuard guard(context);
    PDIRconcat(context, {});
    // Ids count down, and even joining an identity matrix takes a new one.
    EXPECT_EQ(PDIRcurrentmatrix(context).id, id - 1);
    PDIRscale(context, 0, 1);
    // The inverse of the scale by 2 is still held, but the call fails and must leave the point at
    // 4,4: the call after the guard starts from it and halves it.
    EXPECT_EQ(PDIRitransform(context, point), PDIError::kUndefinedResult);
    EXPECT_EQ(PDIRcurrentimatrix(context).a, 0.5f);
  }
  EXPECT_PDI_OK(PDIRitransform(context, point));
  EXPECT_EQ(point, (PDIPoint{2, 2}));
}

TEST_F(PathTest, TheLatestMatrixActsFirstAndDistancesIgnoreTranslation) {
  PDIRtranslate(context, 10, 20);
  PDIRrotate(context, 90);
  // The rotation takes 1,0 to 0,1 before the translation moves it to 10,21.
  EXPECT_TRUE(AreNear(PDIRtransform(context, {1, 0}), {10, 21}, 1e-6f));
  PDIPoint distance{0, 1};
  EXPECT_PDI_OK(PDIRidtransform(context, distance));
  EXPECT_TRUE(AreNear(distance, {1, 0}, 1e-6f));
  // Infinity times zero would be NaN, yet the zero coordinate must stay zero.
  EXPECT_EQ((PDIMatrix{kInfinity, 0, 0, 1}.Map({0, 3})), (PDIPoint{0, 3}));
}

TEST(Matrix, IsDegenerateWhenFlatOrShearedTooFar) {
  // The determinant alone does not decide: it is 2 for both matrices with 499 and 999, and only
  // the more sheared one is degenerate. A NaN counts as degenerate.
  const std::pair<PDIMatrix, bool> cases[] = {
      {{1, 0, 0, -1}, false},    {{1, 1, -1, 1}, false},    {{0, 1, 0.001f, 0}, false},
      {{1e-6f, 0, 0, 1}, true},  {{1, 2, 2, 4}, true},      {{1, 1, -0.005f, 0.005f}, true},
      {{1, 1, 499, 501}, false}, {{1, 1, 999, 1001}, true}, {{kNaN, 0, 0, 1}, true}};
  for (const auto& [m, degenerate] : cases) EXPECT_EQ(PDIMatrixIsDegenerate(m), degenerate) << m.a << ", " << m.c;
}

Polygon Flattened(const PDICubic& curve, float flatness, const PDIBoxD& interest = {-1e9, -1e9, 1e9, 1e9}) {
  // The runs leave out the curve's start, so it is put in first. The default box is wide enough to
  // count the whole curve as of interest.
  Polygon points{curve.start.As<float>()};
  EXPECT_PDI_OK(PDIFlattenBezier(curve, {flatness}, interest, [&](std::span<const PDIPoint> run) {
    points.insert(points.end(), run.begin(), run.end());
    return PDIError::kOk;
  }));
  return points;
}

TEST(Flatten, StaysWithinTheFlatnessInFixedAndInFloatingPoint) {
  std::mt19937 random(1);
  for (int round = 0; round < 200; ++round) {
    // Odd rounds use small coordinates and even rounds a range of thousands, including negative
    // ones.
    const Polygon p = RandomPolygon(random, 4, round % 2 ? 0 : -3000, round % 2 ? 300 : 6000);
    const PDICubic c{p[0].As<double>(), p[1].As<double>(), p[2].As<double>(), p[3].As<double>()};
    const Polygon line = Flattened(c, 1);
    // A step of 1/64 is exact in binary, so the curve's end is sampled too.
    for (double t = 0; t <= 1; t += 1.0 / 64) {
      const double s = 1 - t;
      const PDIPointD onCurve =
          c.start * (s * s * s) + c.c1 * (3 * s * s * t) + c.c2 * (3 * s * t * t) + c.end * (t * t * t);
      double distance = 1e9;
      for (size_t i = 1; i < line.size(); ++i) {
        distance = std::min(distance, DistanceToSegment(onCurve, line[i - 1].As<double>(), line[i].As<double>()));
      }
      ASSERT_LT(distance, 1.2) << "round " << round;
    }
  }
}

// A polygon keeps the corners of its outline, not the points that repeat one or lie inside an upright run.
TEST(VertexList, DropsPointsThatAddNoCorner) {
  const struct {
    std::vector<PDIPoint> path;  // a move, then lines
    std::vector<PDIPoint> kept;
  } kCases[] = {
      {{{0, 0}, {10, 0}, {10, 0}, {10, 10}}, {{0, 0}, {10, 0}, {10, 10}}},
      {{{0, 0}, {5, 0}, {10, 0}, {10, 10}}, {{0, 0}, {10, 0}, {10, 10}}},
      {{{0, 0}, {0, 5}, {0, 10}, {3, 10}}, {{0, 0}, {0, 10}, {3, 10}}},
      {{{1, 1}, {1, 1}, {4, 5}, {0, 5}}, {{1, 1}, {4, 5}, {0, 5}}},
      {{{0, 0}, {10, 0}, {5, 0}, {5, 5}}, {{0, 0}, {10, 0}, {5, 0}, {5, 5}}},
      {{{0, 0}, {0, 10}, {0, 4}, {6, 4}}, {{0, 0}, {0, 10}, {0, 4}, {6, 4}}},
      {{{0, 0}, {1, 1}, {2, 2}, {2, 0}}, {{0, 0}, {1, 1}, {2, 2}, {2, 0}}},
      {{{0, 0}, {4, 0}, {4, 3}, {4, 3}, {4, 7}}, {{0, 0}, {4, 0}, {4, 7}}},
      {{{2, 3}, {2, 8}, {-0.0f, 8}, {0, 8}, {0, 1}}, {{2, 3}, {2, 8}, {0, 8}, {0, 1}}},
  };
  TestPool pool;
  for (const auto& c : kCases) {
    PDIVertexList polygon(pool);
    polygon.MoveTo(c.path.front());
    for (size_t i = 1; i < c.path.size(); ++i) EXPECT_PDI_OK(polygon.LineTo(c.path[i]));
    ASSERT_EQ(polygon.figureCount(), 1u);
    const std::span<const PDIPoint> kept = polygon.figure(0);
    EXPECT_EQ(std::vector(kept.begin(), kept.end()), c.kept) << testing::PrintToString(c.path);

    PDIVertexList whole(pool);
    // Assigning the whole path at once must drop the same points.
    EXPECT_PDI_OK(whole.Assign(c.path));
    EXPECT_TRUE(whole == polygon) << testing::PrintToString(c.path);
  }
}

// Lines and flattened curves reach a polygon in runs, which must keep what building it point by point keeps.
TEST(VertexList, GluesCurvesAndRunsOfLinesAsPointByPoint) {
  // So fine that the curve has more points than a run holds.
  const PDICubic arch{{0, 0}, {0, 300}, {300, 300}, {300, 0}};
  const Polygon curve = Flattened(arch, 0.2f);
  // Guards the premise: with fewer points the curve would fit in one run and the seam between runs
  // would go untested.
  ASSERT_GT(curve.size(), 70u);
  const Polygon lines = {{200, 0}, {100, 0}, {100, -5}, {100, -5}};  // a point inside a straight run, and a repeat

  Polygon points = {{0, 0}, {0, 300}, {300, 300}, {300, 0}};
  points.insert(points.end(), lines.begin(), lines.end());
  const PDIPathOp line{PDIPathVerb::kLine};
  // The move uses one point, the curve three and the four lines one each, which makes the eight
  // above.
  const PDIPathOp ops[] = {{PDIPathVerb::kMove}, {PDIPathVerb::kCurve}, line, line, line, line};

  TestPool pool;
  PDIVertexList glued(pool);
  EXPECT_PDI_OK(glued.PDIGluePath({points, ops}, {0.2f}, {-1e9, -1e9, 1e9, 1e9}));
  PDIVertexList expected(pool);
  expected.MoveTo(curve.front());
  for (size_t i = 1; i < curve.size(); ++i) EXPECT_PDI_OK(expected.LineTo(curve[i]));
  for (const PDIPoint p : lines) EXPECT_PDI_OK(expected.LineTo(p));
  EXPECT_TRUE(glued == expected);
  // Of the four lines, 200,0 lies between the curve's end at 300,0 and 100,0, and the last repeats
  // its predecessor, so two points are left.
  EXPECT_EQ(glued.pointCount(), curve.size() + 2);
}

TEST(Flatten, SpendsNoPointsWhereNoneAreNeeded) {
  const PDICubic arch{{0, 0}, {0, 100}, {100, 100}, {100, 0}};
  // A straight curve needs only its ends, and one shrunk to a point still gives two.
  EXPECT_EQ(Flattened({{0, 0}, {1, 1}, {8, 8}, {9, 9}}, 1).size(), 2u);
  EXPECT_EQ(Flattened({{5, 5}, {5, 5}, {5, 5}, {5, 5}}, 1).size(), 2u);
  // Asking for a finer flatness than 0.2 brings no more points here.
  EXPECT_EQ(Flattened(arch, 0.01f), Flattened(arch, 0.2f));
  // The arch ends at x = 100 and the box of interest starts at 200, so the chord is enough.
  EXPECT_EQ(Flattened(arch, 1, {200, 0, 300, 100}).size(), 2u);
  EXPECT_LT(Flattened({{0, 0}, {3e38, -3e38}, {-3e38, -3e38}, {9, 9}}, 1, {0, 0, 100, 100}).size(), 100u);
}

TEST_F(PathTest, XPSFollowsHugeCurvesCoarsely) {
  const auto pointsOfArch = [&](float size, PDIClientKind client) {
    context.clientKind = client;
    PDIRnewpath(context);
    EXPECT_PDI_OK(PDIRmoveto(context, {}));
    EXPECT_PDI_OK(PDIRcurveto(context, {0, 1e6}, {size, 1e6}, {size, 0}));
    PDIVertexList polygon(pool);
    EXPECT_PDI_OK(PDIGlueCurrentPath(context, polygon));
    return polygon.pointCount();
  };
  PDIresolution(context, 600, 600);
  EXPECT_PDI_OK(PDIdimensions(context, 100, 100, ColorFormat::kK8, {}));
  // At 2e12 the XPS client gets less than half the points; at 5e11 the two kinds agree, so the
  // coarser treatment starts between those sizes.
  EXPECT_LT(2 * pointsOfArch(2e12f, PDIClientKind::kXPS), pointsOfArch(2e12f, PDIClientKind::kDefault));
  EXPECT_EQ(pointsOfArch(5e11f, PDIClientKind::kXPS), pointsOfArch(5e11f, PDIClientKind::kDefault));
}

// A ring's border is glued from the ellipse's points without a path, and must be the polygon of that path.
TEST_F(PathTest, GluesAnEllipseAsItsPath) {
  PDIresolution(context, 600, 600);
  EXPECT_PDI_OK(PDIdimensions(context, 400, 400, ColorFormat::kK8, {}));
  PDIRtranslate(context, 150.3f, 90.7f);
  PDIRrotate(context, 30);
  // The negative factor mirrors the ellipse, so the order of its points is tested as well.
  PDIRscale(context, 1.7f, -0.6f);
  // After the plain ellipse come a very thin one, one without any size and one far larger than the
  // page.
  const std::pair<PDIPoint, PDIPoint> kEllipses[] = {
      {{0, 0}, {80, 30}}, {{-40.5f, 12.25f}, {0.3f, 200}}, {{10, 10}, {0, 0}}, {{900, -700}, {3000, 2500}}};
  for (const auto& [centre, radii] : kEllipses) {
    PDIRnewpath(context);
    EXPECT_PDI_OK(PDIRellipse(context, centre, radii));
    PDIVertexList expected(pool);
    EXPECT_PDI_OK(PDIGlueCurrentPath(context, expected));
    PDIVertexList glued(pool);
    EXPECT_PDI_OK(PDIGlueEllipse(context, centre, radii, glued));
    EXPECT_TRUE(glued == expected) << centre.x << ", " << radii.x;
  }
  PDIVertexList glued(pool);
  EXPECT_EQ(PDIGlueEllipse(context, {0, 0}, {kInfinity, 1}, glued), PDIError::kOutOfRange);
}

TEST(FixedPoint, RoundsAndSaturates) {
  // One is 256 units. Half a unit rounds away from zero on either side, and 9e6 times 256 is
  // beyond 32 bits, so it saturates.
  EXPECT_EQ(PDIFloatToFix(0.5 / 256), 1);
  EXPECT_EQ(PDIFloatToFix(-0.5 / 256), -1);
  EXPECT_EQ(PDIFloatToFix(9e6), INT32_MAX);
  EXPECT_EQ(PDIFloatToFix(-kInfinity), INT32_MIN);
  EXPECT_EQ(PDIFloatToFix(kNaN), 0);
  EXPECT_EQ(PDIFixToFloat(-384), -1.5f);
  // -3 times 128 over 256 is -1.5 and gives -2.
  EXPECT_EQ(PDIFixMul(-3, 128), -2);
  EXPECT_EQ(PDIFixMul(INT32_MIN, INT32_MIN), INT32_MAX);
  // 3 times 256 over -512 is also -1.5 but gives -1: division rounds a half up, unlike the
  // multiplication above.
  EXPECT_EQ(PDIFixDiv(3, -512), -1);
  EXPECT_EQ(PDIFixDiv(2, 768), 1);
  // The product needs more than 32 bits. The quotient is -1000000000.5, and again the half goes
  // up.
  EXPECT_EQ(PDIDivWide(PDIMulWide(-2000000001, 1000000), 2000000), -1000000000);
  EXPECT_EQ(PDIDivWide(PDIMulWide(INT32_MIN, 1), -1), INT32_MAX);
}

TEST(FixedPoint, TheStepperSpreadsItsCarries) {
  PDIDDA stepper{.accumulator = 5, .period = 5, .step = 2};
  std::string carries;
  for (int i = 0; i < 10; ++i) carries += stepper.PDIDDAStep() ? '1' : '0';
  // The same as counting down from 5 by 2 and adding 5 back with a carry at zero or below: 3, 1, 4
  // with a carry, 2, 5 with a carry. That is two carries in five steps.
  EXPECT_EQ(carries, "0010100101");
}

}  // namespace
}  // namespace inkcount
