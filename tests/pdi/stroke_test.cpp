/*
 * Strokes paths on a canvas of 96 by 96 pixels and checks what gets painted. Randomised tests
 * build the expected area from exact geometry and ask it about points, with a third answer for
 * points too near an edge to decide. Other tests use shapes simple enough for exact pixel counts
 * or painted runs in a row. The pen is set through a reference into the context's graphics state,
 * so it has to be set before the path is stroked, and it stays for the strokes that follow.
 */
#include <gmock/gmock.h>

#include <limits>
#include <numbers>

#include "tests/pdi/engine_canvas.h"

namespace inkcount {
namespace {

using Cap = PDILineCap;
using Join = PDILineJoin;

constexpr Cap kCaps[] = {Cap::kFlat, Cap::kRound, Cap::kSquare, Cap::kTriangle};

// The area that a stroke should cover, put together from convex pieces and discs.
class Area {
 public:
  explicit Area(double halfWidth) : h_(halfWidth) {}

  void AddLine(PDIPointD a, PDIPointD b) {
    // Already as long as half the width, so the corners lie on the stroke's edges.
    const PDIPointD n = Left(Unit(b - a));
    AddPiece({a + n, b + n, b - n, a - n});
  }

  void AddCap(Cap cap, PDIPointD p, PDIPointD direction) {
    // Points away from the line. A flat cap adds nothing; using the same direction twice for a
    // round one leaves the half disc ahead of the end.
    const PDIPointD d = Unit(direction);
    if (cap == Cap::kRound) discs_.push_back({p, d, d});
    if (cap == Cap::kSquare) AddLine(p, p + d * h_);
    if (cap == Cap::kTriangle) AddPiece({p + Left(d), p + d * h_, p - Left(d)});
  }

  void AddJoin(Join join, double limit, PDIPointD a, PDIPointD p, PDIPointD b) {
    const PDIPointD in = Unit(p - a);
    const PDIPointD out = Unit(b - p);
    // Picks the outer side of the bend. With lines going along x and then along y, Cross is
    // positive and both corners lie opposite to Left.
    const double side = Cross(in, out) > 0 ? -1 : 1;
    const PDIPointD from = p + Left(in) * side;
    const PDIPointD to = p + Left(out) * side;
    // Points outwards from the bend. The two lines must not run on in the same direction, or it
    // would have no length.
    const PDIPointD bisector = Unit(in - out);
    // Distance from the corner to the tip: for a right angle and a half width of 10 it is 100 /
    // 7.07, or 14.14.
    const double miter = h_ * h_ / Dot(from - p, bisector);
    const PDIPointD tip = p + bisector * miter;
    // Ahead along the first line and behind the second: the wedge that neither of them covers.
    if (join == Join::kRound) return discs_.push_back({p, in, -out});
    if (join == Join::kThroughCentre) return;
    if (join == Join::kTriangle) return AddPiece({p, from, p + bisector * h_, to});
    if (join != Join::kBevel && miter <= limit * h_) return AddPiece({p, from, tip, to});
    // Past the limit a plain miter falls back to the bevel.
    if (join != Join::kClippedMiter) return AddPiece({p, from, to});
    // Cuts the tip square to the bisector at limit times half the width. At a right angle, half
    // width 10 and limit 1 this is (14.14 - 10) / (14.14 - 7.07), or 0.59 of the way back from the
    // tip.
    const double cut = (miter - limit * h_) / (miter - Dot(from - p, bisector));
    AddPiece({p, from, tip + (from - tip) * cut, tip + (to - tip) * cut, to});
  }

  // Arcs are flattened inwards by at most `slack`.
  Verdict Covers(PDIPointD p, double slack) const {
    // One sure hit decides for the whole area. Otherwise a single undecided piece makes the result
    // undecided, and later misses do not change that.
    Verdict verdict = false;
    for (const Polygon& piece : pieces_) {
      const Verdict inside = Contains(piece, PDIFillRule::kNonZero, p, 0.03);
      if (inside == true) return true;
      // Tests for a missing answer, not for the answer false.
      if (!inside) verdict.reset();
    }
    for (const Sector& disc : discs_) {
      const PDIPointD r = p - disc.centre;
      const double ahead = std::min(Dot(r, disc.first), Dot(r, disc.second));
      // The slack counts on the inner side alone, because flattening never takes an arc outside
      // its circle.
      if (ahead > 0.03 && Length(r) < h_ - slack) return true;
      if (ahead > -0.03 && Length(r) < h_ + 0.03) verdict.reset();
    }
    return verdict;
  }

