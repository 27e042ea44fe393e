// Tiles are numbered in doubles, since a brush may put billions of them under one path. What is drawn is bounded all
// the same: tiles that are too many to draw are also too small to see, and their average colour takes the same ink.
#include "xpsrip/pdi/brush/tile_fill.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "xpsrip/base/checked.h"
#include "xpsrip/dl/factories.h"
#include "xpsrip/dl/recorder.h"
#include "xpsrip/pdi/brush/average_color.h"
#include "xpsrip/pdi/brush/offscreen.h"
#include "xpsrip/pm/work_costs.h"

namespace inkcount {
namespace {

constexpr double kMaxTilesPerFill = 1 << 16;
// A tile of this many pixels or more is drawn however many there are, as long as the index range is not much larger
// than the tiles that the area can show: a turned brush spans more indices than it has tiles in view.
constexpr double kMinDrawnTileArea = 256;
constexpr double kMaxIndicesPerShownTile = 4;

// Matrix coefficients up to this count as 0 when it comes to whether tiles stand upright.
constexpr double kNoSlant = 0.001;
constexpr double kMaxPatternTileArea = 65536;  // In pixels.
constexpr double kMaxCellSide = 4096;
constexpr double kMinTilesForPattern = 4;

// Narrows the clip to the tile, and a little more so that rounding cannot open a seam.
PDIError PDIBrushClipTile(PDIContext& context, const PDIBox& tile) {
  constexpr float kSlack = 0.0001f;  // Of a pixel.
  const PDIPoint pixel = PDIRcurrentimatrix(context).MapDistance({1, 1});
  PDIRnewpath(context);
  RETURN_IF_FAILED(PDIRrect(context, tile.Grown((std::abs(pixel.x) + std::abs(pixel.y)) * kSlack)));
  return PDIRclip(context);
}

// Narrows the clip to the pixels whose centres an upright tile holds, rather than to the tile as a rectangle, which
// also takes the pixels that its left and top edges touch. So tiles that meet share no pixel, and each pixel shows the
// tile that its centre falls in, as the repeated picture does. But a pixel that the clip takes at its left or top
// although its centre lies outside has its centre in no tile within the clip: the tile that touches it takes it, as a
// rectangle would, and shows its edge there.
PDIError ClipToCentres(PDIContext& context, const PDIBoxD& tile) {
  constexpr double kSlack = 0.0001;  // Of a pixel: a centre that lies this close to an edge goes to both tiles.
  // Within the borders of those pixels, so that under either pixel rule the rectangle stands for them alone.
  constexpr double kInset = 0.01;
  const auto first = [](double edge, double clipEdge) {
    const double touched = std::floor(edge);
    return (touched + 0.5 < clipEdge ? touched : std::floor(edge + 0.5 - kSlack)) + kInset;
  };
  const auto last = [](double edge) { return std::floor(edge + 0.5 + kSlack) - kInset; };
  const PDIBox& clip = context.clip.outline();
  const PDIBoxD device = PDIRcurrentmatrixd(context).MapBox(tile).Intersection(context.clip.Surroundings());
  PDIRnewpath(context);
  RETURN_IF_FAILED(PDIRrectds(
      context,
      PDIBoxD{first(device.x0, clip.x0), first(device.y0, clip.y0), last(device.x1), last(device.y1)}.As<float>()));
  return PDIRclip(context);
}

// In the target's current colour or pattern.
PDIError FillClip(PDIContext& context) {
  PDIRnewpath(context);
  RETURN_IF_FAILED(PDIRrectds(context, context.clip.outline().Grown(1)));
  return PDIRfill(context);
}

// The whole number of pixels that comes within 0.2 % of a whole number of periods, the fewest that do.
std::optional<double> CellSide(double period) {
  constexpr double kTolerance = 0.002;
  constexpr int kMaxPeriods = 1024;
  for (int n = 1; n <= kMaxPeriods && n * period <= kMaxCellSide; ++n) {
    const double length = n * period;
    const double pixels = n == 1 ? std::trunc(length) : std::round(length);
    if (std::abs(length - pixels) <= kTolerance * length) return std::max(pixels, 1.0);
  }
  return std::nullopt;
}

// The page's colours at 8 bits, unless the target knows better.
ColorFormat CellFormat(PDIContext& context) {
  DLCellFormatQuery query{ColorFormat::kNone};
  if (!Failed(context.device.target->DLQuery(query)) && query.value != ColorFormat::kNone) return query.value;
  ColorFormatFields fields = FieldsOf(context.device.pageFormat);
  fields.bitsPerComponent = 8;
  fields.bitsPerPixel = fields.interleaved ? 32 : 8;
  return MakeColorFormat(fields);
}

PDIPointD Abs(PDIPointD p) { return {std::abs(p.x), std::abs(p.y)}; }
bool BelowOnePixel(PDIPointD distance) { return std::abs(distance.x) < 1 && std::abs(distance.y) < 1; }
bool IsOdd(double index) { return std::fmod(index, 2) != 0; }

// One fill. The current matrix maps brush space to the device.
class TileFill {
 public:
  TileFill(PDIContext& context, PDITileBrush& brush, RMInfo* colorContext)
      : context_(context),
        brush_(brush),
        colorContext_(colorContext),
        mode_(brush.tiling().mode),
        tile_(brush.tiling().tile.As<double>()),
        size_{tile_.x1 - tile_.x0, tile_.y1 - tile_.y0},
        toDevice_(PDIRcurrentmatrixd(context)),
        deviceSize_(Abs(toDevice_.MapDistance(size_))) {}

