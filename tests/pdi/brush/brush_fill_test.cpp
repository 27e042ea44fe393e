// Brush fills and opacity masks, with brushes of the tests' own on a gray group.
#include "xpsrip/pdi/brush/brush_fill.h"

#include "tests/dl/group/group_fixture.h"
#include "tests/pdi/engine_canvas.h"
#include "xpsrip/pdi/brush/opacity_mask.h"

namespace inkcount {
namespace {

// The borders are inclusive, so the last pixel is (119, 79).
constexpr PixelBox kDevice{0, 0, 119, 79};

// The alpha multiplies the current one instead of replacing it, so that a brush adds its own to
// what its caller has set: 0.8 under a brush of 0.5 becomes 0.4.
PDIError SetGray(PDIContext& context, uint8_t gray, float alpha = 1) {
  RETURN_IF_FAILED(PDIRsetCA(context, PDIRcurrentCA(context) * alpha));
  return PDIMapTargetStatus(context.device.target->DLSetColor({gray}));
}

struct GrayBrush final : PDISolidBrush {
  explicit GrayBrush(float brushAlpha = 1) : alpha(brushAlpha) {}
  PDIError SetColor(PDIContext& context, RMInfo*) override { return SetGray(context, 50, alpha); }
  float alpha;
};

// Each tile has gray 200 in its top left quarter and nothing elsewhere.
struct QuarterBrush final : PDITileBrush {
  explicit QuarterBrush(const PDITiling& brushTiling) : PDITileBrush(PDIBrushKind::kVisual, brushTiling) {}

  PDIError DrawTile(PDIContext& context, RMInfo*) override {
    // Counted before the answer is looked at, so that a call that fails counts as well.
    ++draws;
    RETURN_IF_FAILED(answer);
    const PDIBox& tile = tiling().tile;
    RETURN_IF_FAILED(SetGray(context, 200, alpha));
    for (int i = 0; i < fades; ++i) {
      const PDIAlphaGuard faded(context);
      // Even turns set the alpha to 0, odd ones to 0 and then 0.25. The quarter below comes out at
      // the tile's full alpha only if the guard undoes both kinds of turn.
      for (int k = 0; k <= i % 2; ++k) RETURN_IF_FAILED(PDIRsetCA(context, 0.25f * static_cast<float>(k)));
    }
    PDIRnewpath(context);
    RETURN_IF_FAILED(PDIRrect(context, {tile.x0, tile.y0, (tile.x0 + tile.x1) / 2, (tile.y0 + tile.y1) / 2}));
    return PDIRfill(context);
  }
  // Takes the place of a drawn tile when the fill has its average. The components run from 0 to 1
  // and are scaled to a byte, while the share of the tile that was covered arrives in the colour's
  // alpha.
  PDIError SetFlatColor(PDIContext& context, const RMColorSpec& color) override {
    return SetGray(context, static_cast<uint8_t>(std::lround(color.components[0] * 255)), color.alpha);
  }

  int draws = 0;
  int fades = 0;  // How often a tile lowers the alpha and leaves it to a guard to raise it again.
  float alpha = 1;
  PDIError answer = PDIError::kOk;
};

// A context that draws into a transparent group of its own, so that a test reads back exactly what
// its brush has painted. The group is built on the context, which therefore has to be declared
// first.
struct Canvas {
  explicit Canvas(PMPool& pool) : context(pool), group(context, ColorFormat::kGray8, kDevice) {
    PDIframedevice(context);
    PDIRsetTransparency(context, true);
    EXPECT_PDI_OK(PDIdimensions(context, kDevice.width(), kDevice.height(), ColorFormat::kK8, {}));
    EXPECT_PDI_OK(PDIsetdevice(context, group.renderer));
    // The callback captures nothing and finds the group through this pointer, so a canvas must
    // stay at its address while its context is in use.
    context.hostData = this;
    context.colorSpaceCallback = [](PDIContext& asking, RMInfo*, PDIColorSpaces& spaces) {
      spaces.blend = static_cast<Canvas*>(asking.hostData)->group.space;
      return DLStatus::kOk;
    };
  }

