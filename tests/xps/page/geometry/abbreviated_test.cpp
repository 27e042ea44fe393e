/*
 * Feeds abbreviated path syntax to the parser and checks the outline it builds. Parse turns the
 * outline back into absolute commands for comparison as text, while ArcBox reduces a curve to a
 * box, enough to tell which way an arc went. Both fill the same geometry member, so a later parse
 * has to replace what an earlier one left.
 */
#include "xpsrip/xps/page/geometry/abbreviated.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "tests/support/test_pool.h"
#include "xpsrip/pdi/engine.h"

namespace inkcount {
namespace {

class AbbreviatedGeometry : public testing::Test {
 protected:
  // The figures in absolute commands with whole numbers, or the error code.
  std::string Parse(std::string_view text) {
    // The result belongs in the geometry alone, so the context's current path must still be empty,
    // even after a failure.
    const XPSErrorCode status = XPSAbbrGeometryToPath(context, text, geometry);
    EXPECT_TRUE(PDIRcurrentpath(context).empty());
    if (Failed(status)) return std::to_string(ToNumber(status));
    std::ostringstream out;
    for (const PDIPathSegment segment : geometry.outline.path()) {
      if (segment.flags.has(PDIFigureFlag::kArcConnector)) continue;
      // The verb's number indexes the string, whose blank fills place 0, so 1, 2 and 3 give M, L
      // and C. A closing segment prints a bare Z without a point or space, hence "ZM2,2" in the
      // expectations.
      out << (segment.closes() ? 'Z' : " MLC"[ToNumber(segment.verb)]);
      if (segment.closes()) continue;
      for (const PDIPoint point : segment.points) out << std::lround(point.x) << ',' << std::lround(point.y) << ' ';
    }
    return out.str();
  }

  // The box of the points on the curve.
  PDIBox ArcBox(std::string_view text, PDIPoint end) {
    Parse(text);
    const PDIPath path = geometry.outline.path();
    EXPECT_TRUE(AreNear(path.points.back(), end, 0.01f)) << text;
    PDIBox box = PDIBox::Around(path.points.front());
    // Only segment ends count, not control points, which may lie off the curve. The boxes
    // therefore rely on arcs being split where they reach their extremes.
    for (const PDIPathSegment segment : path) box.Include({std::round(segment.end().x), std::round(segment.end().y)});
    return box;
  }

  // The pool comes first because the other two are built on it and must be destroyed before it.
  TestPool pool;
  PDIContext context{pool};
  XPSGeometry geometry{pool};
};

TEST_F(AbbreviatedGeometry, ReadsEveryCommand) {
  // Q becomes a cubic whose controls lie two thirds of the way to its own: 3,3 between 0,0 and 6,0
  // gives 2,2 and 4,2. S mirrors the last control point, so 2,2 about 4,0 gives 6,-2; after a line
  // it uses the current point. Points left over after a complete curve are dropped, but a curve
  // without one complete group fails with 21. An arc with a zero radius or no distance to cover
  // becomes a line.
  const std::pair<const char*, const char*> cases[] = {
      {"M 0,0 L 10,0 10,10 Z", "M0,0 L10,0 L10,10 Z"},
      {"M1,1L10,0Zl0,10", "M1,1 L10,0 ZM1,1 L1,11 "},
      {"M 1,1 L 5,5 z m 1,1 h 1", "M1,1 L5,5 ZM2,2 L3,2 "},
      {"M 1,1 2,2 3,3", "M3,3 "},
      {" m 1,1 2,2 M 7,7 m 1,1 Z", "M8,8 "},
      {"M 1,2 h 5 5 v -1 H 0 V 9", "M1,2 L6,2 L11,2 L11,1 L0,1 L0,9 "},
      {"M 1,1 c 1,0 2,0 3,3 1,0 2,0 3,3 9,9", "M1,1 C2,1 3,1 4,4 C5,4 6,4 7,7 "},
      {"M 0,0 Q 3,3 6,0 q 3,3 6,0", "M0,0 C2,2 4,2 6,0 C8,2 10,2 12,0 "},
      {"M 0,0 C 0,1 2,2 4,0 S 7,7 8,0 9,9 10,0", "M0,0 C0,1 2,2 4,0 C6,-2 7,7 8,0 C9,-7 9,9 10,0 "},
      {"M 0,0 L 4,0 s 1,1 2,0", "M0,0 L4,0 C4,0 5,1 6,0 "},
      {"M 1e1 ,\t-.2E1 L +3,4;junk 5,6", "M10,-2 L3,4 "},
      {"M 0,0 L 3,4,99 5,6", "M0,0 L3,4 L5,6 "},
      {"M 1,1 A 0,5 0 0 1 4,4 a 5,5 0 1 1 0,0", "M1,1 L4,4 L4,4 "},
      {" ", ""},
      {"L 1,2", "13"},
      {"M", "21"},
      {"M 0 0", "21"},
      {"M 0,0 L 1,1 2", "21"},
      {"M 0,0 C 1,1 2,2", "21"},
      {"M 0,0 H", "21"},
      {"M 0,0 A 5,5 0 1 9,9", "21"},
      {"F1 L 1,1", "27"},
      {"M 0,0 L 1e999,0", "27"},
      {"M 0,0 A 1e999,1 0 0 0 1,1", "27"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(Parse(text), expected) << text;
}

TEST_F(AbbreviatedGeometry, OnlyALeadingFSetsTheFillRule) {
  Parse("M 0,0 L 1,1 F1 M 2,2");
  EXPECT_EQ(geometry.fillRule, PDIFillRule::kEvenOdd);
  Parse("F 1 M 0,0 L 1,1");
  EXPECT_EQ(geometry.fillRule, PDIFillRule::kNonZero);
}

TEST_F(AbbreviatedGeometry, ArcsGoTheWayThatTheirFlagsSay) {
  PDIRscale(context, 3, 7);  // No business of the geometry's.
  // The same two points and radius give three arcs: the short quarter about 0,0, the long way
  // round that centre, and the long way round 10,10.
  EXPECT_EQ(ArcBox("M 10,0 A 10,10 0 0 1 0,10", {0, 10}), (PDIBox{0, 0, 10, 10}));
  EXPECT_EQ(ArcBox("M 10,0 A 10,10 0 1 0 0,10", {0, 10}), (PDIBox{-10, -10, 10, 10}));
  EXPECT_EQ(ArcBox("M 10,0 A 10,10 0 1 1 0,10", {0, 10}), (PDIBox{0, 0, 20, 20}));
  // Too small to reach, so half an ellipse of the same proportions: above for clockwise, below for the other way.
  EXPECT_EQ(ArcBox("M 0,0 A 2,1 0 0 1 40,0", {40, 0}), (PDIBox{0, -10, 40, 0}));
  // Radii 2 and 1 cannot span 40 units, so they grow tenfold to 20 and 10.
  EXPECT_EQ(ArcBox("M 0,0 A 2,1 0 1 0 40,0", {40, 0}), (PDIBox{0, 0, 40, 10}));
  // 450 degrees is a quarter turn, so the long radius stands upright: 40 high and 10 wide.
  EXPECT_EQ(ArcBox("M 0,0 A 20,10 450 0 1 0,40", {0, 40}), (PDIBox{0, 0, 10, 40}));
  // A whole circle, as producers write it.
  EXPECT_EQ(ArcBox("M 10,0 A 10,10 0 1 1 10,-0.001", {10, 0}), (PDIBox{-10, -10, 10, 10}));
}

}  // namespace
}  // namespace inkcount
