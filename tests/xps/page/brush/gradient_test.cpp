// Linear and radial gradients, from markup to pixels.
#include <algorithm>
#include <cmath>
#include <functional>

#include "tests/support/test_profiles.h"
#include "tests/xps/page/brush/brush_markup.h"

namespace inkcount {
namespace {

using testing::HasSubstr;
using Field = std::function<double(double x, double y)>;

double Pad(double t) { return std::clamp(t, 0.0, 1.0); }
// Flooring keeps the result in 0 to 1 for negative parameters too: -0.25 gives 0.75.
double Repeat(double t) { return t - std::floor(t); }
// The period is 2, rising and then falling: 1.25 is halved to 0.625, which lies 0.25 from the
// middle on the doubled scale, and so gives 0.75.
double Reflect(double t) { return 1 - std::abs(2 * Repeat(t / 2) - 1); }

// Each pixel must have a gray, from 0 to 1, that the field takes within a pixel and a half of its centre.
void ExpectGrays(const std::string& markup, const Field& gray) {
  constexpr double kSlack = 6;  // Levels: the steepest gradient here changes by that between two probes.
  SCOPED_TRACE(markup);
  const RenderedPage page = RenderMarkup(markup);
  ASSERT_TRUE(page.ok()) << page.log;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      // The bounds start reversed so that the first probe sets both; this relies on fields that
      // stay within 0 to 1.
      double low = 1, high = 0;
      for (int i = 0; i < 49; ++i) {
        // Seven by seven probes, half a pixel apart, run from x - 1 to x + 2, which is 1.5 to
        // either side of the centre at x + 0.5.
        const double value = gray(x - 1 + i % 7 * 0.5, y - 1 + i / 7 * 0.5);
        low = std::min(low, value);
        high = std::max(high, value);
      }
      // Where the field is flat, this allows six levels either way. At a jump, as where Repeat
      // starts again, the probes see both sides and any gray between them passes. The assertion
      // leaves this function at the first bad pixel, so a wrong gradient reports once and the
      // caller goes on to its next case.
      ASSERT_THAT(Gray(page, x, y), testing::AllOf(testing::Ge(255 * low - kSlack), testing::Le(255 * high + kSlack)))
          << "at " << x << ", " << y;
    }
  }
}

// The parameter of the ellipse through a point, for an origin inside the ellipse of parameter 1.
Field RadialField(double originX, double originY, double centreX, double centreY, double radiusX, double radiusY) {
  // The captures are copies, since the field outlives the arguments of this call.
  return [=](double x, double y) {
    const double qx = (x - originX) / radiusX, qy = (y - originY) / radiusY;
    const double ex = (centreX - originX) / radiusX, ey = (centreY - originY) / radiusY;
    // In units of the radii, with the origin at zero, the ellipse of parameter t has its centre at
    // t * e and radius t. From |q - t * e| = t follows a * t * t + 2 * b * t - |q|^2 = 0, whose
    // positive root is returned. An origin inside the ellipse keeps a above zero; one on the edge
    // would divide by zero. With origin and centre both at 50,50 and radii of 20, the point 70,50
    // gives q = 1,0 and t = 1.
    const double a = 1 - ex * ex - ey * ey, b = qx * ex + qy * ey;
    return (std::sqrt(b * b + a * (qx * qx + qy * qy)) - b) / a;
  };
}

// The name goes into the markup as SpreadMethod, and the function beside it turns the unbounded
// parameter into the expected gray.
const struct {
  std::string name;
  double (*apply)(double);
} kSpreads[] = {{"Pad", Pad}, {"Repeat", Repeat}, {"Reflect", Reflect}};