  PDIError Single() { return PDIBrushCallbackStatus(DrawTile(toDevice_, /*oddColumn=*/false, /*oddRow=*/false)); }
  PDIError Repeated(PDIPatternUse patternUse);

 private:
  struct Cell {
    PDIPointD pixels;
    PDIPointD tiles;
  };

  bool flipsX() const { return mode_ == PDITileMode::kFlipX || mode_ == PDITileMode::kFlipXY; }
  bool flipsY() const { return mode_ == PDITileMode::kFlipY || mode_ == PDITileMode::kFlipXY; }
  bool upright() const {
    return std::max(std::abs(toDevice_.a), std::abs(toDevice_.d)) <= kNoSlant ||
           std::max(std::abs(toDevice_.b), std::abs(toDevice_.c)) <= kNoSlant;
  }

  PDIError DrawTile(const PDIMatrixD& placement, bool oddColumn, bool oddRow);
  PDIError Flat();
  Ref<DLPatternCell> NewCell(const Cell& plan, ColorFormat format) const;
  PDIError RecordCell(const Cell& plan, PDIPointD corner, const Ref<RMData>& transform, Ref<DLPatternCell>& cell);
  PDIError DrawCellTiles(const Cell& plan, PDIPointD corner);
  // Out of line, since a tile may be filled with another tiled brush: each level of that recursion then holds on the
  // stack only what its own route needs.
  [[gnu::noinline]] PDIError ClipToTile();
  [[gnu::noinline]] PDIError TileByTile(const PDIBoxD& indices);
  [[gnu::noinline]] std::optional<Cell> PlanCell(double tilesSaved) const;
  [[gnu::noinline]] PDIError Pattern(const Cell& plan);

