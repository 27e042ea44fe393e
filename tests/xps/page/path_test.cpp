/*
 * Checks what a path paints: its fill rules, pen, dashes, caps, joins, opacity and the failures of
 * bad markup. Tests build markup with the helpers, render it and then count inked pixels, sample
 * single ones or take the box of all ink. Sizes are chosen so that the expected numbers follow
 * from plain geometry, at one unit to the pixel. Where two notations should mean the same, both
 * are rendered and their pixels compared.
 */
#include "tests/xps/page/markup_fixture.h"

namespace inkcount {
namespace {

using testing::HasSubstr;

std::string Stroked(const std::string& data, const std::string& attributes) {
  return "<Path Stroke='#000000' Data='" + data + "' " + attributes + "/>";
}

std::string WithFigures(const std::string& attributes, const std::string& figures) {
  return "<Path " + attributes + "><Path.Data><PathGeometry>" + figures + "</PathGeometry></Path.Data></Path>";
}

TEST(Path, SnappingPutsAThinLineOnOneRowAndMovesFillsAlike) {
  const auto inkBox = [](const std::string& snap, const std::string& attributes) {
    return InkBox(Draw("<Path SnapsToDevicePixels='" + snap + "' " + attributes + "/>"));
  };
  // The pen is one unit thick, so the line spans y from 19.5 to 20.5 and inks rows 19 and 20.
  // Snapping leaves row 20 alone and moves the last column from 39 to 40.
  const std::string line = "Stroke='#000000' Data='M 10,20 H 40'";
  EXPECT_EQ(inkBox("false", line), (PixelBox{10, 19, 39, 20}));
  EXPECT_EQ(inkBox("true", line), (PixelBox{10, 20, 40, 20}));
  const std::string arch = "Fill='#000000' Data='M 10.2,50.2 C 10.2,10 40.2,10 40.2,50.2 Z'";
  // The flat bottom lies at y = 50.2. It moves down by one row with snapping, as the line's end
  // moves right by one column, so fills and strokes that meet stay together.
  EXPECT_EQ(inkBox("false", arch).y1, 49);
  EXPECT_EQ(inkBox("true", arch).y1, 50);
}

TEST(Path, FillsByItsRuleAndTagsGraphics) {
  // Both squares run the same way round. Even-odd leaves the inner one as a hole, 1600 - 400 =
  // 1200, while the nonzero rule fills all 1600.
  const std::string rings = Square(10, 10, 40) + Square(20, 20, 20);
  const PageRaster evenOdd = Draw("<Path Fill='#FF0000' Data='" + rings + "'/>");
  EXPECT_EQ(evenOdd.CountColor(kRed), 1200);
  EXPECT_EQ(evenOdd.CountInked(PixelTag::kGraphics), 1200);
  EXPECT_EQ(Draw("<Path Fill='#FF0000' Data='F1 " + rings + "'/>").CountInked(), 1600);

  const auto asElement = [&](const std::string& attributes) {
    // In the Figures attribute the leading F1 has no effect. Only FillRule decides, and without it
    // the rule is even-odd.
    return Draw("<Path Fill='#FF0000'><Path.Data><PathGeometry Figures='F1 " + rings + "' " + attributes +
                "/></Path.Data></Path>");
  };
  EXPECT_EQ(asElement("").CountInked(), 1200);
  EXPECT_EQ(asElement("FillRule='NonZero'").CountInked(), 1600);
}

TEST(Path, FiguresAndSegmentsDrawWhatTheAbbreviatedSyntaxDraws) {
  const std::string pen = "Fill='#FF0000' Stroke='#0000FF' StrokeThickness='3'";
  // The last two points of the PolyBezierSegment do not make a full group of three and must be
  // ignored; the abbreviated data has no counterpart for them.
  const PageRaster elements = Draw(WithFigures(pen, R"(
      <PathFigure StartPoint="10,10" IsClosed="true">
        <PolyLineSegment Points="50,10 60,20"/>
        <PolyBezierSegment Points="90,20 90,50 70,60 1,1 2,2"/>
        <PolyQuadraticBezierSegment Points="60,90 40,70"/>
        <ArcSegment Point="10,50" Size="30,20" RotationAngle="15" IsLargeArc="false" SweepDirection="Clockwise"/>
      </PathFigure>
      <PathFigure StartPoint="80,80"><PolyLineSegment Points="95,80 95,95"/></PathFigure>)"));
  const std::string data =
      "M 10,10 L 50,10 60,20 C 90,20 90,50 70,60 Q 60,90 40,70 A 30,20 15 0 1 10,50 Z M 80,80 H 95 V 95";
  // Guards the comparison below, which two blank pages would pass as well.
  EXPECT_GT(elements.CountColor(kRed), 3000);
  EXPECT_EQ(elements.pixels(), Draw("<Path " + pen + " Data='" + data + "'/>").pixels());
}

TEST(Path, AnUnfilledFigureIsStillStrokedButHasNoArea) {
  // The first figure would add 20 by 20 pixels if it were filled. The second is left open, but
  // filling and clipping close it, which gives 10 by 10.
  const std::string figures = R"(
      <PathFigure StartPoint="10,10" IsFilled="false"><PolyLineSegment Points="30,10 30,30 10,30"/></PathFigure>
      <PathFigure StartPoint="50,50"><PolyLineSegment Points="60,50 60,60 50,60"/></PathFigure>)";
  EXPECT_EQ(Draw(WithFigures("Fill='#000000'", figures)).CountInked(), 100);
  EXPECT_EQ(Draw(WithFigures("Stroke='#000000' StrokeThickness='2'", figures)).color(20, 10), kBlack);
  EXPECT_EQ(Draw("<Path Fill='#000000' Data='" + Square(0, 0, 100) + "'><Path.Clip><PathGeometry>" + figures +
                 "</PathGeometry></Path.Clip></Path>")
                .CountInked(),
            100);
}

TEST(Path, AMaskCoversAllThatThePenReaches) {
  // A sharp mitred corner and a pen skewed by the transform both reach further than half the
  // thickness from the line. If the masked area were measured too small, the masked drawing would
  // ink fewer pixels.
  for (const std::string shape :
       {"Data='M 20,35 L 60,50 L 20,65'", "Data='M 20,50 H 80' RenderTransform='1,-0.5,-1,1,50,25'"}) {
    const std::string start = "<Path Stroke='#000000' StrokeThickness='20' " + shape + ">";
    EXPECT_EQ(Draw(start + HalfMask("Path") + "</Path>").CountInked(), Draw(start + "</Path>").CountInked()) << shape;
  }
}

TEST(Path, TheGeometrysTransformLeavesThePenAlone) {
  const PageRaster geometry = Draw(R"(<Path Stroke="#000000" StrokeThickness="2"><Path.Data>
      <PathGeometry Figures="M 2,5 H 12" Transform="4,0,0,4,0,0"/></Path.Data></Path>)");
  // The geometry's transform moves the line to y = 20 but leaves the pen at 2 units, rows 19 and
  // 20. The element's transform below scales the pen too, to 8 units, rows 16 to 23.
  EXPECT_EQ(InkBox(geometry), (PixelBox{8, 19, 47, 20}));
  EXPECT_EQ(InkBox(Draw(Stroked("M 2,5 H 12", "StrokeThickness='2' RenderTransform='4 0 0 4 0 0'"))),
            (PixelBox{8, 16, 47, 23}));
}

TEST(Path, DashesAreMeasuredInThicknesses) {
  const PageRaster dashed =
      Draw(Stroked("M 0,50 H 96", "StrokeThickness='4' StrokeDashArray='2 1' StrokeDashOffset='1'") +
           Stroked("M 0,80 H 96", "StrokeThickness='4'"));
  for (int x = 0; x < 96; ++x) {
    // Thickness 4 turns the dashes 2 and 1 into 8 pixels on and 4 off, and the offset 1 into 4
    // pixels. At x = 3 the position is 7, still black; at x = 4 it is 8, the start of a gap. The
    // second line has no dashes and must not inherit them.
    EXPECT_EQ(dashed.color(x, 50), (x + 4) % 12 < 8 ? kBlack : kWhite) << x;
    EXPECT_EQ(dashed.color(x, 80), kBlack) << x;
  }
}

TEST(Path, FiguresWithoutLengthShowTheirCaps) {
  const auto area = [](const std::string& data, const std::string& cap, const std::string& thickness = "20") {
    const std::string caps = "StrokeStartLineCap='" + cap + "' StrokeEndLineCap='" + cap + "'";
    return Draw(Stroked(data, caps + " StrokeThickness='" + thickness + "'")).CountInked();
  };
  EXPECT_EQ(area("M 50,50 L 50,50", "Flat"), 0);
  // A round cap at both ends of nothing makes a full disc of radius 10, about 314 pixels. The
  // tolerance allows for its stepped edge.
  EXPECT_NEAR(area("M 50,50 L 50,50", "Round"), 314, 25);
  EXPECT_EQ(area("M 50,50 L 50,50", "Square"), 400);
  EXPECT_EQ(area("M 50,50 L 50,50", "Square", "4"), 16);
  // Closing the point takes its caps away, and a disc is drawn whatever cap is asked for. Two on
  // the same spot still cover one disc.
  EXPECT_NEAR(area("M 50,50 L 50,50 Z", "Square"), 314, 25);
  EXPECT_NEAR(area("M 50,50 L 50,50 Z M 50,50 L 50,50 Z", "Flat"), 314, 25);
  // A move alone makes no segment, so it gets no cap, unlike a line of zero length.
  EXPECT_EQ(area("M 50,50", "Round"), 0);
  EXPECT_EQ(area("M 50,50 L 50,50 Z M 10,10 H 90", "Round", "0"), 0);
}

TEST(Path, AClosedFigureOnOneLineGetsJoinsAtBothEnds) {
  // All four cover x from 30 to 70 but turn back or start at different places, one of them in the
  // middle. Round joins of radius 5 at both ends give columns 25 to 74.
  for (const char* data :
       {"M 30,50 H 70 Z", "M 30,50 H 70 H 40 Z", "M 40,50 H 30 H 70 Z", "M 30,50 H 30 H 70 H 30 Z"}) {
    const PageRaster raster = Draw(Stroked(data, "StrokeThickness='10' StrokeLineJoin='Round'"));
    EXPECT_EQ(InkBox(raster), (PixelBox{25, 45, 74, 54})) << data;
  }
  // A repeated corner does not make a triangle a line.
  EXPECT_EQ(Draw(Stroked("M 10,10 H 90 H 90 V 90 Z", "StrokeThickness='4'")).color(50, 10), kBlack);
}

TEST(Path, UnstrokedSegmentsLeaveGapsAndTheRunsAreFadedOnce) {
  const PageRaster raster = Draw(WithFigures("Stroke='#000000' StrokeThickness='10' Opacity='0.5'", R"(
      <PathFigure StartPoint="20,20" IsClosed="true">
        <PolyLineSegment Points="80,20"/>
        <PolyLineSegment Points="80,80" IsStroked="false"/>
        <PolyLineSegment Points="20,80"/>
      </PathFigure>)"));
  // The right side is not stroked, so its middle stays paper although the figure is closed and its
  // neighbours have ink.
  EXPECT_EQ(raster.color(80, 50), kWhite);
  // The top is painted twice, to make the corner at the start a join.
  for (const auto& [x, y] : {std::pair{50, 20}, {16, 16}, {20, 50}, {50, 80}}) {
    // The path must be faded after its runs are joined. Fading them separately would darken the
    // twice painted top to about 0x404040.
    EXPECT_THAT(raster.color(x, y), IsAbout(0x808080u)) << x << ", " << y;
  }
}

TEST(Path, OpacityAppliesToFillAndStrokeTogether) {
  // The pen straddles the edge at x = 20 and covers 15 to 25. At x = 22 it lies over the fill and
  // at x = 17 over paper, and both must look alike, so no blue may show through the faded stroke.
  const std::string shape = "Data='" + Square(20, 20, 60) + "' Fill='#0000FF' Stroke='#FF0000' StrokeThickness='10'";
  for (const std::string& body :
       {"<Path Opacity='0.5' " + shape + "/>", "<Path " + shape + ">" + HalfMask("Path") + "</Path>",
        "<Canvas>" + HalfMask("Canvas") + "<Path " + shape + "/></Canvas>"}) {
    const PageRaster raster = Draw(body + FilledSquare(0, 0, 5));
    EXPECT_THAT(raster.color(22, 50), IsAbout(0xFF8080u)) << body;
    EXPECT_THAT(raster.color(17, 50), IsAbout(0xFF8080u)) << body;
    EXPECT_THAT(raster.color(50, 50), IsAbout(0x8080FFu)) << body;
    EXPECT_EQ(raster.color(2, 2), kBlack) << body;
  }
}

TEST(Path, OpacitiesOfColourBrushAndElementMultiply) {
  const PageRaster raster = Draw("<Path Opacity='0.5' Data='" + Square(0, 0, 9) +
                                 "'><Path.Fill><SolidColorBrush Color='#80000000' Opacity='0.5'/></Path.Fill></Path>");
  // Three halves multiply to 0.125, so the paper keeps 255 * 0.875, about 0xDF.
  EXPECT_THAT(raster.color(4, 4), IsAbout(0xDFDFDFu));
}

TEST(Path, ValidMarkupThatDrawsNothingIsNoFailure) {
  const std::string square = " Fill='#000000' Data='" + Square(0, 0, 50) + "'";
  // The elements of a braced list in a range loop must share one type, so the plain literals are
  // wrapped to match the concatenated strings.
  for (const std::string& body : {
           std::string("<Path Fill='#000000'/>"),
           std::string("<Path Data='' Fill='#000000' Stroke='#000000'/>"),
           "<Path Data='" + Square(0, 0, 50) + "'/>",
           WithFigures("Fill='#000000'", ""),
           "<Path" + square + "><Path.Clip><PathGeometry/></Path.Clip></Path>",
           "<Path" + square + " RenderTransform='1,0,1,0,0,0'/>",
           "<Path" + square + " Clip='" + Square(200, 200, 5) + "'/>",
       }) {
    // The small square proves that the page went on after the empty path, and the exact 4 pixels
    // that the path left no ink. The matrix 1,0,1,0,0,0 flattens the shape to a line, which counts
    // as nothing to draw and not as an illegal matrix.
    EXPECT_EQ(Draw(body + FilledSquare(90, 90, 2)).CountInked(), 4) << body;
  }
}

TEST(Path, BadMarkupFailsThePage) {
  // The second text is looked for anywhere in the log; where it opens with a bracket and number,
  // it pins the error code. Naming a property both as attribute and as element fails even when the
  // two values are equal, as with the two black fills.
  const std::pair<std::string, const char*> cases[] = {
      {"<Path Data='L 1,2'/>", "(13:"},
      {"<Path Data='M 0,0' StrokeDashArray=''/>", "(21:Invalid data value): XPS error processing XPSPathEnd()"},
      {"<Path RenderTransform='1,0,0,1,10'/>", "Illegal Matrix \"1,0,0,1,10\""},
      {"<Path RenderTransform='nan,0,0,1,0,0'/>", "Illegal Matrix"},
      {"<Path><Path.RenderTransform><MatrixTransform/></Path.RenderTransform></Path>", "missing its Matrix"},
      {"<Path><Path.Fill><SolidColorBrush Color='#12'/></Path.Fill></Path>", "(20:"},
      {"<Path Fill='#000000'><Path.Fill><SolidColorBrush Color='#000000'/></Path.Fill></Path>",
       "Path Fill attribute and Path.Fill element are mutually exclusive"},
      {WithFigures("", "<PathFigure><PolyLineSegment/></PathFigure>"), "(21:"},
      {WithFigures("", "<PathFigure><ArcSegment Point='1,1' Size='1,1'/></PathFigure>"), "(21:"},
      {"<Path><Path.Data><PathGeometry Figures='M 0,0'><PathFigure/></PathGeometry></Path.Data></Path>",
       "PathGeometry.Figures element are mutually exclusive"},
  };
  for (const auto& [body, message] : cases) EXPECT_THAT(FailureOf(RenderMarkup(body)), HasSubstr(message)) << body;
}

}  // namespace
}  // namespace inkcount