// The parameter is the projection on the axis divided by its squared length: from 70,50 to 40,60
// the axis is -30,10, so the end point gives (900 + 100) / 1000 = 1. With a Transform, page points
// are first taken back to brush space, hence x / 3 for the stretch and x - y for the shear. The
// last two cases put the page far along many periods and in the middle of a huge one, where
// precision is easily lost.
TEST(GradientTest, LinearGradientsFollowTheirAxisInBrushSpace) {
  const struct {
    std::string attributes;
    Field t;
  } cases[] = {
      {"StartPoint='30,0' EndPoint='60,0'", [](double x, double) { return (x - 30) / 30; }},
      {"StartPoint='0,70' EndPoint='0,45'", [](double, double y) { return (70 - y) / 25; }},
      {"StartPoint='40,40' EndPoint='60,60'", [](double x, double y) { return (x + y - 80) / 40; }},
      {"StartPoint='70,50' EndPoint='40,60'",
       [](double x, double y) { return (30 * (70 - x) + 10 * (y - 50)) / 1000; }},
      {"StartPoint='0,0' EndPoint='20,20' Transform='3,0,0,1,0,0'",
       [](double x, double y) { return (x / 3 + y) / 40; }},
      {"StartPoint='0,0' EndPoint='40,0' Transform='1,0,1,1,0,0'", [](double x, double y) { return (x - y) / 40; }},
      {"StartPoint='-100000,0' EndPoint='-99950,0'", [](double x, double) { return (x + 100000) / 50; }},
      {"StartPoint='-1e9,0' EndPoint='1e9,0'", [](double, double) { return 0.5; }},
  };
  for (const auto& c : cases) {
    for (const auto& spread : kSpreads) {
      ExpectGrays(FillPage(Linear(c.attributes + " SpreadMethod='" + spread.name + "'")),
                  [&](double x, double y) { return spread.apply(c.t(x, y)); });
    }
  }
}

// The Transform case expects plain circles: doubling x moves the centre from 10 to 20 and widens
// RadiusX from 15 to 30, equal to RadiusY.
TEST(GradientTest, RadialGradientsFollowTheirEllipses) {
  const struct {
    std::string attributes;
    Field t;
  } cases[] = {
      {"GradientOrigin='50,50' Center='50,50' RadiusX='20' RadiusY='20'", RadialField(50, 50, 50, 50, 20, 20)},
      {"GradientOrigin='35,45' Center='50,50' RadiusX='40' RadiusY='25'", RadialField(35, 45, 50, 50, 40, 25)},
      {"GradientOrigin='50,-60' Center='50,-60' RadiusX='80' RadiusY='80'", RadialField(50, -60, 50, -60, 80, 80)},
      {"GradientOrigin='10,50' Center='10,50' RadiusX='15' RadiusY='30' Transform='2,0,0,1,0,0'",
       RadialField(20, 50, 20, 50, 30, 30)},
      {"GradientOrigin='0,0' Center='0,0' RadiusX='9000' RadiusY='9000'", RadialField(0, 0, 0, 0, 9000, 9000)},
  };
  for (const auto& c : cases) {
    for (const auto& spread : kSpreads) {
      ExpectGrays(FillPage(Radial(c.attributes + " SpreadMethod='" + spread.name + "'")),
                  [&](double x, double y) { return spread.apply(c.t(x, y)); });
    }
  }
}

