// Images are drawn through the whole layer onto a plain canvas, and compared with what the matrix says.
#include "xpsrip/img/image.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <random>
#include <tuple>
#include <vector>

#include "tests/support/test_pool.h"
#include "xpsrip/dl/context.h"
#include "xpsrip/dl/image.h"
#include "xpsrip/dl/query.h"
#include "xpsrip/dl/renderer.h"
#include "xpsrip/img/orientation.h"
#include "xpsrip/img/pixel_writers.h"
#include "xpsrip/img/runs.h"

namespace inkcount {
namespace {

using testing::ElementsAre;

constexpr PixelBox kPage{0, 0, 383, 299};

class Target final : public DLRenderer {
 public:
  explicit Target(DLContext& context) : DLRenderer(context, DLRendererKind::kNull, ColorFormat::kRGB8i32) {}

  DLStatus DLQuery(DLQueryRef query) override {
    if (auto* oneBit = query.As<DLOneBitImagesQuery>()) oneBit->value = takesOneBit;
    if (auto* clips = query.As<DLClipsCellsQuery>()) clips->value = clipsCells;
    return scales ? DLQueryRenderer(colorFormat(), DLColorHandling::kDevice, query) : DLStatus::kBadArgument;
  }

  bool scales = true;
  bool takesOneBit = false;
  bool clipsCells = false;
};

// What a cell has for one device pixel: the bytes or bits of all its colour planes in a row, and its alpha.
struct Pixel {
  int timesPainted = 0;
  int alpha = 255;
  int count = 0;
  uint8_t values[kIMGMaxComponents];

  std::vector<int> samples() const { return {values, values + count}; }
};

class Scene final : public IMGClient {
 public:
  Scene(PMPool& pool, int32_t width, int32_t height, const PDIMatrixD& matrix, ColorFormat format,
        IMGSourceKind kind = IMGSourceKind::kEightBit)
      : context(pool), target(context), state(pool), image(pool, *this) {
    image.width = width;
    image.height = height;
    image.sourceKind = kind;
    image.colorFormat = format;
    image.components = ComponentCount(format);
    image.matrix = matrix;
    image.inverse = *matrix.Inverse();
    const PDIBoxD box = matrix.MapBox({0, 0, double(width), double(height)});
    const auto round = [](double at) { return SaturateCast<int32_t>(std::floor(at + 0.5)); };
    image.device = PixelBox{round(box.x0), round(box.y0), round(box.x1 - 1), round(box.y1 - 1)}.Intersect(kPage);
  }

  IMGStatus Draw() {
    PDIImageClassify(target, image);
    RETURN_IF_FAILED(PDIImageRender(state, image));
    const size_t rowBytes = (size_t(image.width) * image.components * image.bitsPerSample() + 7) / 8;
    for (IMGRowRing* ring : {&image.pixarray, &image.SMpixarray}) {
      if (!ring->AllocateTable(image.rowsPerBatch) || !ring->AllocateRows(rowBytes)) return IMGStatus::kOutOfMemory;
    }
    kept.assign(image.height, {});
    for (int32_t y = 0; image.pendingCell(); ++y) {
      const bool lent = lendEvery != 0 && y % lendEvery == 0;
      if (lent) kept[y].resize(2 * rowBytes);
      uint8_t* colors = lent ? kept[y].data() : image.pixarray.row(y);
      uint8_t* alphas = lent ? kept[y].data() + rowBytes : image.SMpixarray.row(y);
      for (size_t i = 0; i < rowBytes && image.NeedsRow(y); ++i) {
        colors[i] = source(i / image.components, y, i % image.components);
        alphas[i] = alpha(i, y);
      }
      if (lent) {
        image.pixarray.Lend(y, colors);
        image.SMpixarray.Lend(y, alphas);
      }
      RETURN_IF_FAILED(IMGConvertBand(state, image, y));
    }
    return IMGStatus::kOk;
  }

  // Rounds the left and top edges of the image's rectangle down, as a path's rectangle is rounded, and not to the
  // pixels whose centres lie in the image.
  void LikeARectangle() {
    const PDIBoxD box = image.matrix.MapBox({0, 0, double(image.width), double(image.height)});
    image.device.x0 = std::max(SaturateCast<int32_t>(std::floor(box.x0)), kPage.x0);
    image.device.y0 = std::max(SaturateCast<int32_t>(std::floor(box.y0)), kPage.y0);
  }

  static uint8_t AlphaOf(int x, int y) { return 1 + (3 * x + y) % 255; }
  bool direct() const { return image.flags.has(PDIImageFlag::kDirect); }
  Pixel& at(int x, int y) { return canvas[y * kPage.width() + x]; }

  DLContext context;
  Target target;
  IMGConvertState state;
  PDIImage image;
  // By default a pixel's first two components tell where it comes from.
  std::function<uint8_t(int, int, int)> source = [](int x, int y, int k) { return k == 0 ? x : k == 1 ? y : 10 * k; };
  std::function<uint8_t(int, int)> alpha = AlphaOf;
  std::function<bool(int, int)> clip = [](int, int) { return true; };
  std::function<void(const DLImage&)> inspect = [](const DLImage&) {};  // each cell as it is done
  std::vector<Pixel> canvas = std::vector<Pixel>(kPage.width() * kPage.height());
  int lendEvery = 0;  // Rows whose number this divides are lent to the rings, the others copied into them.
  std::vector<std::vector<uint8_t>> kept;  // The lent rows, colours then alpha.
  std::vector<DLPixmap> cells;             // Their planes are gone.
  size_t residentBytes = 0;

 private:
  static bool BitAt(const DLPixmapPlane& plane, int x, int y) { return plane.wordRow(y)[x / 32] >> (31 - x % 32) & 1; }

  IMGVisibility ClipTest(const PixelBox& box) override {
    int inside = 0;
    for (int y = box.y0; y <= box.y1; ++y) {
      for (int x = box.x0; x <= box.x1; ++x) inside += image.device.Contains(x, y) && clip(x, y);
    }
    return inside == 0                           ? IMGVisibility::kOutside
           : inside < box.width() * box.height() ? IMGVisibility::kPartly
                                                 : IMGVisibility::kInside;
  }

