/*
 * Renders small XPS packages whose paths are filled or masked with an image, and checks pixels,
 * tags, counts, memory peaks or the log against values worked out by hand or a solid fill of the
 * same outline. Brush writes the markup, Filled puts it on a page of 200 by 200 units beside the
 * part stored as /image, and Rendered turns the package into pixels, one to a unit. Tests that
 * need another resolution or their own memory pool go through TestXpsJob instead. Many cases run
 * twice, on a plain page and on one marked opaque.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "tests/support/render_xps.h"
#include "tests/support/test_images.h"
#include "tests/support/test_pool.h"
#include "tests/support/test_profiles.h"
#include "xpsrip/base/matrix.h"
#include "xpsrip/ccm/built_in_data.h"

namespace inkcount {
namespace {

using testing::HasSubstr;

// Red sits in bits 16 to 23, as in what PageRaster::color returns, so these compare with pixels
// directly.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kBlack = 0, kWhite = PageRaster::kWhite;
// Goes into the page element as it stands and so brings its own namespace binding. A page marked
// this way must hold no transparency: alpha on it shows up in the log.
constexpr char kOpaquePage[] = "xmlns:k='https://any.host/imaging/RVX/8.0ignorable' k:Opaque='true'";

// Red, green; blue, black.
const TestImage kQuarters{2, 2, 3, 8, {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0}};

// Viewbox and viewport are written as absolute coordinates, not fractions of the image. Attribute
// values are quoted with apostrophes and nothing is escaped, so only `more`, which holds whole
// attributes, may contain one.
std::string Brush(std::string_view viewbox, std::string_view viewport, std::string_view more = "",
                  std::string_view source = "/image") {
  return std::string("<ImageBrush ViewboxUnits='Absolute' ViewportUnits='Absolute' Viewbox='")
      .append(viewbox)
      .append("' Viewport='")
      .append(viewport)
      .append("' ImageSource='")
      .append(source)
      .append("' ")
      .append(more)
      .append("/>");
}

// The bytes of `part` are stored unchecked, so a truncated or meaningless image can be passed as
// well. The builder comes back unrendered, which lets a test add profiles or a job ticket first.
// The default outline covers the whole page.
XpsBuilder Filled(const std::string& brush, std::string part, std::string_view page = "",
                  const std::string& outline = "M 0,0 H 200 V 200 H 0 Z") {
  XpsBuilder xps;
  xps.AddResource("/image", "", std::move(part));
  return xps.AddPage("<Path Data='" + outline + "'><Path.Fill>" + brush + "</Path.Fill></Path>", 200, 200, page);
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failure
// the test therefore goes on with whatever raster the page has.
PageRaster Rendered(const XpsBuilder& xps) {
  RenderedPage page = RenderXps(xps);
  EXPECT_TRUE(page.ok()) << page.log;
  return std::move(page.raster);
}

// The colours at the middles of the quarters of a square.
std::vector<uint32_t> Quarters(const PageRaster& page, int x, int y, int side) {
  // For a side of 100 these are 25 and 75, as far from the edges as a point in a quarter can be,
  // so rounding at an edge does not alter the result. The order is top left, top right, bottom
  // left, bottom right.
  const int near = side / 4, far = 3 * side / 4;
  return {page.color(x + near, y + near), page.color(x + far, y + near), page.color(x + near, y + far),
          page.color(x + far, y + far)};
}

// Compares channel by channel in signed arithmetic, so that a difference below zero does not wrap.
// With a tolerance of 1, 0x808080 accepts 0x7F8081 but not 0x828080.
MATCHER_P2(IsNear, rgb, tolerance, "") {
  const auto near = [&](int shift) { return std::abs(int(arg >> shift & 255) - int(rgb >> shift & 255)) <= tolerance; };
  return near(0) && near(8) && near(16);
}

TEST(ImageBrush, DrawsEveryFormatPixelForPixelWithTheImageTag) {
  const TestImage image = MakeNoise(150, 150);
  for (const std::string& part : {EncodePNG(image), EncodeTIFF(image), EncodeJXR(image, JXRFormat::kRGB24)}) {
    for (const char* pageKind : {"", kOpaquePage}) {
      // Viewbox and viewport are both 150 wide and high, so each sample lands on one pixel. The
      // uneven offset of 13 and 21 would expose swapped or dropped coordinates.
      const PageRaster page = Rendered(Filled(Brush("0,0,150,150", "13,21,150,150"), part, pageKind));
      for (int i = 0; i < 150 * 150; ++i) {
        const int x = i % 150, y = i / 150;
        ASSERT_EQ(page.color(13 + x, 21 + y),
                  uint32_t(image.at(x, y, 0) << 16 | image.at(x, y, 1) << 8 | image.at(x, y, 2)));
      }
      // The loop looks only inside the viewport; the two totals add that nothing is inked outside
      // it and that no inked pixel has another tag.
      EXPECT_EQ(page.CountInked(), 150 * 150);
      EXPECT_EQ(page.CountInked(PixelTag::kImage), 150 * 150);
    }
  }
}

TEST(ImageBrush, EveryOpaqueImageDeeperThanABitIsTaggedAsAnImage) {
  // The arguments after the size are channels and bits per sample, so the parts range from gray of
  // 2 bits to three channels of 16.
  const TestImage dark = MakeNoise(40, 40, 1, 2), gray = MakeNoise(40, 40, 1, 8), deep = MakeNoise(40, 40, 3, 16);
  TestImage ink = MakeNoise(40, 40, 4);
  for (uint16_t& sample : ink.samples) sample |= 0x40;  // so that no pixel is white
  const std::string parts[] = {EncodePNG(dark), EncodeJPEG(gray), EncodeJPEG(MakePhoto(40, 40)),      EncodeTIFF(deep),
                               EncodeTIFF(ink), EncodeJPEG(ink),  EncodeJXR(gray, JXRFormat::kGray8), EncodePNG(deep)};
  for (const std::string& part : parts) {
    for (const char* pageKind : {"", kOpaquePage}) {
      // `part` refers to an element of the array, so the pointer difference is the index of the
      // failing part.
      SCOPED_TRACE(testing::Message() << &part - parts << pageKind);
      const PageRaster page = Rendered(Filled(Brush("0,0,40,40", "0,0,40,40"), part, pageKind));
      EXPECT_EQ(page.CountInked(PixelTag::kImage), page.CountInked());
      // Noise may contain white pixels, which do not count as inked, so only more than half of the
      // 1600 is asked for. The check also keeps the equality above from passing on an empty page.
      EXPECT_GT(page.CountInked(), 40 * 40 / 2);
    }
  }
}

TEST(ImageBrush, HasNoHolesFromTheTilingBeforeIt) {
  // Black squares of 4 by 4 in tiles of 8 by 8 fill the upper part of the page, down to y = 90.
  // They are painted first and do not touch the picture, which starts at y = 100.
  const std::string dots =
      "<Path Data='M 0,0 H 200 V 90 H 0 Z'><Path.Fill><VisualBrush TileMode='Tile' ViewboxUnits='Absolute' "
      "ViewportUnits='Absolute' Viewbox='0,0,8,8' Viewport='0,0,8,8'><VisualBrush.Visual><Path Fill='#000000' "
      "Data='M 0,0 H 4 V 4 H 0 Z'/></VisualBrush.Visual></VisualBrush></Path.Fill></Path>";
  const std::string picture =
      "<Path Data='M 0,100 H 100 V 200 H 0 Z'><Path.Fill>" + Brush("0,0,2,2", "0,100,100,100") + "</Path.Fill></Path>";
  for (const char* pageKind : {"", kOpaquePage}) {
    XpsBuilder xps;
    xps.AddResource("/image", "", EncodePNG(kQuarters));
    // The picture's 2 by 2 samples cover 100 by 100 pixels, so red alone must fill 50 by 50. Any
    // gap carried over from the dots would lower the count.
    EXPECT_EQ(Rendered(xps.AddPage(dots + picture, 200, 200, pageKind)).CountColor(kRed), 50 * 50);
  }
}

TEST(ImageBrush, PlacesTheViewboxInTheViewport) {
  const struct {
    std::string brush;
    // Read from the square at (50, 50) with a side of 100. For the turn '0,1,-1,0,150,50', a point
    // (x, y) goes to (150 - y, 50 + x): blue's middle (25, 75) lands on (75, 75), the top left,
    // which is why that list starts with blue. The slight shear moves the bottom edge by only 0.02
    // * 100 = 2 pixels, too little to change the colour at a quarter's middle.
    std::vector<uint32_t> quarters;
    // Defaults to the full viewport of 100 by 100. Viewbox '1,1,2,2' overlaps the image in one
    // sample of its four, leaving 50 * 50 = 2500; '-1,0,2,2' leaves the left half empty, hence
    // 5000. A viewbox without area, '0,1,0,0', still fills the viewport with the sample at that
    // point, whereas a viewport without width paints nothing.
    int inked = 10'000;
    // Resolution written into the PNG. 7559 pixels per metre are 192 per inch, so two samples span
    // one unit of 1/96 inch and the viewbox '0,0,1,1' takes in the whole picture. With 0, a sample
    // is one unit wide.
    uint32_t pixelsPerMetre = 0;
  } cases[] = {
      {Brush("0,0,2,2", "50,50,100,100"), {kRed, kGreen, kBlue, kBlack}},
      {Brush("0,0,1,1", "50,50,100,100"), {kRed, kGreen, kBlue, kBlack}, 10'000, 7559},
      {Brush("1,0,1,2", "50,50,100,100"), {kGreen, kGreen, kBlack, kBlack}},
      {Brush("1,1,2,2", "50,50,100,100"), {kBlack, kWhite, kWhite, kWhite}, 2'500},
      {Brush("-1,0,2,2", "50,50,100,100"), {kWhite, kRed, kWhite, kBlue}, 5'000},
      {Brush("0,1,0,0", "50,50,100,100"), {kBlue, kBlue, kBlue, kBlue}},
      {Brush("5,0,2,2", "50,50,100,100"), {kWhite, kWhite, kWhite, kWhite}, 0},
      {Brush("0,0,2,2", "50,50,0,100"), {kWhite, kWhite, kWhite, kWhite}, 0},
      {Brush("0,0,2,2", "0,0,100,100", "Transform='0,1,-1,0,150,50'"), {kBlue, kRed, kBlack, kGreen}},
      {Brush("0,0,2,2", "0,0,100,100", "Transform='-1,0,0,1,150,50'"), {kGreen, kRed, kBlack, kBlue}},
      {Brush("0,0,2,2", "0,0,100,100", "Transform='1,0,0.02,1,50,50'"), {kRed, kGreen, kBlue, kBlack}},
  };
  for (const auto& c : cases) {
    for (const char* pageKind : {"", kOpaquePage}) {
      SCOPED_TRACE(c.brush + pageKind);
      const PageRaster page =
          Rendered(Filled(c.brush, EncodePNG(kQuarters, {.pixelsPerMetre = c.pixelsPerMetre}), pageKind));
      EXPECT_EQ(Quarters(page, 50, 50, 100), c.quarters);
      // Black samples are counted too, and counting by tag shows that the ink comes from the
      // image.
      EXPECT_EQ(page.CountInked(PixelTag::kImage), c.inked);
    }
  }
}

// Edges on pixel centres are where two roundings would part.
TEST(ImageBrush, CoversExactlyThePixelsThatASolidFillWould) {
  // Every sample is zero, alpha included, so this image is black but fully clear until the copy
  // below gets its alpha.
  const TestImage black{300, 300, 4, 8, std::vector<uint16_t>(300 * 300 * 4)};
  TestImage opaque = black;
  // Alpha is the fourth sample of each pixel, so the loop starts at 3 and steps by 4.
  for (size_t i = 3; i < opaque.samples.size(); i += 4) opaque.samples[i] = 255;
  // The first outline is a rectangle with a corner cut off, the second an ellipse. An arc that
  // ends where it starts draws nothing, so the ellipse stops 0.1 short and is closed by Z. Both
  // lie within the viewport, so there is image under all of their area.
  for (const std::string outline :
       {"M 10.5,20.5 H 170.5 V 180.5 H 20 L 10.5,170 Z", "M 15.3,100 A 70,60 0 1 1 15.3,100.1 Z"}) {
    const PageRaster solid = RenderMarkup("<Path Fill='#000000' Data='" + outline + "'/>", 200, 200).raster;
    // The first viewbox reduces 300 samples to 160 pixels, the second enlarges 41 by 17 samples to
    // the same area, so both directions of scaling are covered.
    for (const char* viewbox : {"0,0,300,300", "3.5,7.2,41,17"}) {
      for (const std::string& part : {EncodePNG(opaque), EncodePNG({300, 300, 1, 8, black.samples})}) {
        const PageRaster page = Rendered(Filled(Brush(viewbox, "10.5,20.5,160,160"), part, "", outline));
        for (int i = 0; i < 200 * 200; ++i) {
          // Image and solid fill are both plain black, so a differing pixel can only mean
          // different coverage.
          ASSERT_EQ(page.color(i % 200, i / 200), solid.color(i % 200, i / 200)) << outline << viewbox << " at " << i;
        }
      }
    }
  }
}

// At 600 dpi a unit is 6.25 pixels, so that many edges fall on the centres of pixels, or beyond them, where a
// rectangle's rounding and the pixel-centre rule part. An image there must still cover what a solid fill does.
TEST(ImageBrush, OverItsOwnRectangleCoversExactlyThePixelsOfASolidFill) {
  // One gray channel of zeros is black. The cast comes before the product, so the size is computed
  // as size_t and not as int.
  const auto black = [](int width, int height) {
    return EncodePNG({width, height, 1, 8, std::vector<uint16_t>(size_t(width) * height)});
  };
  // The rectangle is 500 by 400 pixels for the first three levels and 250 by 200 for the last, so
  // the first image is always enlarged and the second always reduced.
  const std::pair<std::string, std::string> images[] = {{black(4, 3), "0,0,4,3"}, {black(900, 700), "0,0,900,700"}};
  // Edges at odd multiples of the unit lie on the centres of pixels; in the last case, at a quarter and at three
  // quarters of a pixel.
  const struct {
    // Halves the 600 dpi this many times, leaving 6.25 / 2^shift pixels to a unit.
    int shift;
    // The left edge is at 3 * unit. Level {0, 2} puts it at 6 * 6.25 = 37.5 pixels, {1, 4} at 12 *
    // 3.125 = 37.5 and {3, 16} at 48 * 0.78125 = 37.5. Level {0, 1} gives 18.75 for the left edge
    // and 31.25 for the top.
    int unit;
  } levels[] = {{0, 2}, {1, 4}, {3, 16}, {0, 1}};
  for (const auto& level : levels) {
    const int shift = level.shift, unit = level.unit;  // clang 14 cannot capture structured bindings
    // The four edges must stay odd multiples of the unit, or they leave the pixel centres. The
    // page, 50 units of this size, leaves a margin on every side.
    const int left = 3 * unit, top = 5 * unit, right = 43 * unit, bottom = 37 * unit, side = 50 * unit;
    const auto text = [](auto... numbers) {
      std::string joined;
      ((joined += std::to_string(numbers) + ","), ...);
      // The fold puts a comma after every number, and the last one goes here: 6 and 10 become
      // "6,10". At least one number must be passed, since an empty string has nothing to pop.
      joined.pop_back();
      return joined;
    };
    const std::string outline =
        "M " + text(left, top) + " H " + text(right) + " V " + text(bottom) + " H " + text(left) + " Z";
    // The viewport equals the outline. With unit 2 the mirror sends x to 92 - x, which swaps the
    // edges 6 and 86 and so maps the viewport onto itself.
    const std::string viewport = text(left, top, right - left, bottom - top);
    // The same place, through a mirror in x, and turned by a half.
    const std::string transforms[] = {"", "Transform='" + text(-1, 0, 0, 1, left + right, 0) + "'",
                                      "Transform='" + text(-1, 0, 0, -1, left + right, top + bottom) + "'"};
    const auto render = [&](const XpsBuilder& xps) {
      TestPool pool;
      RenderedPage page = TestXpsJob(pool, xps.Build()).Render({.dpi = 600, .reduceShift = shift});
      EXPECT_TRUE(page.ok()) << page.log;
      return std::move(page.raster);
    };
    for (const char* pageKind : {"", kOpaquePage}) {
      const PageRaster solid =
          render(XpsBuilder().AddPage("<Path Fill='#000000' Data='" + outline + "'/>", side, side, pageKind));
      // Without this, two blank pages would agree and the comparison would prove nothing.
      ASSERT_GT(solid.CountInked(), 0);
      for (const auto& [part, viewbox] : images) {
        for (const std::string& transform : transforms) {
          SCOPED_TRACE(testing::Message() << "shift " << shift << ", unit " << unit << ", " << viewbox << " "
                                          << transform << " " << pageKind);
          XpsBuilder xps;
          xps.AddResource("/image", "", part);
          const PageRaster page = render(xps.AddPage(
              "<Path Data='" + outline + "'><Path.Fill>" + Brush(viewbox, viewport, transform) + "</Path.Fill></Path>",
              side, side, pageKind));
          EXPECT_EQ(page.CountInked(), solid.CountInked());
          int differing = 0, first = 0;
          // Running backwards leaves in `first` the lowest differing index, which is the topmost
          // differing pixel and the leftmost in its row.
          for (int i = solid.width() * solid.height() - 1; i >= 0; --i) {
            if (page.color(i % solid.width(), i / solid.width()) != solid.color(i % solid.width(), i / solid.width()))
              ++differing, first = i;
          }
          EXPECT_EQ(differing, 0) << "first at " << first % solid.width() << "," << first / solid.width();
        }
      }
    }
  }
}

// Six colours in three columns and two rows, repeated from (kLeft, kTop) in tiles of kWidth x kHeight units. At 600
// dpi a tile is 33 x 19.5 pixels, at half the size 16.5 x 9.75 and so on: the edges of tiles and of samples fall on
// either side of pixel centres at every level, and a pattern cell holds a whole number of tiles, so that the repeated
// picture can be drawn exactly.
class SixTiles {
 public:
  // At 6.25 pixels to a unit the origin is at (10.625, 5.625) pixels, off the pixel grid in both
  // directions.
  static constexpr double kLeft = 1.7, kTop = 0.9, kWidth = 5.28, kHeight = 3.12;

  // Each colour a block of `block` x `block` samples.
  static std::string Picture(int block) {
    TestImage image{3 * block, 2 * block, 3, 8, {}};
    for (int i = 0; i < image.width * image.height; ++i) {
      // Dividing the row and the column by `block` picks the colour. With blocks of 100, sample
      // 45250 is in row 150, column 250, and so takes kColors[1][2], black.
      const uint8_t* rgb = kColors[i / image.width / block][i % image.width / block];
      image.samples.insert(image.samples.end(), rgb, rgb + 3);
    }
    return EncodePNG(image);
  }

  // `shape` is the box of the path filled, in units.
  SixTiles(bool flipsX, bool flipsY, const PDIBoxD& shape, double pixelsPerUnit)
      : flipsX_(flipsX), flipsY_(flipsY), shape_(shape), pixelsPerUnit_(pixelsPerUnit) {}

  // The colour at a point of the page, in pixels. A point outside the path, whose pixel the path takes all the same,
  // shows the nearest point inside.
  uint32_t At(double x, double y) const {
    // Counts in tiles from the origin. At 6.25 pixels to a unit, x = 50 is 8 units and gives (8 -
    // 1.7) / 5.28 = 1.193, a point in the second tile.
    const double column = (std::clamp(x / pixelsPerUnit_, shape_.x0, shape_.x1) - kLeft) / kWidth;
    const double row = (std::clamp(y / pixelsPerUnit_, shape_.y0, shape_.y1) - kTop) / kHeight;
    // floor, unlike a cast, also holds left of and above the origin: column -0.322 is in tile -1
    // at 0.678 across, not in tile 0.
    double across = column - std::floor(column), down = row - std::floor(row);
    // Every second tile is mirrored: 0.193 across tile 1 becomes 0.807, which moves from the first
    // colour to the third. The test is for not zero because fmod gives -1 for odd tiles below
    // zero.
    if (flipsX_ && std::fmod(std::floor(column), 2) != 0) across = 1 - across;
    if (flipsY_ && std::fmod(std::floor(row), 2) != 0) down = 1 - down;
    // A mirrored tile can yield exactly 1, when the position was 0, and 1 * 3 would index past the
    // last column; min keeps it in the table.
    const uint8_t* rgb = kColors[std::min(int(down * 2), 1)][std::min(int(across * 3), 2)];
    return uint32_t(rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
  }

  // Each pixel that `solid` inks shows the colour that lies under its centre, give or take a 64th of a pixel for the
  // rounding of matrices and steps; every other pixel is white.
  void ExpectDrawn(const PageRaster& page, const PageRaster& solid) const {
    constexpr double kNear = 1.0 / 64;
    // Tries four points diagonally around the centre. Well inside a sample all four give the same
    // colour, so the check is exact there; only where a sample's edge passes within a 64th of the
    // centre may the pixel have the colour of either side.
    const auto near = [&](int x, int y) {
      const uint32_t color = page.color(x, y);
      return color == At(x + 0.5 - kNear, y + 0.5 - kNear) || color == At(x + 0.5 + kNear, y + 0.5 - kNear) ||
             color == At(x + 0.5 - kNear, y + 0.5 + kNear) || color == At(x + 0.5 + kNear, y + 0.5 + kNear);
    };
    for (int i = 0; i < page.width() * page.height(); ++i) {
      const int x = i % page.width(), y = i / page.width();
      // Coverage is taken from the solid fill, so this check is about colours and leaves the
      // rounding of the path's own edge aside.
      if (solid.color(x, y) == kWhite) {
        ASSERT_EQ(page.color(x, y), kWhite) << x << "," << y;
      } else {
        // The coordinates are written before std::hex takes effect and so stay decimal, while both
        // colours appear in hexadecimal.
        ASSERT_TRUE(near(x, y)) << x << "," << y << " has " << std::hex << page.color(x, y) << " for "
                                << At(x + 0.5, y + 0.5);
      }
    }
  }

 private:
  // Indexed by row, column and channel. The six colours must differ from one another and from
  // white, or a wrong sample or an unpainted pixel could pass.
  static constexpr uint8_t kColors[2][3][3] = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
                                               {{255, 255, 0}, {0, 255, 255}, {0, 0, 0}}};
  const bool flipsX_;
  const bool flipsY_;
  const PDIBoxD shape_;
  // From 6.25 at full resolution down to 0.78125 after three halvings. At takes pixels and uses
  // this to get back to the units of shape_.
  const double pixelsPerUnit_;
};

TEST(ImageBrush, ATiledPixelShowsTheSampleThatItsCentreFallsOnAtEveryLevel) {
  const std::string viewport = std::to_string(SixTiles::kLeft) + "," + std::to_string(SixTiles::kTop) + "," +
                               std::to_string(SixTiles::kWidth) + "," + std::to_string(SixTiles::kHeight);
  const struct {
    const char* mode;
    bool flipsX;
    bool flipsY;
  } modes[] = {{"Tile", false, false}, {"FlipX", true, false}, {"FlipY", false, true}, {"FlipXY", true, true}};
  // The whole page is drawn through a pattern cell, a path along the edges of four tiles tile by tile. An enlarged
  // image drawn straight onto the page is left to the target to enlarge, which places the edges of samples to within a
  // pixel and a half only; the path is therefore filled with the image reduced.
  const struct {
    // Also handed to SixTiles as the limit for clamping. The first box reaches beyond the page,
    // whose side is at most 384 units; the second covers two by two whole tiles, starting one tile
    // in from the origin.
    PDIBoxD shape;
    std::string part;
    // Must span the whole picture, so that one tile shows each of the six colours once.
    std::string viewbox;
  } fills[] = {{{-1, -1, 1000, 1000}, SixTiles::Picture(1), "0,0,3,2"},
               {{SixTiles::kLeft + SixTiles::kWidth, SixTiles::kTop + SixTiles::kHeight,
                 SixTiles::kLeft + 3 * SixTiles::kWidth, SixTiles::kTop + 3 * SixTiles::kHeight},
                SixTiles::Picture(100),
                "0,0,300,200"}};
  for (int shift = 0; shift <= 3; ++shift) {
    const double pixelsPerUnit = 6.25 / (1 << shift);
    // Doubling the side as the resolution halves keeps the page at 300 by 300 pixels: 48 * 6.25 is
    // the same as 384 * 0.78125.
    const int side = 48 << shift;  // a whole number of microns, so that the page is not scaled to fit
    const auto render = [&](const std::string& path, const std::string& part, const char* pageKind) {
      XpsBuilder xps;
      xps.AddResource("/image", "", part);
      TestPool pool;
      RenderedPage page =
          TestXpsJob(pool, xps.AddPage(path, side, side, pageKind).Build()).Render({.dpi = 600, .reduceShift = shift});
      EXPECT_TRUE(page.ok()) << page.log;
      EXPECT_EQ(page.raster.width(), side * pixelsPerUnit);
      return std::move(page.raster);
    };
    for (const auto& mode : modes) {
      for (const auto& fill : fills) {
        const PDIBoxD& box = fill.shape;
        const std::string outline = "M " + std::to_string(box.x0) + "," + std::to_string(box.y0) + " H " +
                                    std::to_string(box.x1) + " V " + std::to_string(box.y1) + " H " +
                                    std::to_string(box.x0) + " Z";
        const std::string brush = Brush(fill.viewbox, viewport, std::string("TileMode='") + mode.mode + "'");
        for (const char* pageKind : {"", kOpaquePage}) {
          SCOPED_TRACE(testing::Message() << "shift " << shift << ", " << mode.mode << ", " << outline << pageKind);
          // Drawn afresh for each page kind and level, so that coverage is compared under equal
          // conditions.
          const PageRaster solid = render("<Path Fill='#000000' Data='" + outline + "'/>", fill.part, pageKind);
          const PageRaster page =
              render("<Path Data='" + outline + "'><Path.Fill>" + brush + "</Path.Fill></Path>", fill.part, pageKind);
          SixTiles(mode.flipsX, mode.flipsY, box, pixelsPerUnit).ExpectDrawn(page, solid);
        }
      }
    }
  }
}

TEST(ImageBrush, EveryTileIsTrimmedAlike) {
  // The viewbox starts two samples before the image, so the picture takes up only the lower right
  // quarter of each tile of 100 by 100, from 50 to 100.
  const PageRaster page = Rendered(Filled(Brush("-2,-2,4,4", "0,0,100,100", "TileMode='Tile'"), EncodePNG(kQuarters)));
  for (const int at : {50, 150})
    EXPECT_THAT(Quarters(page, at, at, 50), testing::ElementsAre(kRed, kGreen, kBlue, kBlack));
  // Four tiles fit on the page, each with 50 * 50 inked pixels.
  EXPECT_EQ(page.CountInked(), 10'000);
}

TEST(ImageBrush, AlphaAndOpacityMultiplyAndNeedTransparency) {
  // Two channels are gray and alpha: a black sample that is opaque and a black one at 128 of 255.
  const std::string part = EncodePNG({2, 1, 2, 8, {0, 255, 0, 128}});
  const PageRaster page = Rendered(Filled(Brush("0,0,2,1", "0,0,200,200", "Opacity='0.5'"), part));
  EXPECT_THAT(page.color(50, 50), IsNear(0x808080, 1));
  // Alpha and opacity multiply to 0.502 * 0.5 = 0.251, which leaves 255 * 0.749 = 191, or 0xBF.
  EXPECT_THAT(page.color(150, 50), IsNear(0xBFBFBF, 1));
  // This brush has no Opacity, so the image's alpha alone must bring up the message.
  EXPECT_THAT(RenderXps(Filled(Brush("0,0,2,1", "0,0,200,200"), part, kOpaquePage)).log,
              HasSubstr("non-opaque transparency"));
}

// An opaque and a clear column, tiled 10 units wide, whether the image is the fill or the fill's mask.
TEST(ImageBrush, TiledAlphaRepeatsAsAFillAndAsAMask) {
  const std::string part = EncodePNG({2, 1, 4, 8, {0, 0, 0, 255, 0, 0, 0, 0}});
  const std::string tiles = Brush("0,0,2,1", "3,0,10,10", "TileMode='Tile'");
  XpsBuilder masked;
  masked.AddResource("/image", "", part);
  masked.AddPage(
      "<Path Fill='#000000' Data='M 0,0 H 200 V 200 H 0 Z'><Path.OpacityMask>" + tiles + "</Path.OpacityMask></Path>",
      200, 200);
  for (const XpsBuilder& xps : {Filled(tiles, part), masked}) {
    const PageRaster page = Rendered(xps);
    for (int i = 0; i < 200 * 200; ++i) {
      const int x = i % 200, y = i / 200;
      // Tiles start at x = 3, and adding 7 shifts by -3 modulo 10 without going negative. x = 3
      // gives 0 and is black, x = 8 gives 5 and is white, x = 0 gives 7 and is white.
      ASSERT_EQ(page.color(x, y), (x + 7) % 10 < 5 ? kBlack : kWhite) << x << "," << y;
    }
  }
}

TEST(ImageBrush, EveryKindOfSampleReachesEveryKindOfPage) {
  // Black on the left, white on the right.
  const std::string parts[] = {
      EncodeTIFF({2, 1, 1, 1, {0, 1}}),
      EncodePNG({2, 1, 1, 8, {0, 255}}),
      EncodePNG({2, 1, 3, 8, {0, 0, 0, 255, 255, 255}}),
      EncodeTIFF({2, 1, 4, 8, {255, 255, 255, 255, 0, 0, 0, 0}}),
      EncodeTIFF({2, 1, 6, 8, {255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 9, 9}}),
  };
  for (const std::string& part : parts) {
    for (const char* color : {"Color", "Grayscale", "Monochrome"}) {
      for (const char* pageKind : {"", kOpaquePage}) {
        SCOPED_TRACE(testing::Message() << &part - parts << color << pageKind);
        XpsBuilder xps = Filled(Brush("0,0,2,1", "0,0,200,200"), part, pageKind);
        const PageRaster page = Rendered(xps.SetJobTicket(TicketFeature("PageOutputColor", color)));
        int64_t light[2] = {};
        // i % 200 / 100 is 0 in the left half of a row and 1 in the right. Sums rather than single
        // pixels are compared, so that a page of one bit may render black with a few light dots.
        for (int i = 0; i < 200 * 200; ++i) light[i % 200 / 100] += page.color(i % 200, i / 200) & 255;
        // Allows a mean of just under 40 over the 20,000 pixels of the black half.
        EXPECT_LT(light[0], 40 * 100 * 200);
        // White must be exact. That includes the last part, whose white pixel has 9 in both
        // channels beyond the fourth: they must leave no trace.
        EXPECT_EQ(light[1], 255 * 100 * 200);
      }
    }
  }
}

TEST(ImageBrush, NamedAndEmbeddedProfilesHoldForEveryTile) {
  const std::string inverted(AsText(kSCMYProfile));
  const TestImage gray{1, 1, 3, 8, {55, 55, 55}};
  const auto brush = [](std::string_view source) { return Brush("0,0,1,1", "0,0,100,100", "TileMode='Tile'", source); };
  // The tab and the double space are deliberate: any run of white space may separate the parts of
  // the source.
  XpsBuilder named = Filled(brush("{ColorConvertedBitmap\t/image  /p.icc }"), EncodePNG(gray));
  named.AddResource("/p.icc", "application/vnd.ms-color.iccprofile", inverted);
  // The length is given because the text contains a zero byte, which would otherwise end it. The
  // two bytes after the zero say chunk 1 of 1.
  const std::string marker = std::string("ICC_PROFILE\0\1\1", 14);
  const XpsBuilder embedded = Filled(brush("/image"), EncodeJPEG(gray, {.markers = {{2, marker + inverted}}}));
  const XpsBuilder invalid = Filled(brush("/image"), EncodeJPEG(gray, {.markers = {{2, marker + "no profile"}}}));
  // The points at 50 and 150 are in four different tiles of 100 by 100. The profile inverts, so 55
  // becomes 255 - 55 = 200, or 0xC8.
  EXPECT_THAT(Quarters(Rendered(named), 0, 0, 200), testing::Each(IsNear(0xC8C8C8, 3)));
  EXPECT_THAT(Quarters(Rendered(embedded), 0, 0, 200), testing::Each(IsNear(0xC8C8C8, 3)));
  // A profile that cannot be read is passed over without failing the page, and the gray stays 55,
  // or 0x37.
  EXPECT_THAT(Quarters(Rendered(invalid), 0, 0, 200), testing::Each(IsNear(0x373737, 3)));
}

TEST(ImageBrush, AnNChannelImageHasTheColourOfTheSameInksInAFill) {
  const auto bytes = MakeTableProfile(static_cast<ICCSpace>(FourCC("6CLR")), ICCSpace::kLab, TableType::kLut16, 3);
  const std::string brushes[] = {Brush("0,0,2,1", "0,0,200,200", "", "{ColorConvertedBitmap /image /p.icc}"),
                                 "<SolidColorBrush Color='ContextColor /p.icc 1,0.2,0,0.4,0,0.6,0.2'/>"};
  // The first pixel holds the brush's ink amounts times 255: 0.2 is 51, 0.4 is 102 and 0.6 is 153.
  // The leading 1 in the ContextColor is alpha and has no sample here.
  const std::string part = EncodeTIFF({2, 1, 6, 8, {51, 0, 102, 0, 153, 51, 0, 0, 0, 0, 0, 0}});
  for (const char* pageKind : {"", kOpaquePage}) {
    const auto colorOf = [&](const std::string& brush) {
      XpsBuilder xps = Filled(brush, part, pageKind);
      xps.AddResource("/p.icc", "application/vnd.ms-color.iccprofile", std::string(AsText(bytes)));
      return Rendered(xps).color(50, 50);
    };
    // Rules out that both fills agree merely because neither leaves ink.
    EXPECT_NE(colorOf(brushes[1]), kWhite);
    EXPECT_THAT(colorOf(brushes[0]), IsNear(colorOf(brushes[1]), 6));
  }
}

TEST(ImageBrush, DecodesNoRowThatDoesNotShow) {
  const std::string whole = EncodePNG(MakeNoise(200, 200));
  // Noise hardly compresses, so half of the file holds roughly half of the 200 rows: enough for a
  // viewbox of 50 rows, too few for all of them.
  const std::string cut = whole.substr(0, whole.size() / 2);
  EXPECT_FALSE(RenderXps(Filled(Brush("0,0,200,200", "0,0,200,200"), cut)).ok());
  EXPECT_TRUE(RenderXps(Filled(Brush("0,0,200,50", "0,0,200,50"), cut)).ok());
  // This viewbox starts to the right of the image, so no row is needed and the missing data must
  // not matter.
  EXPECT_TRUE(RenderXps(Filled(Brush("300,0,200,200", "0,0,200,200"), cut)).ok());
}

TEST(ImageBrush, AnImageThatIsDrawnAgainLooksTheSame) {
  const auto square = [](int x, std::string_view viewbox, std::string_view source) {
    const std::string left = std::to_string(x);
    return "<Path Data='M " + left + ",0 h 40 v 40 h -40 Z'><Path.Fill>" +
           Brush(viewbox, left + ",0,40,40", "", source) + "</Path.Fill></Path>";
  };
  // The first use leaves most rows unread; a large image is kept only from its second use on.
  for (const int side : {40, 320}) {
    const std::string whole = "0,0," + std::to_string(side) + "," + std::to_string(side);
    XpsBuilder xps;
    xps.AddResource("/image", "", EncodePNG(MakeNoise(side, side, 4)));
    xps.AddResource("/other", "", EncodePNG(kQuarters));
    // The small corner comes first and last and the whole image second and fourth, with another
    // image between them, so that the later uses follow a change of image.
    const PageRaster page = Rendered(xps.AddPage(square(0, "0,0,4,4", "/image") + square(40, whole, "/image") +
                                                     square(80, "0,0,2,2", "/other") + square(120, whole, "/image") +
                                                     square(160, "0,0,4,4", "/image"),
                                                 200, 200));
    EXPECT_THAT(Quarters(page, 80, 0, 40), testing::ElementsAre(kRed, kGreen, kBlue, kBlack));
    for (int i = 0; i < 40 * 40; ++i) {
      ASSERT_EQ(page.color(120 + i % 40, i / 40), page.color(40 + i % 40, i / 40));
      ASSERT_EQ(page.color(160 + i % 40, i / 40), page.color(i % 40, i / 40));
    }
  }
}

// A canvas's mask covers all that its clip lets through, the whole page here, tile by tile: the recorded tiles must
// hold no more than their alpha, which is all that a mask is made of.
TEST(ImageBrush, ATiledMaskOverThePageHoldsAboutAByteAPixel) {
  constexpr int kSide = 1600;  // Above what a mask is turned into alpha at once.
  const auto masked = [](std::string_view canvas) {
    XpsBuilder xps;
    xps.AddResource("/image", "", EncodePNG(MakeNoise(600, 600, 4)));
    const std::string mask = Brush("0,0,600,600", "0,0,300,300", "TileMode='FlipXY'");  // Too large for a cell.
    return xps.AddPage(std::string(canvas) + "<Canvas.OpacityMask>" + mask +
                           "</Canvas.OpacityMask><Path Fill='#000000' Data='M 100,100 H 700 V 700 H 100 Z'/></Canvas>",
                       kSide, kSide);
  };
  std::optional<PageCounts> counts[2];
  // Unsigned, so the check below subtracts the smaller of the two peaks: if the clipped run takes
  // more, the difference is 0 and does not wrap. The limit is 2 * 1600 * 1600 = 5,120,000 bytes.
  size_t peaks[2];
  for (int clipped = 0; clipped < 2; ++clipped) {
    // A new pool for each run, so that the peak belongs to that run alone.
    TestPool pool;
    counts[clipped] =
        TestXpsJob(pool, masked(clipped ? "<Canvas Clip='M 100,100 H 700 V 700 H 100 Z'>" : "<Canvas>").Build())
            .Count({.dpi = 96});
    peaks[clipped] = pool.peak();
  }
  ASSERT_TRUE(counts[0] && counts[1]);
  // The clip is the very square that the path fills, so it may change the memory used but not the
  // ink.
  EXPECT_EQ(counts[0], counts[1]);
  EXPECT_GT(counts[0]->inked, 0u);
  EXPECT_LT(counts[0]->inked, 600u * 600);
  // Beyond what the same page takes with the mask cut down to the square.
  EXPECT_LT(peaks[0] - std::min(peaks[0], peaks[1]), size_t{2} * kSide * kSide);
}

TEST(ImageBrush, LackOfMemoryFailsThePageOrChangesNothing) {
  const XpsBuilder xps = Filled(Brush("0,0,8,8", "0,0,120,120", "TileMode='FlipXY'"), EncodePNG(MakeNoise(8, 8, 4)), "",
                                "M 0,0 L 200,20 L 30,200 Z");
  const std::vector<uint32_t> expected = Rendered(xps).pixels();
  const std::string package = xps.Build();
  // Each round refuses a later allocation. The loop has no bound of its own and ends once a run
  // goes through without a refusal.
  for (uint64_t n = 0;; ++n) {
    TestPool pool;
    pool.FailOnce(n);
    const RenderedPage page = TestXpsJob(pool, package).Render({.dpi = 96});
    // Checked ahead of the break, so the last run is compared too. A refused allocation may fail
    // the page, but a page reported as good must match in every pixel.
    ASSERT_TRUE(!page.ok() || page.raster.pixels() == expected) << pool.lastRefusal();
    if (!pool.refusedAny()) break;
  }
}

TEST(ImageBrush, ReportsFaultyMarkupAndParts) {
  const std::pair<std::string, const char*> cases[] = {
      {"<ImageBrush Viewbox='0,0,1,1'/>", "Missing or bad image source path"},
      {"<ImageBrush ImageSource='/image' Viewbox='0,0,1,1' Viewport='0,0,1,1' ViewboxUnits='Absolute'/>",
       "Missing ImageBrush ViewportUnits"},
      {Brush("0,0,1,1", "0,0,9,9", "", "/other"), "missing required resource relationship"},
      {Brush("0,0,1,1", "0,0,9,9", "", "{ColorConvertedBitmap /image}"), "(20:"},
      {Brush("0,0,1,1", "0,0,9,9", "", "{ColorConvertedBitmap /image /p} x"), "(20:"},
      {Brush("0,0,1,1", "0,0,9,9"), "(20:Incorrect data type): Error in \"image\""},
      {Brush("0,0,-1,1", "0,0,9,9"), "(21:Invalid data value): Invalid viewbox dimensions"},
      {"<ImageBrush ImageSource='/image' Viewbox='0,0,1,1' Viewport='0,0,9,9' ViewboxUnits='Absolute' "
       "ViewportUnits='Absolute' Transform='1,0,0,1,0,0'><ImageBrush.Transform><MatrixTransform "
       "Matrix='1,0,0,1,0,0'/></ImageBrush.Transform></ImageBrush>",
       "ImageBrush Transform attribute and ImageBrush.Transform element are mutually exclusive"},
  };
  for (const auto& [brush, message] : cases) {
    // The part is not an image at all. Markup errors must therefore be reported for what they are,
    // before the data is decoded; the one case with sound markup gets the error about the image
    // itself.
    const RenderedPage page = RenderXps(Filled(brush, "no image"));
    EXPECT_FALSE(page.ok());
    EXPECT_THAT(page.log, HasSubstr(message));
  }
}

}  // namespace
}  // namespace inkcount