TEST(GradientTest, StopsAreSortedCompletedAndTrimmed) {
  const std::string black = "#000000", white = "#FFFFFF", gray = "#808080";
  const struct {
    std::string stops;
    std::function<double(double)> gray;
  } cases[] = {
      {Stop(white, 0.8) + Stop(black, 0.2), [](double t) { return Pad((t - 0.2) / 0.6); }},
      {Stop(black, 0.5) + Stop(gray, 0.5) + Stop(white, 0.5), [](double t) { return t >= 0.5; }},
      {Stop(black, -0.5) + Stop(white, 0.5), [](double t) { return Pad(Pad(t) + 0.5); }},
      {Stop(gray, -2) + Stop(black, -1) + Stop(white, 3) + Stop(gray, 4), [](double t) { return (Pad(t) + 1) / 4; }},
      {Stop(white, 0) + Stop(black, 0) + Stop(black, 1) + Stop(white, 1), [](double) { return 0.0; }},
      {Stop(white, -0.2) + Stop(black, -0.1) + Stop(white, 1.5) + Stop(gray, 1.2),
       [](double t) { return (Pad(t) + 0.1) / 1.3 * (128.0 / 255); }},
      {Stop(gray, 0.3) + Stop(gray, 0.3), [](double) { return 0.5; }},
      {Stop(gray, 2) + Stop(black, 3), [](double) { return 0.5; }},
  };
  // The axis stops 10 pixels short of both edges, so t runs from about -0.125 to 1.125 and the
  // padded ends are checked too.
  for (const auto& c : cases) {
    ExpectGrays(FillPage(Linear("StartPoint='10,0' EndPoint='90,0'", c.stops)),
                [&](double x, double) { return c.gray((x - 10) / 80); });
  }
}

TEST(GradientTest, InterpolatesInSRgbUnlessToldOtherwise) {
  const std::string axis = "StartPoint='0,0' EndPoint='100,0'";
  const std::string linearLight = " ColorInterpolationMode='ScRgbLinearInterpolation'";
  const std::string scRgbStops = Stop("sc#0,0,0", 0) + Stop("sc#1,1,1", 1);
  // Half of full light encodes to about 188 in sRGB, against 128 for the middle of the encoded
  // values. The attribute decides which applies; stops written as sc# colours change nothing.
  for (const std::string& stops : {kBlackToWhite, scRgbStops}) {
    EXPECT_NEAR(Gray(RenderMarkup(FillPage(Linear(axis, stops))), 50, 5), 128, 3);
    EXPECT_NEAR(Gray(RenderMarkup(FillPage(Linear(axis + linearLight, stops))), 50, 5), 188, 3);
  }
}

TEST(GradientTest, StopsWithAProfileEndInTheirOwnColours) {
  const std::vector<uint8_t> profile = MakeMatrixProfile(0, {1.8});
  const std::string first = "ContextColor /rgb.icc 1,0.9,0.1,0.3";
  // The second stop comes from the same profile, from sRGB and from scRGB, so a gradient may have
  // to mix two kinds of colour.
  for (const std::string last : {"ContextColor /rgb.icc 1,0.1,0.5,0.8", "#2080C0", "sc#0.1,0.5,0.2"}) {
    XpsBuilder xps;
    xps.AddResource("/rgb.icc", "application/vnd.ms-color.iccprofile", {profile.begin(), profile.end()});
    // The rectangles cover the lower half with the plain colours of the two stops, as a reference
    // for the gradient still visible above them.
    xps.AddPage(FillPage(Linear("StartPoint='20,0' EndPoint='80,0'", Stop(first, 0) + Stop(last, 1))) +
                    Rect(0, 50, 50, 100, "Fill='" + first + "'") + Rect(50, 50, 100, 100, "Fill='" + last + "'"),
                100, 100);
    const RenderedPage page = RenderXps(xps);
    ASSERT_TRUE(page.ok()) << page.log;
    for (const int shift : {0, 8, 16}) {
      const auto level = [&](int x, int y) { return static_cast<int>(page.raster.color(x, y) >> shift & 0xFF); };
      // Column 5 lies before the axis and column 95 beyond it, so padding shows the pure stop
      // colours there. Column 50 is halfway and must be the mean of the two in each channel.
      EXPECT_NEAR(level(5, 5), level(5, 95), 2) << last;
      EXPECT_NEAR(level(95, 5), level(95, 95), 2) << last;
      EXPECT_NEAR(level(50, 5), (level(5, 5) + level(95, 5)) / 2, 3) << last;
    }
  }
}