  bool ClipCell(const PixelBox& cell, const PixelBox& covered, IMGPlane mask) override {
    for (int y = covered.y0; y <= covered.y1; ++y) {
      for (int x = covered.x0; x <= covered.x1; ++x) {
        mask.words(y - cell.y0)[(x - cell.x0) / 32] |= uint32_t{clip(x, y)} << (31 - (x - cell.x0) % 32);
      }
    }
    return true;
  }

  bool CellDone(Ref<DLImage> cell) override {
    inspect(*cell);
    DLPixmap& map = cell->pixmap;
    cells.push_back(map);
    for (const DLPixmapPlane& plane : map.planes()) residentBytes += plane.data ? plane.size() : 0;
    PoolBuffer<uint8_t> produced;
    if (Failed(DLProducePlane(context, map.plane[0], produced))) return false;
    const bool turned = cell->quarterTurns % 2 != 0;
    EXPECT_LE(map.plane[0].width, turned ? map.height : map.width);
    EXPECT_LE(map.plane[0].height, turned ? map.width : map.height);
    for (int y = 0; y < map.height; ++y) {
      for (int x = 0; x < map.width; ++x) Paint(*cell, x, y);
    }
    return true;
  }

  void Paint(const DLImage& cell, int x, int y) {
    Pixel pixel;
    for (const DLPixmapPlane& plane : cell.pixmap.planes()) {
      const int bits = plane.id == DLPlaneId::kMask ? 1 : BitsPerPixel(cell.pixmap.colorFormat);
      const uint8_t* bytes = bits == 1 ? nullptr : plane.data + DLImageStepSetup(cell, plane, x, y).offset;
      if (plane.id == DLPlaneId::kMask) {
        if (!BitAt(plane, x, y)) return;
      } else if (plane.id == DLPlaneId::kAlpha) {
        if ((pixel.alpha = *bytes) == 0) return;
      } else if (bits == 1) {
        pixel.values[pixel.count++] =
            BitAt(plane, x * plane.width / cell.pixmap.width, y * plane.height / cell.pixmap.height);
      } else {
        for (int i = 0; i < bits / 8; ++i) pixel.values[pixel.count++] = bytes[i];
      }
    }
    Pixel& painted = at(cell.pixmap.x + x, cell.pixmap.y + y);
    pixel.timesPainted = painted.timesPainted + 1;
    painted = pixel;
  }
};

// Every pixel whose centre lies in the image and the clip is painted once, and shows a source pixel that lies no more
// than `slack` device pixels away from that centre. An upright image's rectangle may begin with pixels whose centres
// lie up to half a pixel before the image, as a rectangle rounded like a path's does: they show the image's edge.
void ExpectNearestSamples(Scene& scene, double slack) {
  const PDIImage& image = scene.image;
  const PDIBoxD whole{0, 0, double(image.width), double(image.height)};
  const bool upright = IMGOrientation(image.matrix).has_value();
  for (int y = kPage.y0; y <= kPage.y1; ++y) {
    for (int x = kPage.x0; x <= kPage.x1; ++x) {
      const Pixel& pixel = scene.at(x, y);
      const PDIBoxD centre = PDIBoxD::Around({x + 0.5, y + 0.5});
      const PDIBoxD exact = image.inverse.MapBox(centre.Grown(1e-4));
      const bool shown = image.device.Contains(x, y) && scene.clip(x, y);
      const bool atEdge = upright && !whole.Meets(exact) && whole.Meets(image.inverse.MapBox(centre.Grown(0.5)));
      if (!shown || (!whole.Meets(exact) && !atEdge)) {
        ASSERT_EQ(pixel.timesPainted, 0) << x << "," << y;
      }
      if (shown && (whole.Contains(exact) || upright)) {
        ASSERT_EQ(pixel.timesPainted, 1) << x << "," << y;
      }
      if (pixel.timesPainted == 0) continue;
      const double column = pixel.values[0], row = pixel.values[1];
      ASSERT_TRUE(
          image.inverse.MapBox(centre.Grown(atEdge ? 0.5 + slack : slack)).Meets({column, row, column + 1, row + 1}))
          << x << "," << y << " shows " << column << "," << row;
      ASSERT_EQ(pixel.alpha, image.hasAlpha ? scene.alpha(column, row) : 255);
    }
  }
}

PDIMatrixD Upright(int index, double xScale, double yScale) {
  const double x = index & 1 ? -xScale : xScale, y = index & 2 ? -yScale : yScale;
  return index & 4 ? PDIMatrixD{0, x, y, 0} : PDIMatrixD{x, 0, 0, y};
}

PDIMatrixD CentredAt(PDIMatrixD matrix, PDIPointD source, PDIPointD device) {
  const PDIPointD shift = device - matrix.Map(source);
  return matrix.Then(PDIMatrixD::Translation(shift.x, shift.y));
}

TEST(Image, ShowsTheNearestSampleUnderAnyMatrixOnBothPaths) {
  std::mt19937 random;
  const auto between = [&](double low, double high) { return low + (high - low) * (random() % 4096) / 4096; };
  const double scales[] = {0.3, 0.5, 0.95, 1, 1.01, 2, 3.125, 6.25, 47.3, 200, 1e4};
  int direct = 0;
  for (int trial = 0; trial < 240; ++trial) {
    SCOPED_TRACE(trial);
    const int32_t width = trial % 7 == 0 ? 1 : 1 + random() % 255, height = 1 + random() % 255;
    const double scale = scales[trial % std::size(scales)];
    PDIMatrixD matrix = Upright(random() % 8, scale, trial % 2 ? scale : scale * between(1, 2));
    if (trial % 4 == 3) matrix = matrix.Then(PDIMatrixD::Rotation(between(0, 360))).Then({1, 0, between(0, 1), 1});
    const PDIPointD pivot{double(random() % width), double(random() % height)};
    matrix = CentredAt(matrix, pivot, {random() % 1500 / 4.0, random() % 1200 / 4.0});

    TestPool pool;
    Scene scene(pool, width, height, matrix, ColorFormat::kRGB8i32, IMGSourceKind::kTransparent);
    if (trial % 2 == 0) scene.LikeARectangle();
    scene.image.hasAlpha = trial % 3 == 0;
    if (trial % 5 == 0) scene.clip = [](int x, int y) { return (x + 2 * y) % 300 < 250; };
    if (trial % 13 < 4) scene.image.phase = {int32_t(random() % 64), int32_t(random() % 200)};
    ASSERT_EQ(scene.Draw(), IMGStatus::kOk);
    // A target spreads the samples of a cell evenly between its rounded ends.
    ExpectNearestSamples(scene, scene.direct() ? 1.51 : 1e-4);
    direct += scene.direct();
  }
  EXPECT_GT(direct, 80);
}

// Cells made one after another take each other's memory, so that bytes left unwritten would not read as 0 by chance.
TEST(Image, ZeroesTheBytesAfterEachRowOfAnUprightCell) {
  for (const bool clipped : {false, true}) {
    SCOPED_TRACE(clipped);
    TestPool pool;
    // Shrunk, so that the cells' colours are sampled and not kept as a patch of the source.
    Scene scene(pool, 201, 250, CentredAt(Upright(1, 0.7, 0.6), {0, 0}, {250.5, 10.25}), ColorFormat::kRGB8i32,
                IMGSourceKind::kTransparent);
    scene.image.hasAlpha = true;
    scene.image.phase = {5, 7};
    if (clipped) scene.clip = [](int x, int y) { return (x + 2 * y) % 300 < 250; };
    int padded = 0;
    scene.inspect = [&](const DLImage& cell) {
      const DLPixmapPlane& colors = cell.pixmap.plane[0];
      const int32_t used = 3 * colors.width;
      if (!colors.data || colors.width < 2 || used == colors.rowBytes) return;
      ++padded;
      for (int32_t y = 0; y < colors.height; ++y) {
        const uint8_t* row = colors.row(y);
        ASSERT_TRUE(std::all_of(row + used, row + colors.rowBytes, [](uint8_t b) { return b == 0; })) << y;
      }
    };
    ASSERT_EQ(scene.Draw(), IMGStatus::kOk);
    EXPECT_GE(padded, 2);
    ExpectNearestSamples(scene, scene.direct() ? 1.51 : 1e-4);
  }
}

TEST(Image, ReadsLentRowsAsItReadsItsOwn) {
  const PDIMatrixD matrices[] = {
      Upright(0, 3.125, 2),                                                  // enlarged: deferred cells
      Upright(3, 0.3, 0.4),                                                  // reduced: rows skipped
      Upright(5, 1, 1),                                                      // turned
      Upright(0, 2, 2).Then(PDIMatrixD::Rotation(30)).Then({1, 0, 0.2, 1}),  // sampled along both axes
  };
  for (const PDIMatrixD& matrix : matrices) {
    for (const bool alpha : {false, true}) {
      std::vector<Pixel> copied;
      for (const int lendEvery : {0, 1, 3}) {
        SCOPED_TRACE(testing::Message() << "alpha " << alpha << ", lend every " << lendEvery);
        TestPool pool;
        Scene scene(pool, 90, 70, CentredAt(matrix, {45, 35}, {190, 150}), ColorFormat::kRGB8i32,
                    IMGSourceKind::kTransparent);
        scene.image.hasAlpha = alpha;
        scene.lendEvery = lendEvery;
        ASSERT_EQ(scene.Draw(), IMGStatus::kOk);
        if (lendEvery == 0) {
          copied = scene.canvas;
          EXPECT_GT(std::count_if(copied.begin(), copied.end(), [](const Pixel& p) { return p.timesPainted > 0; }),
                    500);
          continue;
        }
        for (size_t i = 0; i < copied.size(); ++i) {
          ASSERT_EQ(scene.canvas[i].timesPainted, copied[i].timesPainted) << i;
          ASSERT_EQ(scene.canvas[i].alpha, copied[i].alpha) << i;
          ASSERT_EQ(scene.canvas[i].samples(), copied[i].samples()) << i;
        }
      }
    }
  }
}

TEST(Image, FlatAndEnlargedCellsShowTheSamePixelsInLessRoom) {
  // Flat but for two pixels, with a transparent left side.
  const auto color = [](int x, int y, int k) { return x == 70 && y == 31 ? k : 200 + k; };
  const auto alpha = [](int x, int y) { return x < 20 ? 0 : x == 90 && y == 61 ? 9 : 128; };
  const PDIMatrixD enlarged{4, 0, 0, 4, -16, -32};
  const PDIMatrixD dropsRows{4, 0, 0, 1 / 3.0, -16, 0};
  for (const PDIMatrixD& matrix : {enlarged, enlarged.Then(PDIMatrixD::Rotation(7)), dropsRows}) {
    TestPool pool;
    Scene scene(pool, 120, 999, matrix, ColorFormat::kRGB8i32, IMGSourceKind::kTransparent);
    scene.image.hasAlpha = true;
    scene.image.cellWidth = scene.image.cellHeight = scene.image.gridHeight = 32;
    scene.source = color;
    scene.alpha = alpha;
    scene.clip = [](int x, int y) { return x + y > 100; };
    ASSERT_EQ(scene.Draw(), IMGStatus::kOk);
    for (int y = kPage.y0; y <= kPage.y1; ++y) {
      for (int x = kPage.x0; x <= kPage.x1; ++x) {
        const PDIPointD at = scene.image.inverse.Map({x + 0.5, y + 0.5});
        const auto [column, row] = at.As<int>();
        const int expected = scene.clip(x, y) && at.x >= 0 && at.y >= 0 ? alpha(column, row) : 0;
        const Pixel& pixel = scene.at(x, y);
        ASSERT_EQ(pixel.timesPainted * pixel.alpha, expected) << x << "," << y;
        if (expected == 0) continue;
        ASSERT_THAT(pixel.samples(), ElementsAre(color(column, row, 0), color(column, row, 1), color(column, row, 2)));
      }
    }
    EXPECT_LT(scene.residentBytes, size_t(kPage.width()) * kPage.height() / 2);
  }
}

// A cell's alpha is one sample wherever the image's alpha is flat and no clip cuts what shows of the cell, as a tile's
// own rectangle does not; whether or not the image is known to have the same alpha throughout.
TEST(Image, AFlatAlphaStaysOneSampleWhereTheClipLeavesAllThatShows) {
  const PDIMatrixD shrunk = CentredAt(Upright(0, 0.7, 0.6), {0, 0}, {40.3, 30.6});
  const PixelBox tile{30, 20, 200, 150};  // around the whole image
  const struct {
    const char* name;
    std::function<bool(int, int)> clip;
    bool allFlat;
  } cases[] = {
      {"the tile", [&](int x, int y) { return tile.Contains(x, y); }, true},
      {"cut across", [](int x, int y) { return x + y < 200; }, false},
  };
  for (const auto& c : cases) {
    for (const bool known : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (known ? ", known uniform" : ""));
      TestPool pool;
      Scene scene(pool, 160, 120, shrunk, ColorFormat::kRGB8i32, IMGSourceKind::kTransparent);
      scene.image.cellWidth = scene.image.cellHeight = scene.image.gridHeight = 32;
      scene.image.hasAlpha = true;
      scene.image.uniformAlpha = known;
      scene.alpha = [](int, int) { return 77; };
      scene.clip = c.clip;
      int flat = 0, sampled = 0;
      scene.inspect = [&](const DLImage& cell) {
        const DLPixmapPlane& alpha = cell.pixmap.planes().back();
        ASSERT_EQ(alpha.id, DLPlaneId::kAlpha);
        ++(alpha.width == 1 && alpha.height == 1 ? flat : sampled);
      };
      ASSERT_EQ(scene.Draw(), IMGStatus::kOk);
      ASSERT_FALSE(scene.direct());
      ExpectNearestSamples(scene, 1e-4);
      EXPECT_GT(flat, 1);
      EXPECT_EQ(sampled == 0, c.allFlat);
    }
  }
}

TEST(Image, CellsFollowTheGridAtItsPhase) {
  for (const bool direct : {false, true}) {
    TestPool pool;
    Scene scene(pool, 150, 140, {2, 0, 0, 2, 40, 10}, ColorFormat::kRGB8i32);
    scene.target.scales = direct;
    scene.image.phase = {5, 28};
    ASSERT_EQ(scene.Draw(), IMGStatus::kOk);
    for (const IMGCell& cell : scene.image.cells) {
      EXPECT_EQ((cell.device.y0 + 28) / 128, (cell.device.y1 + 28) / 128);
      EXPECT_TRUE(direct || (cell.device.x0 + 5) % 32 == 0) << cell.device.x0;
    }
    // A sampled cell that reaches beyond the image is drawn as far as the image goes.
    for (const DLPixmap& drawn : scene.cells) EXPECT_TRUE(direct || scene.image.device.Contains(drawn.box()));

    IMGSortCells(scene.image.cells.span(), IMGCellOrder::kByDevicePosition);
    EXPECT_EQ(scene.image.cells[0].device.y0, 10);
    EXPECT_EQ(scene.image.cells.back().device.y1, 289);
  }
}

TEST(Image, CellsHaveAMaskOnlyWhereOneIsCalledFor) {
  const struct {
    const char* name;
    std::function<void(Scene&)> setUp;
    bool direct;
    int planes;      // of the cell in the middle of the page, which the clip does not touch
    int edgePlanes;  // of one at the top, whose grid's cell reaches above the image; a direct cell there meets the clip
    bool cutByTheClip = true;
  } cases[] = {
      {"direct", [](Scene&) {}, true, 1, 2},
      {"target clips", [](Scene& s) { s.target.clipsCells = true; }, true, 1, 1, false},
      // Cut to the rows that the image covers, the cell needs no mask.
      {"sampled", [](Scene& s) { s.target.scales = false; }, false, 1, 1},
      {"every cell", [](Scene& s) { s.target.scales = false, s.image.flags.set(PDIImageFlag::kMaskEveryCell); }, false,
       2, 2},
      {"mask by rows", [](Scene& s) { s.image.maskKind = IMGSeparateMask::kRowByRow; }, false, 2, 2},
      {"mask at the end", [](Scene& s) { s.image.maskKind = IMGSeparateMask::kAfterAllRows; }, false, 2, 2},
      {"no colour", [](Scene& s) { s.target.scales = false, s.image.flags.clear(PDIImageFlag::kColor); }, false, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestPool pool;
    Scene scene(pool, 200, 150, {2, 0, 0, 2}, ColorFormat::kRGB8i32);
    scene.clip = [](int x, int y) { return x != 5 || y != 5; };
    c.setUp(scene);
    ASSERT_EQ(scene.Draw(), IMGStatus::kOk);
    EXPECT_EQ(scene.direct(), c.direct);
    EXPECT_EQ(scene.image.rowsPerBatch == 150, scene.image.maskKind == IMGSeparateMask::kAfterAllRows);
    EXPECT_EQ(scene.at(5, 5).timesPainted, !c.cutByTheClip);
    EXPECT_EQ(scene.at(6, 5).timesPainted, 1);
    EXPECT_EQ(scene.at(200, 200).count, scene.image.flags.has(PDIImageFlag::kColor) ? 4 : 0);
    const auto middle = std::find_if(scene.cells.begin(), scene.cells.end(),
                                     [](const DLPixmap& cell) { return cell.box().Contains(200, 200); });
    ASSERT_NE(middle, scene.cells.end());
    EXPECT_EQ(middle->planeCount, c.planes);
    const auto edge = std::find_if(scene.cells.begin(), scene.cells.end(),
                                   [](const DLPixmap& cell) { return cell.box().Contains(200, 0); });
    ASSERT_NE(edge, scene.cells.end());
    EXPECT_EQ(edge->planeCount, c.edgePlanes);
  }
}

// Its bits become the mask as they are.
TEST(Image, AStencilGoesDirectOnlyAtItsOwnSize) {
  for (const double scale : {1, 2}) {
    TestPool pool;
    Scene scene(pool, 70, 40, {scale, 0, 0, scale, 3, 4}, ColorFormat::kK1, IMGSourceKind::kOneBit);
    scene.image.flags.clear(PDIImageFlag::kColor);
    scene.target.takesOneBit = true;
    scene.source = [](int byte, int y, int) { return byte * 37 + y * 11; };
    ASSERT_EQ(scene.Draw(), IMGStatus::kOk);
    ASSERT_EQ(scene.direct(), scale == 1);
    for (int i = 0; i < 70 * 40 && scene.direct(); ++i) {
      const int x = i % 70, y = i / 70;
      ASSERT_EQ(scene.at(3 + x, 4 + y).timesPainted, scene.source(x / 8, y, 0) >> (7 - x % 8) & 1) << x << "," << y;
    }
  }
}

TEST(Image, GoesDirectOnlyWhenTheTargetCanScaleIt) {
  const struct {
    PDIMatrixD matrix;
    bool direct;
    ColorFormat format = ColorFormat::kRGB8i32;
    bool clippedAlpha = false;
  } cases[] = {
      {{1, 0, 0, 1}, true},
      {{2, 4.9e-6, 0, -2, 0, 250}, true},
      {{2, 5e-6, 0, 2}, false},
      {{0.999, 0, 0, 1}, true},
      {{0.95, 0, 0, 1}, false},
      {{2, 0, 0, 0.5}, false},
      {{1e9, 0, 0, 1}, false},
      {{2, 0, 0, 2}, false, ColorFormat::kK1},
      {{2, 0, 0, 2}, false, ColorFormat::kRGB8i32, true},
  };
  for (const auto& c : cases) {
    TestPool pool;
    Scene scene(pool, 100, 100, c.matrix, c.format);
    scene.image.hasAlpha = c.clippedAlpha;
    scene.clip = [](int x, int) { return x != 50; };
    PDIImageClassify(scene.target, scene.image);
    EXPECT_EQ(scene.direct(), c.direct) << &c - cases;
  }
}

TEST(Image, WritesEachDestinationLayout) {
  using enum ColorFormat;
  const struct {
    ColorFormat format;
    IMGSourceKind kind;
    std::vector<int> expected;  // for the source pixel (7, 3, 20, 30, 40)
  } cases[] = {
      {kRGB8i32, IMGSourceKind::kEightBit, {20, 3, 7, 0}},
      {kK8, IMGSourceKind::kEightBit, {7}},
      {kK2, IMGSourceKind::kEightBit, {7}},
      {kRGB8, IMGSourceKind::kEightBit, {7, 3, 20}},
      {kCMYK4, IMGSourceKind::kEightBit, {7, 3, 20, 30}},
      {kK1, IMGSourceKind::kTransparent, {7}},
      {kRGB8, IMGSourceKind::kTransparent, {7, 3, 20}},
      {kCMYK8i32, IMGSourceKind::kTransparent, {7, 3, 20, 30}},
      {MakeColorFormat({5, 8, 40, true, true}), IMGSourceKind::kTransparent, {7, 3, 20, 30, 40}},
  };
  for (const auto& c : cases) {
    for (const bool scales : {false, true}) {
      TestPool pool;
      Scene scene(pool, 10, 10, {4, 0, 0, 4, 37, 0}, c.format, c.kind);
      scene.target.scales = scales;
      ASSERT_EQ(scene.Draw(), IMGStatus::kOk);
      EXPECT_EQ(scene.at(37 + 29, 13).samples(), c.expected) << &c - cases << (scales ? " direct" : "");
    }
  }
}

TEST(Image, ScreensAgainstThresholdsTiledFromTheOrigin) {
  std::vector<uint8_t> thresholds(64);
  for (size_t i = 0; i < thresholds.size(); ++i) thresholds[i] = i * 41;
  const IMGScreen screens[] = {
      {&thresholds[0], 6, 5}, {&thresholds[1], 4, 4}, {&thresholds[2], 8, 3}, {&thresholds[3], 1, 7}};
  for (const ColorFormat format : {ColorFormat::kK1, ColorFormat::kCMYK1, MakeColorFormat({3, 1, 1, true})}) {
    TestPool pool;
    Scene scene(pool, 200, 150, {1, 0, 0, 1, 37, 9}, format);
    EXPECT_EQ(scene.Draw(), IMGStatus::kUnsupportedFormat);
    PDIImageSetScreens(scene.state, format, screens);
    ASSERT_EQ(scene.Draw(), IMGStatus::kOk);
    for (int y = 9; y < 159; ++y) {
      for (int x = 37; x < 237; ++x) {
        for (int k = 0; k < ComponentCount(format); ++k) {
          const int t = screens[k].data[y % screens[k].height * screens[k].width + x % screens[k].width];
          ASSERT_EQ(scene.at(x, y).values[k],
                    scene.source(x - 37, y - 9, k) >= (IsAdditive(format) ? t : (256 - t) % 256));
        }
      }
    }
  }
}

TEST(Image, OneBitSourcesAgreeOnEveryPath) {
  const struct {
    IMGSourceKind kind;
    int orientation;
    bool direct;
    bool setBitPaints;
  } cases[] = {{IMGSourceKind::kOneBit, 0, false, false}, {IMGSourceKind::kOneBit, 5, false, false},
               {IMGSourceKind::kOneBit, 2, true, true},   {IMGSourceKind::kFloat, 0, false, true},
               {IMGSourceKind::kFloat, 3, false, false},  {IMGSourceKind::kFloat, 6, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    TestPool pool;
    Scene scene(pool, 150, 90, CentredAt(Upright(c.orientation, 2, 3), {75, 45}, {131, 160}), ColorFormat::kK1, c.kind);
    scene.image.decodeSense = c.setBitPaints;
    scene.target.takesOneBit = c.direct;
    scene.source = [](int byte, int y, int) { return byte * 37 + y * 11; };
    ASSERT_EQ(scene.Draw(), IMGStatus::kOk);
    ASSERT_EQ(scene.direct(), c.direct);
    for (int y = scene.image.device.y0; y <= scene.image.device.y1; ++y) {
      for (int x = scene.image.device.x0; x <= scene.image.device.x1; ++x) {
        const auto from = scene.image.inverse.Map({x + 0.5, y + 0.5}).As<int>();
        const bool bit = scene.source(from.x / 8, from.y, 0) >> (7 - from.x % 8) & 1;
        ASSERT_THAT(scene.at(x, y).samples(), ElementsAre(bit == c.setBitPaints)) << x << "," << y;
      }
    }
  }
}

TEST(Image, KeepsTheRowsThatACellNeedsWithinBounds) {
  TestPool pool;
  Scene reduced(pool, 20'000, 20'000, PDIMatrixD::Scaling(0.01, 0.01), ColorFormat::kK8);
  ASSERT_EQ(PDIImageRender(reduced.state, reduced.image), IMGStatus::kOk);
  EXPECT_LT(reduced.image.rowsPerBatch * 20'000, 9 << 20);

  for (const int32_t limit : {40, 3}) {
    Scene limited(pool, 200, 200, PDIMatrixD::Rotation(10), ColorFormat::kRGB8i32, IMGSourceKind::kTransparent);
    limited.image.rowLimit = limit;
    ASSERT_EQ(limited.Draw(), limit == 40 ? IMGStatus::kOk : IMGStatus::kRowLimit);
    if (limit != 40) continue;
    EXPECT_LE(limited.image.rowsPerBatch, limit);
    ExpectNearestSamples(limited, 1e-4);
  }
}

TEST(Image, SurvivesAbsurdMatricesAndLackOfMemory) {
  const PDIMatrixD matrices[] = {{1e30, 0, 0, 1e30, -1e30, -1e30},
                                 {1e-5, 0, 0, 1e12, 7.4999, -1e12},
                                 {1e-20, 300, 1, 1e-30},
                                 {100, 100, 100, 100.0000001},
                                 {1e18, 1, -1e18, 1, 100, 100}};
  for (const PDIMatrixD& matrix : matrices) {
    TestPool pool;
    Scene scene(pool, 50, 50, matrix, ColorFormat::kRGB8i32);
    EXPECT_EQ(scene.Draw(), IMGStatus::kOk);
  }
  for (const double scale : {0.5, 2.0}) {
    ForEachAllocationFailure([&](TestPool& pool) {
      Scene scene(pool, 50, 50, {scale, 0, 0, scale, 110, 110}, ColorFormat::kRGB8i32);
      const IMGStatus status = scene.Draw();
      EXPECT_EQ(status, pool.refusedAny() ? IMGStatus::kOutOfMemory : IMGStatus::kOk);
    });
  }
}

// An upright image's sampling, `rows` source rows a step down, from a random start, and with a held row in every third
// trial.
IMGSampling RowSampling(std::mt19937& random, double rows, int trial) {
  IMGSampling sampling;
  sampling.stepRight = {kIMGFixedOne / 3, 0};
  sampling.stepDown = {0, static_cast<IMGFixed>(rows * kIMGFixedOne)};
  sampling.start = {0, static_cast<IMGFixed>(random() % (40 * kIMGFixedOne)) - 20 * kIMGFixedOne};
  sampling.heldRow = trial % 3 == 0 ? int32_t(random() % 50) : -1;
  return sampling;
}

TEST(IMGSampling, FindsTheNextSampledRowAsSkipsRowWould) {
  std::mt19937 random;
  for (const double rows : {0.3, 1.0, 1.5, 2.0, 3.7, 4.0, 8.25, -2.5}) {
    for (int trial = 0; trial < 20; ++trial) {
      const IMGSampling sampling = RowSampling(random, rows, trial);
      for (int32_t y = -10; y < 100; ++y) {
        int32_t kept = y;
        while (sampling.SkipsRow(kept)) ++kept;
        ASSERT_EQ(sampling.NextSampledRow(y), kept) << rows << " rows, from " << y;
      }
    }
  }
}

TEST(IMGSampledRows, WalkTheRowsThatNextSampledRowFinds) {
  std::mt19937 random;
  for (const double rows : {0.3, 1.0, 1.5, 2.0, 3.7, 4.0, 8.25, 100.01, -2.5}) {
    for (int trial = 0; trial < 20; ++trial) {
      const IMGSampling sampling = RowSampling(random, rows, trial);
      const int32_t from = int32_t(random() % 20) - 10;
      IMGSampledRows walk(sampling, from);
      for (int32_t expected = sampling.NextSampledRow(from); expected < 300;
           expected = sampling.NextSampledRow(expected + 1), walk.Next()) {
        ASSERT_EQ(walk.row(), expected) << rows << " rows, from " << from;
      }
      // Rows that are not sampled, as an image placed a row at a time has, are all wanted.
      IMGSampledRows every(sampling, from, /*skips=*/false);
      for (int32_t y = from; y < from + 50; ++y, every.Next()) ASSERT_EQ(every.row(), y);
    }
  }
}

// Row after row, as the runs of a cell ask, with the same position now and then, and with steps of 0 (an upright
// image's rows); against the steps counted one by one.
TEST(IMGNarrowing, KeepsTheStepsThatLandInside) {
  constexpr int32_t kSize = 6;
  constexpr IMGWide kOne = kIMGFixedOne;
  std::mt19937 random;
  for (const IMGFixed step : {IMGFixed{0}, kIMGFixedOne / 3, -kIMGFixedOne / 2, 2 * kIMGFixedOne + 5}) {
    IMGNarrowing narrowing(step, kSize);
    IMGWide from = 0;
    for (int trial = 0; trial < 300; ++trial) {
      if (trial % 4 != 0) from = static_cast<IMGWide>(random() % (20 * kIMGFixedOne)) - 10 * kOne;
      int32_t begin = static_cast<int32_t>(random() % 4);
      int32_t end = begin + static_cast<int32_t>(random() % 12);
      const int32_t askedBegin = begin, askedEnd = end;
      narrowing.Apply(from, begin, end);
      SCOPED_TRACE(testing::Message() << "step " << step << " from " << int64_t(from) << ", " << askedBegin << " to "
                                      << askedEnd);
      ASSERT_LE(askedBegin, begin);
      ASSERT_LE(begin, end);
      ASSERT_LE(end, askedEnd);
      for (int32_t i = askedBegin; i < askedEnd; ++i) {
        const IMGWide at = from + IMGWide{step} * i;
        ASSERT_EQ(at >= 0 && at < kSize * kOne, i >= begin && i < end) << i;
      }
    }
  }
}

// One table of offsets serves run after run, as the rows of an upright cell ask, and is worked out again where a run
// starts elsewhere, steps otherwise or goes further; a run too long for it is sampled without.
TEST(IMGColumnOffsets, SampleExactlyAsTheRunsDoWithoutThem) {
  constexpr int32_t kColumns = 1000;
  constexpr IMGFixed kOne = kIMGFixedOne;
  std::mt19937 random;
  std::vector<uint8_t> source(3 * kColumns);
  for (uint8_t& byte : source) byte = static_cast<uint8_t>(random());
  const uint8_t* const rows[] = {source.data()};
  const struct {
    IMGFixed from;
    IMGFixed step;
    int32_t count;
  } runs[] = {
      {kOne / 2, 3 * kOne + kOne / 3, 200},                             // reduced
      {kOne / 2, 3 * kOne + kOne / 3, 200},                             // the same again
      {kOne / 2, 3 * kOne + kOne / 3, 120},                             // fewer
      {kOne / 2, 3 * kOne + kOne / 3, 290},                             // more
      {7 * kOne + 5, kOne / 3, 40},                                     // enlarged, elsewhere
      {7 * kOne + 5, kOne / 4, 40},                                     // another step
      {(kColumns - 1) * kOne + kOne / 2, -kOne - 77, 500},              // mirrored, from the last column
      {kOne / 8, kOne + kOne / 7, IMGColumnOffsets::kMaxPixels + 300},  // too long
  };
  IMGColumnOffsets offsets(3);
  for (const auto& r : runs) {
    SCOPED_TRACE(testing::Message() << r.from << " by " << r.step << ", " << r.count);
    const IMGRun run{0, 0, r.count, {r.from, 0}, {r.step, 0}, false, std::nullopt, kColumns};
    std::vector<uint8_t> with(3 * r.count + 1), without(3 * r.count + 1);
    IMGSample(run, rows, IMGCopyWriter<3>(with.data(), 0), &offsets);
    IMGSample(run, rows, IMGCopyWriter<3>(without.data(), 0));
    ASSERT_EQ(with, without);
  }
}

// A run that crosses the source rows, as a turned image's does, copies its pixels wide where it may: the bytes come out
// as a copy of one pixel at a time has them, and none is read beyond a row or written beyond the run.
TEST(IMGSample, CopiesWideAcrossRowsAsPixelByPixel) {
  constexpr int32_t kColumns = 37, kRows = 23;
  std::mt19937 random(5);
  std::vector<std::vector<uint8_t>> source(kRows, std::vector<uint8_t>(3 * kColumns));
  std::vector<const uint8_t*> rows;
  for (std::vector<uint8_t>& row : source) {
    for (uint8_t& byte : row) byte = static_cast<uint8_t>(random());
    rows.push_back(row.data());
  }
  const auto inside = [&](int32_t size) { return static_cast<IMGFixed>(random() % (size * kIMGFixedOne)); };
  for (int trial = 0; trial < 500; ++trial) {
    const int32_t count = 2 + random() % 60;
    const BasicPoint<IMGFixed> from{inside(kColumns), inside(kRows)}, to{inside(kColumns), inside(kRows)};
    const BasicPoint<IMGFixed> step{(to.x - from.x) / (count - 1), (to.y - from.y) / (count - 1)};
    if (step.y == 0) continue;
    const IMGRun run{0, 0, count, from, step, false, std::nullopt, kColumns};
    std::vector<uint8_t> wide(3 * count + 4, 0xA5), plain(3 * count + 4, 0xA5);
    IMGSample(run, rows.data(), IMGCopyWriter<3>(wide.data(), 0));
    IMGSample(run, rows.data(), IMGCopyWriter<0>(plain.data(), 0, 3));
    ASSERT_EQ(wide, plain) << trial;
  }
}

// An upright image's sampling, enlarged, reduced or mirrored, with a column or row held at its edge or not, and a cell
// and the source rows held that may cut it anywhere.
struct UprightCase {
  IMGSampling sampling;
  PixelBox device;
  PixelBox held;
};

UprightCase RandomUprightCase(std::mt19937& random, int32_t maxWidth) {
  const auto step = [&] {
    const IMGFixed steps[] = {kIMGFixedOne / 3, kIMGFixedOne, 3 * kIMGFixedOne + 12345, 0};
    const IMGFixed chosen = steps[random() % std::size(steps)];
    return random() % 2 ? chosen : -chosen;
  };
  UprightCase c;
  c.sampling.stepRight = {step(), 0};
  c.sampling.stepDown = {0, step()};
  c.sampling.anchor = {int32_t(random() % 40), int32_t(random() % 40)};
  c.sampling.start = {static_cast<IMGFixed>(random() % (30 * kIMGFixedOne)) - 5 * kIMGFixedOne,
                      static_cast<IMGFixed>(random() % (30 * kIMGFixedOne)) - 5 * kIMGFixedOne};
  c.sampling.holdsFirstColumn = random() % 3 == 0;
  c.sampling.holdsFirstRow = random() % 3 == 0;
  const int32_t x0 = int32_t(random() % 40), y0 = int32_t(random() % 40);
  c.device = {x0, y0, x0 + int32_t(random() % maxWidth), y0 + int32_t(random() % 30)};
  const int32_t first = int32_t(random() % 10);
  c.held = {0, first, int32_t(random() % 20), first + int32_t(random() % 20)};
  return c;
}

// An upright image's box is worked out without walking its rows; it must be the box of the runs that the walk hands on.
TEST(IMGRunsBox, OfAnUprightImageIsTheBoxOfItsRuns) {
  std::mt19937 random;
  for (int trial = 0; trial < 2000; ++trial) {
    const UprightCase c = RandomUprightCase(random, 30);
    PixelBox walked;
    IMGForEachRun(c.sampling, c.device, c.held, {}, [&](const IMGRun& run) {
      const int32_t y = c.device.y0 + run.row;
      walked = walked.Union({c.device.x0 + run.begin, y, c.device.x0 + run.end - 1, y});
    });
    const PixelBox box = IMGRunsBox(c.sampling, c.device, c.held);
    ASSERT_EQ(box.empty(), walked.empty()) << trial;
    if (!walked.empty()) {
      ASSERT_EQ(box.x0, walked.x0) << trial;
      ASSERT_EQ(box.y0, walked.y0) << trial;
      ASSERT_EQ(box.x1, walked.x1) << trial;
      ASSERT_EQ(box.y1, walked.y1) << trial;
    }
  }
}

// The walk of an upright image narrows its columns once; it must hand on the runs, and leave the mask, that the walk of
// any image does.
TEST(IMGForEachRun, OfAnUprightImageIsTheGeneralWalk) {
  std::mt19937 random(3);
  struct Walked {
    std::vector<std::tuple<int32_t, int32_t, int32_t, IMGFixed, IMGFixed, bool, std::optional<BasicPoint<IMGFixed>>>>
        runs;
    std::vector<uint32_t> mask;
  };
  for (int trial = 0; trial < 2000; ++trial) {
    UprightCase c = RandomUprightCase(random, 70);
    if (trial % 2 == 0) {
      // The anchor's centre lies just before the image, as that of a held column or row does.
      c.sampling.anchor = {c.device.x0 + int32_t(random() % 4), c.device.y0 + int32_t(random() % 4)};
      c.sampling.start = {-static_cast<IMGFixed>(random() % (kIMGFixedOne / 2)),
                          c.held.y0 * kIMGFixedOne - static_cast<IMGFixed>(random() % (kIMGFixedOne / 2))};
    }
    const auto walk = [&](auto forEachRunOf) {
      Walked walked;
      const size_t rowWords = (c.device.width() + 31) / 32;
      walked.mask.assign(rowWords * c.device.height(), ~0u);
      const IMGPlane mask{reinterpret_cast<uint8_t*>(walked.mask.data()), rowWords * 4};
      forEachRunOf(c.sampling, c.device, c.held, mask, [&](const IMGRun& run) {
        EXPECT_EQ(run.columns, c.held.width());
        EXPECT_EQ(run.step, c.sampling.stepRight);
        walked.runs.emplace_back(run.row, run.begin, run.end, run.from.x, run.from.y, run.repeatsRowAbove, run.edge);
      });
      return walked;
    };
    const Walked upright =
        walk([](auto&&... arguments) { IMGForEachUprightRunOf<IMGHeldEdge::kPossible>(arguments...); });
    const Walked general = walk([](auto&&... arguments) { IMGForEachRunOf<IMGHeldEdge::kPossible>(arguments...); });
    ASSERT_EQ(upright.runs, general.runs) << trial;
    ASSERT_EQ(upright.mask, general.mask) << trial;
  }
}

// A pixel copied wide reads the byte after it in the source row and writes the byte after it in the cell's row: never
// for the last column of the row or the last pixel of the run, whichever way the run goes.
TEST(IMGWidePixels, LeaveOutTheRowsLastColumnAndTheRunsLastPixel) {
  constexpr IMGFixed kHalf = kIMGFixedOne / 2;
  const struct {
    IMGFixed from;
    IMGFixed step;
    int32_t count;
    int32_t columns;
  } cases[] = {
      {kHalf, kIMGFixedOne, 8, 20},                           // inside the row
      {kHalf, kIMGFixedOne, 10, 10},                          // ends on the last column
      {kHalf, kIMGFixedOne / 4, 38, 10},                      // enlarged: four pixels on the last column
      {9 * kIMGFixedOne + kHalf, -kIMGFixedOne / 3, 30, 10},  // backwards from the last column
      {9 * kIMGFixedOne + kHalf, 0, 5, 10},                   // every pixel on the last column
      {kHalf, 0, 5, 10},
      {kHalf, 3 * kIMGFixedOne, 1, 10},
      {kHalf, 2 * kIMGFixedOne + 7, 5, 10},
  };
  for (const auto& c : cases) {
    const auto [first, end] = IMGWidePixels(c.from, c.step, c.count, c.columns);
    SCOPED_TRACE(testing::Message() << c.from << " by " << c.step << ": " << first << " to " << end);
    ASSERT_LE(0, first);
    ASSERT_LE(first, end);
    ASSERT_LT(end, c.count);
    for (int32_t i = 0; i < c.count; ++i) {
      const bool lastColumn = IMGFixWhole(c.from + i * c.step) == c.columns - 1;
      const bool isWide = i >= first && i < end;
      EXPECT_FALSE(isWide && lastColumn) << i;
      // Only the pixels that have to be are left narrow.
      EXPECT_TRUE(isWide || lastColumn || i == c.count - 1) << i;
    }
  }
}

TEST(IMGFixStep, NeverCarriesTheLastSampleBeyondItsPixel) {
  std::mt19937_64 random;
  for (int trial = 0; trial < 20'000; ++trial) {
    // Ends within a few units of an edge are the hard ones.
    const auto nearEdge = [&] { return IMGFixed(1 + random() % 500) * kIMGFixedOne + IMGFixed(random() % 200) - 100; };
    const IMGFixed from = nearEdge(), end = nearEdge();
    const int32_t count = 1 + random() % 300;
    IMGFixed start = from;
    const IMGFixed step = IMGFixStep(start, end, count);
    const IMGFixed last = start + count * step;
    ASSERT_EQ(IMGFixWhole(start), IMGFixWhole(from));
    ASSERT_TRUE(end > from ? IMGFixWhole(last) <= IMGFixWhole(end) : IMGFixWhole(last) >= IMGFixWhole(end));
    ASSERT_LE(std::abs(last - end), count);
  }
}

}  // namespace
}  // namespace inkcount