  PDIError Fill(PDIBrush& brush, PDIPatternUse patternUse = PDIPatternUse::kAllowed) {
    return PDIBrushFillBox(context, brush, kDevice, nullptr, patternUse);
  }
  // Row by row from the top, pixel (x, y) at y * 120 + x, the order in which the expected lists
  // are built.
  std::vector<int> Alphas() const {
    std::vector<int> alphas;
    for (int i = 0; i < kDevice.width() * kDevice.height(); ++i) {
      alphas.push_back(group.Alpha(i % kDevice.width(), i / kDevice.width()));
    }
    return alphas;
  }

  PDIContext context;
  TestGroup group;
};

class BrushFillTest : public testing::Test {
 protected:
  TestPool pool;
  Canvas canvas{pool};
};

TEST_F(BrushFillTest, EveryTileModeMirrorsTheSameWayByTilesAndByPattern) {
  const PDIMatrix placements[] = {{1, 0, 0, 1, 30, 20}, {-1, 0, 0, 1, 30, 20}, {0, 1, -1, 0, 30, 20}};
  for (const PDIMatrix& matrix : placements) {
    for (const auto mode : {PDITileMode::kTile, PDITileMode::kFlipX, PDITileMode::kFlipY, PDITileMode::kFlipXY}) {
      SCOPED_TRACE(testing::Message() << "mode " << ToNumber(mode) << ", a " << matrix.a);
      std::vector<int> expected;
      for (int i = 0; i < kDevice.width() * kDevice.height(); ++i) {
        // Each pixel centre is taken back to the brush's own space, where the tiles lie straight
        // whatever the placement. The result can be dereferenced because all three matrices have
        // an inverse.
        const PDIPoint p = matrix.Inverse()->Map({i % kDevice.width() + 0.5f, i / kDevice.width() + 0.5f});
        const auto inFirstHalf = [](float offset, int size, bool flips) {
          // Two tiles make one period of a mirrored row. FloorMod keeps places left of the first
          // tile in range: with size 8, an offset of -1.5 gives -2 and then 14, in the second
          // tile.
          const int at = FloorMod(static_cast<int>(std::floor(offset)), 2 * size);
          // In a mirrored second tile the halves change places: with size 8, place 9 is 1 into its
          // tile and would be painted, but is empty when flipped, and place 13 is painted instead.
          return (at % size < size / 2) != (flips && at >= size);
        };
        const bool flipsX = mode == PDITileMode::kFlipX || mode == PDITileMode::kFlipXY;
        // The comparison stands for kFlipY and kFlipXY together and relies on both being numbered
        // after kTile and kFlipX.
        expected.push_back(255 *
                           (inFirstHalf(p.x - 2, 8, flipsX) && inFirstHalf(p.y - 4, 6, mode >= PDITileMode::kFlipY)));
      }
      for (const auto use : {PDIPatternUse::kNever, PDIPatternUse::kAllowed}) {
        Canvas page(pool);
        QuarterBrush brush({{2, 4, 10, 10}, matrix, mode});
        EXPECT_PDI_OK(page.Fill(brush, use));
        // This also proves that the two ways really differ: without a pattern, more than four
        // tiles must be drawn, and with one, four at most, enough for each mirroring once.
        EXPECT_EQ(brush.draws <= 4, use == PDIPatternUse::kAllowed);
        EXPECT_TRUE(page.Alphas() == expected) << brush.draws << " tiles drawn";
      }
    }
  }
}

TEST_F(BrushFillTest, APatternCellSpansWholePeriods) {
  // Two periods make 25 pixels, also when rounding leaves them a hair short of it.
  for (const float width : {12.5f, 12.4999f}) {
    Canvas page(pool);
    QuarterBrush brush({{0, 0, width, 10}, {}, PDITileMode::kTile});
    EXPECT_PDI_OK(page.Fill(brush));
    EXPECT_LE(brush.draws, 3);
    EXPECT_EQ(page.group.Alpha(99, 0), 0);
    // Eight periods of 12.5 end at 100, where the ninth tile begins with its painted quarter. A
    // cell of one period rounded to 13 pixels would drift, start that tile at 104 and leave this
    // pixel empty.
    EXPECT_EQ(page.group.Alpha(100, 0), 255);
  }
}

TEST_F(BrushFillTest, TilesTooSmallOrTooManyPaintTheirAverageOnce) {
  // The first is smaller than a pixel, the second so narrow that covering the device would take a
  // vast number of tiles, and the third asks for the average by its mode.
  const PDITiling tilings[] = {{{0, 0, 0.4f, 0.4f}, {}, PDITileMode::kTile},
                               {{0, 0, 1e-4f, 50}, PDIMatrix::Rotation(30), PDITileMode::kFlipXY},
                               {{0, 0, 40, 40}, {}, PDITileMode::kFlatArea}};
  for (const PDITiling& tiling : tilings) {
    Canvas page(pool);
    QuarterBrush brush(tiling);
    EXPECT_PDI_OK(PDIRsetCA(page.context, 0.5f));
    EXPECT_PDI_OK(page.Fill(brush));
    EXPECT_EQ(brush.draws, 1);
    EXPECT_EQ(page.group.Color(119, 79), Samples{200});  // Not darkened by the empty three quarters.
    // The quarter that is covered and the alpha set above multiply: 0.25 * 0.5 * 255 = 31.875, cut
    // to 31.
    EXPECT_EQ(page.group.Alpha(119, 79), 31);
    EXPECT_EQ(PDIRcurrentCA(page.context), 0.5f);
  }
}

TEST_F(BrushFillTest, TilesWithoutAreaPaintNothing) {
  // In turn: a tile without width, a matrix of zeros, a matrix that flattens the plane to a line
  // (1 * 1 - 1 * 1 = 0), and a tile without end. All of them succeed without a call to the brush.
  const PDITiling tilings[] = {{{5, 5, 5, 20}, {}, PDITileMode::kTile},
                               {{0, 0, 9, 9}, {0, 0, 0, 0, 0, 0}, PDITileMode::kTile},
                               {{0, 0, 9, 9}, {1, 1, 1, 1, 0, 0}, PDITileMode::kNone},
                               {{0, 0, INFINITY, 9}, {}, PDITileMode::kFlipX}};
  for (const PDITiling& tiling : tilings) {
    QuarterBrush brush(tiling);
    EXPECT_PDI_OK(canvas.Fill(brush));
    EXPECT_EQ(brush.draws, 0);
  }
}

TEST_F(BrushFillTest, ACallbacksFailureStopsTheFillAndRestoresTheState) {
  const struct {
    PDITileMode mode;
    PDIError answer, result;
  } cases[] = {{PDITileMode::kTile, PDIError::kTransparencyDisabled, PDIError::kTransparencyDisabled},
               {PDITileMode::kTile, PDIError::kOutOfRange, PDIError::kBrushCallbackFailed},
               {PDITileMode::kNone, PDIError::kTransparencyDisabled, PDIError::kBrushCallbackFailed},
               {PDITileMode::kFlatArea, PDIError::kBrushOutOfMemory, PDIError::kBrushCallbackFailed},
               {PDITileMode::kNone, PDIError::kNothingToPaint, PDIError::kOk}};
  for (const auto& c : cases) {
    // The shift makes a matrix that was not put back show up in the last check. The cases share
    // one canvas, so state left by one would also reach the next.
    QuarterBrush brush({{0, 0, 8, 8}, PDIMatrix::Translation(3, 3), c.mode});
    brush.answer = c.answer;
    EXPECT_EQ(canvas.Fill(brush), c.result);
    EXPECT_EQ(brush.draws, 1);
    EXPECT_EQ(canvas.context.device.target, canvas.group.renderer.get());
    EXPECT_EQ(canvas.context.clip.shape(), PDIClipShape::kWholeDevice);
    EXPECT_TRUE(PDIRcurrentmatrix(canvas.context).MapsLike({}));
  }
}

TEST_F(BrushFillTest, ASolidMaskOnlyLowersTheAlpha) {
  GrayBrush half(0.5f);
  PDIOpacityMaskGuard mask;
  EXPECT_PDI_OK(PDIRsetCA(canvas.context, 0.8f));
  EXPECT_PDI_OK(mask.PDIBrushSetOpacityMask(canvas.context, half, nullptr, PDIOpacityMaskMode::kPath));
  EXPECT_FLOAT_EQ(PDIRcurrentCA(canvas.context), 0.4f);
  // The brush has one alpha everywhere, so the current alpha can carry it and no mask has to be
  // drawn.
  EXPECT_FALSE(canvas.context.softMask);

  PDIRsetTransparency(canvas.context, false);
  // Refused although lowering the alpha would need no group.
  EXPECT_EQ(mask.PDIBrushSetOpacityMask(canvas.context, half, nullptr, PDIOpacityMaskMode::kPath),
            PDIError::kTransparencyDisabled);
}

TEST_F(BrushFillTest, AHardMaskBecomesAClipAndAnyOtherASoftMaskWithinTheDevice) {
  // Full opacity alone does not make a clip: for a glyph run the same brush still becomes a soft
  // mask.
  const struct {
    float alpha;
    PDIOpacityMaskMode mode;
    bool clips;
  } cases[] = {{1, PDIOpacityMaskMode::kPath, true},
               {1, PDIOpacityMaskMode::kGlyphRun, false},
               {0.5f, PDIOpacityMaskMode::kCanvas, false}};
  for (const auto& c : cases) {
    Canvas page(pool);
    // Even with lines this wide, the soft mask's box must equal the device.
    page.context.graphics.line.width = 1e9f;
    QuarterBrush quarter({{0, 0, 40, 40}, {}, PDITileMode::kTile});
    quarter.alpha = c.alpha;
    GrayBrush solid;
    {
      // The mask holds as long as this guard lives, so the block's end takes it away before the
      // last fill.
      PDIOpacityMaskGuard mask;
      EXPECT_PDI_OK(mask.PDIBrushSetOpacityMask(page.context, quarter, nullptr, c.mode));
      EXPECT_EQ(page.group->clipTop() != nullptr, c.clips);
      // An absent soft mask reads as an empty box, so this also checks that the clip comes without
      // one.
      EXPECT_EQ(page.context.softMask ? page.context.softMask->pixmap.box() : PixelBox(),
                c.clips ? PixelBox() : kDevice);
      EXPECT_PDI_OK(page.Fill(solid));
    }
    // The painted quarter covers 0 to 19 in both directions, which makes these two neighbours the
    // last pixel inside and the first outside. Half alpha gives 127.5, cut to 127.
    EXPECT_EQ(page.group.Alpha(19, 19), static_cast<int>(c.alpha * 255));
    EXPECT_EQ(page.group.Alpha(20, 19), 0);
    EXPECT_PDI_OK(page.Fill(solid));
    EXPECT_EQ(page.group.Alpha(20, 19), 255);
  }
}

TEST_F(BrushFillTest, LackOfMemoryIsNeverTakenForSuccess) {
  for (const float size : {0.5f, 8.0f, 70.0f}) {
    // Each turn starts afresh and moves the refusal one request further, until mask and fill get
    // through without meeting it.
    for (uint64_t n = 0;; ++n) {
      TestPool tight;
      Canvas page(tight);
      QuarterBrush brush({{0, 0, size, size}, {}, PDITileMode::kTile});
      // Set once the canvas stands, so that the refusals meet the mask and the fill and not the
      // set-up.
      tight.FailFrom(n);
      PDIOpacityMaskGuard mask;
      PDIError status = mask.PDIBrushSetOpacityMask(page.context, brush, nullptr, PDIOpacityMaskMode::kCanvas);
      if (!Failed(status)) status = page.Fill(brush);
      // The equality works both ways: a refusal must surface as a failure, and nothing may fail
      // without one.
      ASSERT_EQ(Failed(status), tight.refusedAny()) << "tile " << size << ", " << tight.lastRefusal();
      if (!tight.refusedAny()) break;
    }
  }
}

TEST_F(BrushFillTest, APatternThatLostAChangeOfAlphaIsNotPainted) {
  for (uint64_t n = 0;; ++n) {
    TestPool tight;
    Canvas page(tight);
    QuarterBrush brush({{0, 0, 8, 8}, {}, PDITileMode::kTile});
    // This many turns set the alpha 7500 times in one tile, not counting what the guards put back.
    // A guard's destructor has no status to return, so a change refused there has to reach the
    // fill's result some other way.
    brush.fades = 5000;
    tight.FailRequest(n);
    const PDIError status = page.Fill(brush);
    ASSERT_EQ(Failed(status), tight.refusedAny()) << tight.lastRefusal();
    if (!tight.refusedAny()) break;
  }
}

}  // namespace
}  // namespace inkcount