// A pixel painted twice, or an alpha applied twice, would show as another gray.
TEST(GradientTest, EveryAlphaActsOnce) {
  // Alpha 0x80 is about a half: 0.5 * 0.8 * 0.5 covers 0.2 and leaves a gray of 0.8 on white. The
  // opaque stops cover 0.8 * 0.5 = 0.4 and leave 0.6. With equal colours at all stops, a seam or
  // overlap between pieces of the gradient is the one thing that could vary.
  const std::string half = Stop("#80000000", 0) + Stop("#80000000", 0.4) + Stop("#80000000", 1);
  const std::string opaque = Stop("#000000", 0) + Stop("#000000", 0.4) + Stop("#000000", 1);
  // The last origin lies 30 from the centre of a circle of radius 20. RadialField does not hold
  // there, but a constant field does.
  const std::string geometries[] = {"StartPoint='40,0' EndPoint='47,0.03'", "StartPoint='40,0' EndPoint='47,5'",
                                    "GradientOrigin='45,50' Center='50,50' RadiusX='20' RadiusY='12'",
                                    "GradientOrigin='20,50' Center='50,50' RadiusX='20' RadiusY='20'"};
  for (const std::string& geometry : geometries) {
    // Through a function pointer the default stops are lost, so both calls below must pass them.
    const auto brush = geometry[0] == 'S' ? Linear : Radial;
    const std::string attributes = geometry + " SpreadMethod='Repeat' Opacity='0.8'";
    ExpectGrays(FillPage(brush(attributes, half), "Opacity='0.5'"), [](double, double) { return 0.8; });
    ExpectGrays(FillPage(brush(attributes, opaque), "Opacity='0.5'"), [](double, double) { return 0.6; });
  }
}

TEST(GradientTest, PeriodsBelowAPixelPaintTheirMean) {
  // Weighted by alpha the mean is opaque black over half of the area; the white of the clear stop does not count.
  const std::string stops = Stop("#FF000000", 0.5) + Stop("#00FFFFFF", 0.5);
  // Averaging colour and alpha separately would give a mid gray at half alpha, which is 0.75 on
  // white and fails here.
  for (const std::string& brush :
       {Linear("StartPoint='0,0' EndPoint='1e-7,1e-7' SpreadMethod='Repeat'", stops),
        Radial("GradientOrigin='9,9' Center='9,9' RadiusX='1e-7' RadiusY='1e-7' SpreadMethod='Reflect'", stops)}) {
    ExpectGrays(FillPage(brush), [](double, double) { return 0.5; });
  }
}

TEST(GradientTest, DegenerateGradients) {
  // Ending in gray instead of white tells the last stop, 0.5, from the bare page, 1. A linear
  // gradient without length is expected to paint nothing, and a radial one without area to paint
  // its last colour.
  const std::string toGray = Stop("#000000", 0) + Stop("#808080", 1);
  const std::string circle = "GradientOrigin='50,50' Center='50,50' ";
  const struct {
    std::string brush;
    double gray;
  } cases[] = {
      {Linear("StartPoint='5,5' EndPoint='5,5'", toGray), 1},
      {Linear("StartPoint='5,5' EndPoint='9,5' Transform='0,0,0,0,0,0'", toGray), 1},
      {Linear("StartPoint='5,5' EndPoint='9,5'", Stop("#00000000", 0) + Stop("#00000000", 1)), 1},
      {Radial(circle + "RadiusX='0' RadiusY='0'", toGray), 0.5},
      {Radial(circle + "RadiusX='30' RadiusY='0' SpreadMethod='Repeat'", toGray), 0.5},
  };
  for (const auto& c : cases) ExpectGrays(FillPage(c.brush), [&](double, double) { return c.gray; });
}