 private:
  // The part of a disc that lies ahead of its centre in both directions.
  struct Sector {
    PDIPointD centre, first, second;
  };

  static PDIPointD Unit(PDIPointD v) { return v * (1 / Length(v)); }
  PDIPointD Left(PDIPointD d) const { return PDIPointD{-d.y, d.x} * h_; }
  void AddPiece(std::initializer_list<PDIPointD> corners) {
    pieces_.emplace_back();
    for (PDIPointD p : corners) pieces_.back().push_back(p.As<float>());
  }

  double h_;
  std::vector<Polygon> pieces_;
  std::vector<Sector> discs_;
};

class StrokeTest : public testing::Test {
 protected:
  StrokeTest() { context.graphics.flatness = kFlatness; }

  void StrokePath() {
    // Lets a test stroke several times without counting earlier ink.
    canvas.target.Clear();
    // Turns the current path into the outline of its stroke, which the fill then paints.
    EXPECT_PDI_OK(PDIRstrokepath(context));
    EXPECT_PDI_OK(PDIRfill(context));
  }
  void Stroke(const Polygon& points, bool closed = false) {
    canvas.AddLines(points);
    if (closed) {
      EXPECT_PDI_OK(PDIRclosepath(context));
    }
    StrokePath();
  }
  void SetDash(const std::vector<float>& lengths, float phase = 0, PDIDashMode mode = PDIDashMode::kAlongPath) {
    EXPECT_PDI_OK(PDIRsetdash(context, lengths, phase, mode));
  }
  testing::AssertionResult Covers(const Area& area) {
    // The area is kept in user space, so the matrix must still be the one used for stroking.
    const PDIMatrixD toUser = PDIRcurrentimatrix(context).As<double>();
    return canvas.Matches([&](PDIPointD p) { return area.Covers(toUser.Map(p), 2 * kFlatness); });
  }
  // The line between two distances from its start, with its caps and joins.
  void AddStretch(Area& area, const Polygon& points, double from, double to, Cap startCap, Cap endCap) const {
    for (size_t i = 1; i < points.size(); ++i) {
      // Both distances are made relative to each segment in turn. With segments of 40, a stretch
      // from 30 to 50 gives 30 to 40 and a join, then -10 to 10, clamped to 0 to 10, and the end
      // cap.
      const PDIPointD a = points[i - 1].As<double>();
      const PDIPointD b = points[i].As<double>();
      const double length = Length(b - a);
      const auto at = [&](double distance) { return a + (b - a) * (std::clamp(distance, 0.0, length) / length); };
      if (from < length && to > 0 && from < to) area.AddLine(at(from), at(to));
      if (from >= 0 && from < length) area.AddCap(startCap, at(from), a - b);
      const bool last = i + 1 == points.size();
      // An end exactly on a corner belongs to the segment that finishes there, so the next one
      // skips its zero. Only at the very start does a zero count, for a dash that ends where the
      // line begins.
      if ((to > 0 || (to == 0 && i == 1)) && (to <= length || last)) area.AddCap(endCap, at(to), b - a);
      if (from < length && to > length && !last)
        area.AddJoin(line.join, line.miterLimit, a, b, points[i + 1].As<double>());
      from -= length;
      to -= length;
    }
  }
  // Which pixels of a row are painted, as runs.
  std::string Row(int y) const {
    std::string runs;
    for (int x = 0; x < 96; ++x) {
      const bool painted = canvas.target.hits(x, y);
      // The test for the border comes first, so no pixel off the canvas is asked for.
      if (painted && (x == 0 || !canvas.target.hits(x - 1, y))) runs += std::to_string(x) + "-";
      if (painted && (x == 95 || !canvas.target.hits(x + 1, y))) runs += std::to_string(x) + " ";
    }
    return runs;
  }

  static constexpr float kFlatness = 0.1f;
  // Longer than any path here, so a stretch up to it runs through to the last end.
  static constexpr double kWhole = 1e9;