  PDIContext& context_;
  PDITileBrush& brush_;
  RMInfo* const colorContext_;
  const PDITileMode mode_;
  const PDIBoxD tile_;
  const PDIPointD size_;
  const PDIMatrixD toDevice_;
  const PDIPointD deviceSize_;  // Of an upright tile.
};

PDIError TileFill::Repeated(PDIPatternUse patternUse) {
  const std::optional<PDIMatrixD> toBrush = toDevice_.Inverse();
  if (!toBrush || PDIMatrixIsDegenerate(PDIRcurrentmatrix(context_))) return PDIError::kOk;
  const bool tiny =
      BelowOnePixel(deviceSize_) && (upright() || BelowOnePixel(toDevice_.MapDistance({-size_.x, size_.y})));
  if (tiny || mode_ == PDITileMode::kFlatTile || mode_ == PDITileMode::kFlatArea) return Flat();

  const PDIBoxD area = toBrush->MapBox(context_.clip.outline().As<double>());
  const PDIBoxD indices{std::floor((area.x0 - tile_.x0) / size_.x), std::floor((area.y0 - tile_.y0) / size_.y),
                        std::floor((area.x1 - tile_.x0) / size_.x), std::floor((area.y1 - tile_.y0) / size_.y)};
  const PDIPointD spread{indices.x1 - indices.x0, indices.y1 - indices.y0};
  if (patternUse == PDIPatternUse::kAllowed) {
    if (const std::optional<Cell> plan = PlanCell(spread.x * spread.y)) return Pattern(*plan);
  }
  const double tiles = (spread.x + 1) * (spread.y + 1);
  const double tileArea = std::abs(toDevice_.Determinant()) * size_.x * size_.y;
  const PDIBoxD clip = context_.clip.outline().As<double>();
  const double shown = (clip.x1 - clip.x0 + 1) * (clip.y1 - clip.y0 + 1) / tileArea;
  const bool visible = tileArea >= kMinDrawnTileArea && tiles <= kMaxIndicesPerShownTile * shown;
  return tiles <= kMaxTilesPerFill || visible ? TileByTile(indices) : Flat();
}

// `placement` maps the unmirrored tile to the device.
PDIError TileFill::DrawTile(const PDIMatrixD& placement, bool oddColumn, bool oddRow) {
  if (!context_.pool.work().Spend(cost::kTile)) return PDIError::kOutOfMemory;
  PDIMatrixD mirror;
  if (oddColumn && flipsX()) mirror = {-1, 0, 0, 1, tile_.x0 + tile_.x1, 0};
  if (oddRow && flipsY()) mirror = mirror.Then({1, 0, 0, -1, 0, tile_.y0 + tile_.y1});
  PDIRsetmatrix(context_, mirror.Then(placement).As<float>());
  if (Failed(PDIRmatrixstatus(context_))) return PDIError::kOk;

  const PDIPathGuard pathAndClip(context_);
  RETURN_IF_FAILED(ClipToTile());
  if (context_.clip.empty()) return PDIError::kOk;
  const PDIAlphaGuard alpha(context_);
  return PDIBrushCallbackStatus(brush_.DrawTile(context_, colorContext_), PDIError::kTransparencyDisabled);
}

// A single tile keeps the pixels that it touches, as a rectangle does; repeated ones share out the pixels between them.
PDIError TileFill::ClipToTile() {
  const PDIMatrix& matrix = PDIRcurrentmatrix(context_);
  const bool square = (matrix.b == 0 && matrix.c == 0) || (matrix.a == 0 && matrix.d == 0);
  if (mode_ == PDITileMode::kNone || !square) return PDIBrushClipTile(context_, brush_.tiling().tile);
  return ClipToCentres(context_, tile_);
}

// Within an opacity mask, the canvases of tiles drawn one by one do not knock out, unlike those of a single tile or of
// a pattern cell.
PDIError TileFill::TileByTile(const PDIBoxD& indices) {
  const ScopedValue<bool> tileByTile(context_.PDIMaskPaintFlag, false);
  for (int column = 0; column <= indices.x1 - indices.x0; ++column) {
    for (int row = 0; row <= indices.y1 - indices.y0; ++row) {
      const PDIPointD index{indices.x0 + column, indices.y0 + row};
      const PDIMatrixD placement = PDIMatrixD::Translation(index.x * size_.x, index.y * size_.y).Then(toDevice_);
      RETURN_IF_FAILED(DrawTile(placement, IsOdd(index.x), IsOdd(index.y)));
    }
  }
  return PDIError::kOk;
}

PDIError TileFill::Flat() {
  RMColorSpec color;
  RETURN_IF_FAILED(PDIBrushAverageColor(context_, brush_, colorContext_, color));
  if (mode_ == PDITileMode::kFlatTile) RETURN_IF_FAILED(PDIBrushClipTile(context_, brush_.tiling().tile));
  RETURN_IF_FAILED(PDIBrushCallbackStatus(brush_.SetFlatColor(context_, color), PDIError::kBrushOutOfMemory));
  return FillClip(context_);
}

// Nothing unless a cell takes fewer tiles than it saves.
std::optional<TileFill::Cell> TileFill::PlanCell(double tilesSaved) const {
  if (!upright() || deviceSize_.x * deviceSize_.y >= kMaxPatternTileArea || tilesSaved <= kMinTilesForPattern) {
    return std::nullopt;
  }
  const PDIPointD period = Abs(toDevice_.MapDistance({size_.x * (flipsX() ? 2 : 1), size_.y * (flipsY() ? 2 : 1)}));
  const std::optional<double> width = CellSide(period.x);
  const std::optional<double> height = CellSide(period.y);
  if (!width || !height) return std::nullopt;
  const PDIPointD tiles{std::ceil(*width / deviceSize_.x), std::ceil(*height / deviceSize_.y)};
  if (!(tiles.x * tiles.y < std::min(tilesSaved, kMaxTilesPerFill))) return std::nullopt;
  return Cell{{*width, *height}, tiles};
}

// With an empty list; null for lack of memory.
Ref<DLPatternCell> TileFill::NewCell(const Cell& plan, ColorFormat format) const {
  Ref<DLPatternCell> cell =
      MakeRef<DLPatternCell>(context_.pool, static_cast<int32_t>(plan.pixels.x), static_cast<int32_t>(plan.pixels.y));
  if (cell) cell->list = DLBuildCreate(context_, format, DLRecorder::kNoLimit, 0, cell->height);
  return cell && cell->list ? std::move(cell) : nullptr;
}

// `corner` is the device point that becomes the cell's origin.
PDIError TileFill::RecordCell(const Cell& plan, PDIPointD corner, const Ref<RMData>& transform,
                              Ref<DLPatternCell>& cell) {
  const ColorFormat format = CellFormat(context_);
  cell = NewCell(plan, format);
  if (!cell) return PDIError::kOutOfMemory;
  PDIOffscreen offscreen(context_);
  const ColorFormat targetFormat = PDIRcurrentTransparency(context_) ? ColorFormat::kNone : format;
  RETURN_IF_FAILED(offscreen.Begin(DLPatternCreate(context_, targetFormat, cell), cell->width, cell->height));
  if (transform) RETURN_IF_FAILED(PDIMapTargetStatus(context_.device.target->DLSetColorTransform(transform)));

  // A guard cannot report that the list had no room for the alpha that it put back.
  const uint64_t failures = context_.pool.failures();
  RETURN_IF_FAILED(DrawCellTiles(plan, corner));
  return PDIMemoryStatus(context_.pool.failures() == failures);
}

// Tiles that fill the cell, drawn on the target that records it.
PDIError TileFill::DrawCellTiles(const Cell& plan, PDIPointD corner) {
  const bool turned = std::abs(toDevice_.b) > kNoSlant;
  for (int across = 0; across < plan.tiles.x; ++across) {
    for (int down = 0; down < plan.tiles.y; ++down) {
      const PDIPointD shift = PDIPointD{across * deviceSize_.x, down * deviceSize_.y} - corner;
      RETURN_IF_FAILED(DrawTile(toDevice_.Then(PDIMatrixD::Translation(shift.x, shift.y)),
                                IsOdd(turned ? down : across), IsOdd(turned ? across : down)));
    }
  }
  return PDIError::kOk;
}

// The renderers turn the cell's list into pixels when they first need them, once for all bands.
PDIError TileFill::Pattern(const Cell& plan) {
  DLRenderer& target = *context_.device.target;
  Ref<RMData> transform;
  if (colorContext_) {
    if (Failed(colorContext_->Validate())) return PDIError::kDeviceFailure;
    transform = colorContext_->device();
    RETURN_IF_FAILED(PDIMapTargetStatus(target.DLSetColorTransform(transform)));
  }

  // The cell begins at the whole pixel where the pattern is placed, and its tiles lie where they lie on the page from
  // that pixel on, fractions of a pixel included.
  const PDIBoxD first = toDevice_.MapBox(tile_);
  const PDIPointD corner{std::round(first.x0), std::round(first.y0)};
  Ref<DLPatternCell> cell;
  RETURN_IF_FAILED(RecordCell(plan, corner, transform, cell));
  const auto origin = [](double at, int32_t deviceOrigin, double period) {
    return SaturateCast<int32_t>(std::fmod(at - deviceOrigin, period));
  };
  RETURN_IF_FAILED(
      PDIMapTargetStatus(target.DLSetPatternOrigin(origin(corner.x, context_.device.origin.x, plan.pixels.x),
                                                   origin(corner.y, context_.device.origin.y, plan.pixels.y))));
  RETURN_IF_FAILED(PDIMapTargetStatus(target.DLSetPattern(std::move(cell))));
  return FillClip(context_);
}

}  // namespace

PDIError PDITileFill(PDIContext& context, PDITileBrush& brush, RMInfo* colorContext, PDIPatternUse patternUse) {
  const PDITiling& tiling = brush.tiling();
  const PDIPoint size{tiling.tile.x1 - tiling.tile.x0, tiling.tile.y1 - tiling.tile.y0};
  PDIRconcat(context, tiling.matrix);
  if (!size.IsFinite() || size.x <= 0 || size.y <= 0 || Failed(PDIRmatrixstatus(context))) return PDIError::kOk;
  TileFill fill(context, brush, colorContext);
  return tiling.mode == PDITileMode::kNone ? fill.Single() : fill.Repeated(patternUse);
}

}  // namespace inkcount