// The Lab values of the steps of one gradient are kept for the next, so each must band as it would alone, whatever
// was compared before it in another space, spread or shape.
TEST(GradientTest, EachGradientBandsAsItWouldAlone) {
  // Steps far below the tolerance make bands of many steps, whose ends hang on the Lab values of each.
  const std::string axis = "StartPoint='0,0' EndPoint='3000,0' ";
  // Over 3000 units the page sees a thirtieth of the gradient, about 8 levels of gray. The first
  // brush returns at the end, after the others have had their turn.
  const std::string brushes[] = {
      Linear(axis),
      Linear(axis + "ColorInterpolationMode='ScRgbLinearInterpolation'"),
      Linear("StartPoint='0,0' EndPoint='30,0' SpreadMethod='Reflect'"),
      Radial("GradientOrigin='50,50' Center='50,50' RadiusX='60' RadiusY='60'"),
      Linear(axis),
  };
  // Five strips of 20 rows fill the page. Each keeps its place when drawn alone, so the same
  // pixels can be compared.
  const auto strip = [&](size_t i) {
    const int top = static_cast<int>(20 * i);
    return Rect(0, top, 100, top + 20, "", "<Path.Fill>" + brushes[i] + "</Path.Fill>");
  };
  std::string all;
  for (size_t i = 0; i < std::size(brushes); ++i) all += strip(i);
  const RenderedPage together = RenderMarkup(all);
  ASSERT_TRUE(together.ok()) << together.log;
  for (size_t i = 0; i < std::size(brushes); ++i) {
    const RenderedPage alone = RenderMarkup(strip(i));
    ASSERT_TRUE(alone.ok()) << alone.log;
    // Counting first gives one failure for each gradient instead of one for each pixel.
    int differing = 0;
    for (int y = static_cast<int>(20 * i); y < static_cast<int>(20 * i + 20); ++y) {
      for (int x = 0; x < 100; ++x) differing += together.raster.color(x, y) != alone.raster.color(x, y);
    }
    EXPECT_EQ(differing, 0) << brushes[i];
  }
}

TEST(GradientTest, RingsWithoutEndAreBounded) {
  // Rings crowd together without limit where the origin touches the edge, or nearly so; the flat
  // ellipse and the far centre put huge numbers of them on or before the page. The test asks that
  // rendering ends well and inks more than half of the 10000 pixels, not which grays result.
  for (const char* geometry : {"GradientOrigin='30,50' Center='50,50' RadiusX='20' RadiusY='20'",
                               "GradientOrigin='30.0000001,50' Center='50,50' RadiusX='20' RadiusY='20'",
                               "GradientOrigin='50,50' Center='50,50' RadiusX='500' RadiusY='1e-6'",
                               "GradientOrigin='1e9,0' Center='1e9,0' RadiusX='3' RadiusY='3'"}) {
    const RenderedPage page = RenderMarkup(FillPage(Radial(std::string(geometry) + " SpreadMethod='Repeat'")));
    ASSERT_TRUE(page.ok()) << geometry << page.log;
    EXPECT_GT(page.raster.CountInked(PixelTag::kGraphics), 5000) << geometry;
  }
}

// A faulty brush must fail the page and name the cause in the log. The good stops that follow the
// bad one in the last two cases must not rescue it.
TEST(GradientTest, BadMarkupFailsThePage) {
  const struct {
    std::string brush;
    const char* message;
  } cases[] = {
      {Linear("StartPoint='0,0' EndPoint='x'"), "missing or incorrect StartPoint or EndPoint"},
      {Radial("Center='0,0' RadiusX='1' RadiusY='1'"), "missing or incorrect Center or GradientOrigin"},
      {Linear("StartPoint='0,0' EndPoint='1,1'", "<GradientStop Color='#000000'/>" + kBlackToWhite),
       "the \"Offset\" attribute"},
      {Linear("StartPoint='0,0' EndPoint='1,1'", Stop("red", 0) + kBlackToWhite), "color specification \"red\""},
  };
  for (const auto& c : cases) {
    const RenderedPage page = RenderMarkup(FillPage(c.brush));
    EXPECT_FALSE(page.ok());
    EXPECT_THAT(page.log, HasSubstr(c.message));
  }
}

}  // namespace
}  // namespace inkcount