  TestPool pool;
  // Each member uses the one before it: the canvas the pool, the context the canvas, the line the
  // context.
  EngineCanvas canvas{pool, 96, 96};
  PDIContext& context = canvas.context;
  PDILineStyle& line = context.graphics.line;
};

constexpr Join kJoins[] = {Join::kMiter,    Join::kRound,         Join::kBevel,
                           Join::kTriangle, Join::kThroughCentre, Join::kClippedMiter};
// Plain, then turned and mirrored without a change of size, then skewed.
const PDIMatrix kMatrices[] = {{}, {0.8f, 0.6f, 0.6f, -0.8f, -20, 58}, {1.3f, 0.2f, -0.4f, 0.7f, 5, 5}};

TEST_F(StrokeTest, CapsAndJoinsCoverTheirAreas) {
  std::mt19937 random(5);
  // Six joins by four start caps by four end caps make 96 rounds. They run three times, and the
  // middle run closes its paths.
  for (int round = 0; round < 288; ++round) {
    PDIRsetmatrix(context, kMatrices[random() % 3]);
    line = {2.0f + random() % 24, 1.0f + random() % 4, kJoins[round % 6], kCaps[round / 6 % 4], kCaps[round / 24 % 4]};
    // Every fourth path is smaller than its pen.
    const float margin = random() % 4 ? 5 : 42;
    Polygon points = RandomPolygon(random, 3 + random() % 4, margin, 96 - margin);
    const bool closed = round / 96 == 1;
    Stroke(points, closed);

    Area area(line.width / 2);
    // Going on to the first two points again adds the closing line and the join at the start. The
    // first line is added twice, which changes nothing in a union.
    if (closed) points.insert(points.end(), {points[0], points[1]});
    AddStretch(area, points, 0, kWhole, closed ? Cap::kFlat : line.startCap, closed ? Cap::kFlat : line.endCap);
    ASSERT_TRUE(Covers(area)) << "round " << round;
  }
}

TEST_F(StrokeTest, DashesCoverTheirAreas) {
  std::mt19937 random(6);
  for (int round = 0; round < 144; ++round) {
    PDIRsetmatrix(context, kMatrices[round % 3]);
    line = {2.0f + random() % 8, 2, kJoins[random() % 6], kCaps[random() % 4], kCaps[random() % 4], kCaps[round % 4]};
    std::vector<float> lengths(2 + random() % 3);
    for (float& length : lengths) length = 3.1f + random() % 30;
    const float phase = random() % 2 ? 0 : 0.37f + random() % 20;
    SetDash(lengths, phase);
    // Every other path runs far off the device and back.
    const float margin = round / 4 % 2 ? 200 : -5;
    const Polygon points = RandomPolygon(random, 2 + random() % 5, -margin, 96 + margin);
    Stroke(points);

    double total = 0;
    for (size_t i = 1; i < points.size(); ++i) total += Length((points[i] - points[i - 1]).As<double>());
    Area area(line.width / 2);
    // The phase starts the pattern that far before the line.
    double from = -phase;
    for (size_t entry = 0; from < total; ++entry) {
      const double to = from + lengths[entry % lengths.size()];
      // Parity follows the running count, not the place in the pattern, so with an odd number of
      // lengths dashes and gaps swap on each repeat.
      if (entry % 2 == 0 && to > 0) {
        // The line's own caps go only where a dash meets an end of the line; the other ends get
        // the dash cap.
        AddStretch(area, points, std::max(from, 0.0), to, from <= 0 ? line.startCap : line.dashCap,
                   to >= total ? line.endCap : line.dashCap);
      }
      from = to;
    }
    ASSERT_TRUE(Covers(area)) << "round " << round;
  }
}

TEST_F(StrokeTest, CurvesAreFollowedOnBothSidesEvenWhereThePenIsWiderThanTheBend) {
  std::mt19937 random(9);
  for (int round = 0; round < 60; ++round) {
    // With round caps the stroke is every point within half the width of the curve, so a distance
    // is enough to check it.
    line = {3.0f + random() % 30, 10, Join::kClippedMiter, Cap::kRound, Cap::kRound};
    const Polygon p = RandomPolygon(random, 4, 5, 91);
    EXPECT_PDI_OK(PDIRmoveto(context, p[0]));
    EXPECT_PDI_OK(PDIRcurveto(context, p[1], p[2], p[3]));
    StrokePath();

    std::vector<PDIPointD> curve;
    for (float t = 0; t <= 1; t += 1.0f / 64) {
      const float s = 1 - t;
      curve.push_back(
          (p[0] * (s * s * s) + p[1] * (3 * s * s * t) + p[2] * (3 * s * t * t) + p[3] * (t * t * t)).As<double>());
    }
    ASSERT_TRUE(canvas.Matches([&](PDIPointD point) -> Verdict {
      double distance = 1e9;
      for (size_t i = 1; i < curve.size(); ++i)
        distance = std::min(distance, DistanceToSegment(point, curve[i - 1], curve[i]));
      // Half a pixel on either side of the edge is left open, for flattening and for the sampled
      // curve.
      if (std::abs(distance - line.width / 2) < 0.5) return std::nullopt;
      return distance < line.width / 2;
    })) << "round "
        << round;
  }
}

TEST_F(StrokeTest, AReversalIsMiteredToTheLimitForLinesAndCurvesAlike) {
  line = {10, 4, Join::kClippedMiter};
  Stroke({{10, 48}, {50, 48}, {20, 48}});
  // A reversal's miter has no end, so it is cut at 4 times 5 beyond x = 50. That paints 10 to 69
  // over 10 rows, or 600 pixels.
  EXPECT_EQ(canvas.target.painted(), (PixelBox{10, 43, 69, 52}));
  EXPECT_EQ(canvas.target.area(), 600);

  // The same reversal made of two straight curves has to give the same area.
  EXPECT_PDI_OK(PDIRmoveto(context, {10, 48}));
  EXPECT_PDI_OK(PDIRcurveto(context, {20, 48}, {40, 48}, {50, 48}));
  EXPECT_PDI_OK(PDIRcurveto(context, {40, 48}, {30, 48}, {20, 48}));
  StrokePath();
  EXPECT_EQ(canvas.target.area(), 600);

  PDIRsetfigureflags(context, PDIFigureFlag::kNoMiter);
  Stroke({{10, 48}, {50, 48}, {20, 48}});
  // Without the miter, the stroke passes the turn by only half its width.
  EXPECT_EQ(Row(48), "10-54 ");
}

TEST_F(StrokeTest, DeadBandMitersAreBevelledJustShortOfTheLimit) {
  const auto area = [&](Join join, float limit) {
    line = {20, limit, join};
    Stroke({{10, 30}, {60, 30}, {60, 80}});
    return canvas.target.area();
  };
  const int mitered = area(Join::kMiter, 2);
  const int bevelled = area(Join::kBevel, 2);
  EXPECT_EQ(area(Join::kDeadBandMiter, 2), mitered);
  // The right angle's ratio is 1.414, yet a limit of 1.434 is still not enough for a miter.
  EXPECT_EQ(area(Join::kDeadBandMiter, 1.434f), bevelled);
  EXPECT_EQ(area(Join::kDeadBandMiter, 1), bevelled);
  // The clipped kind cuts the corner instead, which leaves more than a bevel and less than a full
  // miter.
  EXPECT_THAT(area(Join::kDeadBandClippedMiter, 1), testing::AllOf(testing::Gt(bevelled), testing::Lt(mitered)));
}

TEST_F(StrokeTest, ThinLinesAreOnePixelWide) {
  line.width = 0.01f;
  Stroke({{10, 10.2f}, {60, 10.2f}, {60.1f, 80}});
  // 50 pixels across and 70 down, with the corner counted once.
  EXPECT_EQ(canvas.target.area(), 50 + 70);

  PDIRscale(context, 1, 2);
  line.width = 0;
  Stroke({{10, 10}, {60, 20}});
  // Under this uneven scale a line of no width paints nothing.
  EXPECT_EQ(canvas.target.area(), 0);

  PDIRinitmatrix(context);
  context.clientKind = PDIClientKind::kHairlines;
  PDIRsetpixelrule(context, PDIPixelRule::kTouched);
  line.width = 0.5f;
  Stroke({{10.5f, 10.9f}, {60.5f, 10.9f}, {60.5f, 20.5f}});
  // Columns 10 to 60 are 51 pixels; rows 10 to 20 add 10 more, as the corner is shared.
  EXPECT_EQ(canvas.target.area(), 51 + 10);
}

TEST_F(StrokeTest, LinesWithoutLengthShowTheirCapsOnly) {
  const Polygon dot{{48, 48}, {48.0005f, 48}};
  // Also sets the other members back to their defaults, so no cap shows on the short line.
  line = {20};
  Stroke(dot);
  EXPECT_EQ(canvas.target.area(), 0);
  line.startCap = line.endCap = Cap::kRound;
  // A lone move has no segment and shows nothing, even with round caps.
  Stroke({dot[0]});
  EXPECT_EQ(canvas.target.area(), 0);
  Stroke(dot);
  // Both half discs together make a disc of radius 10.
  EXPECT_NEAR(canvas.target.area(), std::numbers::pi * 100, 10);
}

TEST_F(StrokeTest, UnstrokedSegmentsLeaveGapsAndGlyphsCannotBeStroked) {
  line.width = 4;
  canvas.AddLines({{10, 48}, {20, 48}});
  // The flag applies to segments added while it is set, so the line from 20 to 40 is left out and
  // the next one is stroked again.
  PDIRsetfigureflags(context, PDIFigureFlag::kNotStroked);
  EXPECT_PDI_OK(PDIRlineto(context, {40, 48}));
  PDIRsetfigureflags(context, {});
  EXPECT_PDI_OK(PDIRlineto(context, {50, 48}));
  StrokePath();
  EXPECT_EQ(Row(48), "10-19 40-49 ");

  canvas.AddLines({{10, 48}, {20, 48}});
  PDIpathSetFlags(context, PDIPathFlag::kUnstrokable);
  EXPECT_EQ(PDIRstroke(context), PDIError::kBadDimensions);
}

TEST_F(StrokeTest, StrokingAtOnceDrawsUprightLinesAsRectanglesAndLongPathsWithTheirOwnCaps) {
  line = {4, 10, Join::kClippedMiter, Cap::kSquare, Cap::kTriangle};
  canvas.AddLines({{10, 48}, {20, 48}});
  EXPECT_PDI_OK(PDIRstroke(context));
  // The whole line becomes a single rectangle, and the caps set above are left off: a square one
  // would have begun at 8.
  EXPECT_THAT(canvas.target.primitives, testing::ElementsAre("rect 5"));
  EXPECT_EQ(Row(48), "10-20 ");

  Polygon spiral;
  // The radius grows from 10 to about 42, which keeps the spiral on the canvas.
  for (int i = 0; i < 400; ++i)
    spiral.push_back(PDIPoint{48, 48} + PDIMatrix::Rotation(i * 2.3f).Map({10 + i * 0.08f, 0}));
  canvas.target.Clear();
  canvas.AddLines(spiral);
  EXPECT_PDI_OK(PDIRstroke(context));
  Area area(2);
  AddStretch(area, spiral, 0, kWhole, Cap::kSquare, Cap::kTriangle);
  // The shortest pieces may be taken for rectangles, and rounded as such.
  EXPECT_TRUE(canvas.Matches([&](PDIPointD p) -> Verdict {
    // What the area surely covers must be painted. Of the rest, only points at least 3.5 away from
    // every vertex must be blank.
    if (area.Covers(p, 0) == true) return true;
    return std::none_of(spiral.begin(), spiral.end(), [&](PDIPoint v) { return Length(v.As<double>() - p) < 3.5; })
               ? Verdict(false)
               : std::nullopt;
  }));
}

TEST_F(StrokeTest, DashPatternsStartWhereTheirPhaseSays) {
  line.width = 4;
  const struct {
    std::vector<float> lengths;
    float phase;
    const char* row;
  } cases[] = {
      {{10, 5}, 10, "15-24 30-39 45-49 "},
      {{10, 5}, -5, "15-24 30-39 45-49 "},
      {{2, 4, 6}, 26, "14-19 22-25 32-33 38-43 46-49 "},
      {{0, 0}, 3, "10-49 "},
      {{5, std::numeric_limits<float>::infinity()}, 0, "10-14 "},
      {{std::numeric_limits<float>::infinity(), 5}, 3, "10-49 "},
      {{5, std::numeric_limits<float>::quiet_NaN()}, 0, "10-49 "},
  };
  for (const auto& c : cases) {
    SetDash(c.lengths, c.phase);
    Stroke({{10, 48}, {50, 48}});
    EXPECT_EQ(Row(48), c.row) << c.phase;
  }

  // The line is 40 long and two periods are fitted into it, which shrinks each length from 15 to
  // 10.
  SetDash({15, 15}, 0, PDIDashMode::kFitSegments);
  Stroke({{10, 48}, {50, 48}});
  EXPECT_EQ(Row(48), "10-19 30-39 ");

  line.startCap = line.endCap = line.dashCap = Cap::kSquare;
  // Dashes without length at 10, 30 and 50 show as their caps alone.
  SetDash({0, 20});
  Stroke({{10, 48}, {50, 48}});
  EXPECT_EQ(Row(48), "8-11 28-31 48-51 ");
  // The phase falls on the end of a dash, and that end still shows as a dot at 10. The next dash,
  // 20 to 30, grows by 2 at each end.
  SetDash({10, 10}, 10);
  Stroke({{10, 48}, {35, 48}});
  EXPECT_EQ(Row(48), "8-11 18-31 ");
  SetDash({}, 0, PDIDashMode::kVertexDots);
  Stroke({{10, 48}, {50, 48}});
  EXPECT_EQ(Row(48), "8-11 48-51 ");
}

TEST_F(StrokeTest, AClosedFigureIsJoinedOnlyIfItEndsInADash) {
  line = {8, 10, Join::kClippedMiter};
  // The outline is 140 long. With a period of 30 it ends 20 into the pattern, inside the dash of
  // 25; with 37 it ends 29 in, inside the gap.
  for (const auto& [gap, joined] : {std::pair(5.0f, true), {12.0f, false}}) {
    SetDash({25, gap});
    Stroke(Rectangle(20, 20, 55, 55), true);
    // This pixel lies outside the corner at 20,20, where only the join reaches.
    EXPECT_EQ(canvas.target.hits(17, 17) > 0, joined) << gap;
  }
}

TEST_F(StrokeTest, TheWorkOfDashesIsBounded) {
  line.width = 20;
  SetDash({6, 4});
  Stroke({{-1e7f, 48}, {1e7f, 48}});
  // A million periods pass before x = 0, so a dash starts exactly there.
  EXPECT_THAT(Row(48), testing::StartsWith("0-5 10-15 "));

  SetDash({1e-20f, 3e-20f});
  Stroke({{-1e7f, 48}, {1e7f, 48}});
  // Dashes far below a pixel cover a quarter of the band, so about a quarter of its pixels should
  // be painted.
  EXPECT_NEAR(canvas.target.area(), 96 * 20 / 4, 80);

  line.width = 1e30f;
  canvas.AddLines({{-1e30f, 48}, {1e30f, 48}});
  // With the tiny dashes still set and a pen this wide, the call has to give up with an error
  // instead of running on.
  EXPECT_EQ(PDIRstrokepath(context), PDIError::kOutOfMemory);
}

// Meant for the sanitizers: whatever the numbers, nothing may be undefined, and nothing painted off the device.
TEST_F(StrokeTest, ExtremeNumbersAreSurvived) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  // Infinity times zero makes the NaN. These two must stay last, because the finite choice leaves
  // out the last two entries.
  const std::vector<float> numbers{0,    1,     -1,    48,    95.5f,  1e-30f,    1e-3f,
                                   4e6f, -9e6f, 1e19f, 3e38f, -3e38f, kInfinity, kInfinity * 0};
  std::mt19937 random(13);
  const auto any = [&] { return numbers[random() % numbers.size()]; };
  const auto finite = [&] { return numbers[random() % (numbers.size() - 2)]; };
  const auto point = [&] { return PDIPoint{finite(), finite()}; };
  context.graphics.flatness = 1;
  for (int round = 0; round < 600; ++round) {
    const PDIPathGuard guard(context);
    PDIRsetpixelrule(context, round % 2 ? PDIPixelRule::kCentre : PDIPixelRule::kTouched);
    // Points go in as device coordinates, so the matrix shapes the pen without moving the path.
    PDIRsetmatrix(context, random() % 2 ? PDIMatrix{} : PDIMatrix{any(), finite(), finite(), finite(), any(), 0});
    line = {any(), any(), Join(random() % 9), kCaps[random() % 4], kCaps[random() % 4], kCaps[random() % 4]};
    // Dashes are used in every fortieth round only; the other rounds pass an empty pattern.
    SetDash(round % 40 ? std::vector<float>{} : std::vector{any(), any()}, any(),
            PDIDashMode(random() % 2 * (round % 40 == 0)));
    EXPECT_PDI_OK(PDIRmovetods(context, point()));
    EXPECT_PDI_OK(PDIRlinetods(context, point()));
    EXPECT_PDI_OK(PDIRcurvetods(context, point(), point(), point()));
    EXPECT_PDI_OK(PDIRclosepath(context));
    if (round % 3 == 0) {
      EXPECT_PDI_OK(PDIRclip(context));
    }
    // Running out of memory is an accepted outcome, but the fill after it must still succeed.
    EXPECT_THAT(round % 5 ? PDIRstrokepath(context) : PDIRstroke(context),
                testing::AnyOf(PDIError::kOk, PDIError::kOutOfMemory));
    EXPECT_PDI_OK(PDIRfill(context));
  }
}

}  // namespace
}  // namespace inkcount
