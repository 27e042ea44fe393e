/*
 * Models a band renderer one pixel at a time, slowly and without short cuts in memory layout. The
 * constructor unpacks the band's planes into rows of pixel values, and all drawing changes those
 * rows. The setters only record paint, stencil, screens, clips and tag, which hold for later calls
 * until replaced. A fill or an image first asks Drops whether it has any effect, then hands
 * ForEachPixel a function that says for each pixel whether it is painted or covered and what its
 * source is. ForEachPixel combines paint, source and old pixel under the code from InternalCode.
 */
#include "tests/dl/band/band_model.h"

#include <algorithm>
#include <cmath>

namespace inkcount {
namespace {

// Rounds down below zero too, where integer division would round towards it: Floor(-1, 8) is -1
// and Wrap(-1, 8) is 7. Tiles therefore repeat evenly to the left of and above their origin.
int Floor(int value, int divisor) { return static_cast<int>(std::floor(static_cast<double>(value) / divisor)); }
int Wrap(int value, int period) { return value - Floor(value, period) * period; }

// Each result bit is the bit of the code numbered 4p + 2s + d. So 0xF0 copies the paint, 0xCC the
// source, and 0xAA leaves the destination as it was.
uint32_t ApplyCode(int code, uint32_t p, uint32_t s, uint32_t d, int bits) {
  uint32_t result = 0;
  for (int i = 0; i < bits; ++i) result |= (code >> ((p >> i & 1) * 4 + (s >> i & 1) * 2 + (d >> i & 1)) & 1u) << i;
  return result;
}

// Compares the code's results for source 1 with those for source 0. For 0xCC they differ, for 0xF0
// they do not.
bool UsesSource(int code) { return ((code >> 2) ^ code) & 0x33; }

// Steps through the mask with an error term, at most one mask column per pixel. Three mask columns
// over 5 pixels give 0, 0, 1, 1, 2.
int MaskColumn(int column, int maskWidth, int width) {
  int error = width - maskWidth / 2;
  int at = 0;
  for (int i = 0; i < column; ++i) {
    if ((error -= maskWidth) < 0) error += width, ++at;
  }
  return at;
}

// Starts from a different error than MaskColumn and steps before the first row too, hence the -1.
// Three mask rows over 5 pixels give 0, 0, 1, 2, 2, so the two functions cannot replace each
// other.
int MaskRow(int row, int maskHeight, int height) {
  int error = maskHeight / 2;
  int at = -1;
  for (int i = 0; i <= row; ++i) {
    if ((error -= maskHeight) < 0) error += height, ++at;
  }
  return at;
}

}  // namespace

BandModel::BandModel(DLContext& context, const DLPixmap& band)
    : DLRenderer(context, DLRendererKind::kNull, band.colorFormat),
      band_(band),
      bits_(BitsPerPixel(band.colorFormat)),
      additive_(IsAdditive(band.colorFormat)) {
  for (int i = 0; i < band.planeCount; ++i) pixels_.push_back(ReadPlane(band, i));
}

// Black is the fourth component only in a four-component band; in a band of one component it is
// the first. Planes not named here also count as 0.
int BandModel::Colorant(DLPlaneId id) const {
  if (id == DLPlaneId::kGreen || id == DLPlaneId::kMagenta) return 1;
  if (id == DLPlaneId::kBlue || id == DLPlaneId::kYellow) return 2;
  return id == DLPlaneId::kBlack && ComponentCount(colorFormat()) == 4 ? 3 : 0;
}

const ModelScreen* BandModel::ScreenOf(DLPlaneId id) const {
  if (screens_.empty()) return nullptr;
  // Screens repeat over the colorants, so a single one serves them all.
  const auto& screen = screens_[Colorant(id) % screens_.size()];
  return screen ? &*screen : nullptr;
}

// In a three-component band one gray plane, or a black one if the band is subtractive, stands in
// for every colour. The first plane that fits wins.
const DLPixmapPlane* BandModel::Serving(const DLPixmap& from, DLPlaneId id) const {
  for (const DLPixmapPlane& plane : from.planes()) {
    const bool common =
        ComponentCount(colorFormat()) == 3 && plane.id == (additive_ ? DLPlaneId::kGray : DLPlaneId::kBlack);
    if (plane.id == id || common) return &plane;
  }
  return nullptr;
}

// Without a screen the top bits are kept: 200 becomes 12 at 4 bits. With one, adding scaled >> 8
// lets 255 reach the highest level at every threshold from 1 up: at 2 bits 765 + 2 + 1 = 768,
// which is level 3.
uint32_t BandModel::Level(DLPlaneId id, uint32_t value, int x, int y) const {
  const ModelScreen* screen = ScreenOf(id);
  if (!screen) return value >> (8 - bits_);
  const int column = Wrap(x + Floor(y, screen->height) * screen->rowShift, screen->width);
  const uint32_t scaled = value * AllOnes(bits_);
  return (screen->thresholds[Wrap(y, screen->height) * screen->width + column] + scaled + (scaled >> 8)) >> 8;
}

uint32_t BandModel::CellPixel(const Placed& placed, const DLPixmapPlane& plane, int x, int y) const {
  const DLPatternCell& cell = *placed.cell;
  // Each row of cells lies cell.phase pixels further right than the row above it.
  const int column = Wrap(x - placed.x - cell.phase * Floor(y - placed.y, cell.height), cell.width);
  return GetPixel(plane, PlaneBits(*cell.pixmap, plane), column, Wrap(y - placed.y, cell.height));
}

uint32_t BandModel::Paint(DLPlaneId id, int x, int y) const {
  if (tags()) return tag_;
  if (pattern_.cell) {
    const DLPixmapPlane* plane = Serving(*pattern_.cell->pixmap, id);
    if (!plane) return bits_ == 32 ? 0x3FFFFFFF : Marking(false);
    const uint32_t value = CellPixel(pattern_, *plane, x, y);
    if (bits_ == 32) return plane->id == DLPlaneId::kGray ? value * 0x10101 : value;
    return Level(id, value, x, y);
  }
  const auto component = [&](int i) {
    // Gradients are in 1/65536 of a level per pixel: from 100 with a dx of 32768, three pixels to
    // the right give 101.5, rounded to 102.
    const double value =
        shading_.color[i] + ((x - shading_.x) * shading_.dx[i] + (y - shading_.y) * shading_.dy[i]) / 65536.0;
    return static_cast<uint32_t>(std::lround(std::clamp(value, 0.0, 255.0)));
  };
  if (bits_ < 32) return Level(id, component(Colorant(id)), x, y);
  const bool flat =
      !(shading_.dx[0] | shading_.dx[1] | shading_.dx[2] | shading_.dy[0] | shading_.dy[1] | shading_.dy[2]);
  // A flat colour repeats its first component in the top byte, so (10, 20, 30) packs to
  // 0x0A0A141E; a gradient leaves that byte zero.
  return (flat ? component(0) << 24 : 0) | component(0) << 16 | component(1) << 8 | component(2);
}

bool BandModel::PaintIsUniform(DLPlaneId id, bool ones) const {
  const auto isWanted = [&](uint32_t value) { return value == (ones ? 255 : 0); };
  if (pattern_.cell) {
    const DLPixmap& cell = *pattern_.cell->pixmap;
    if (const DLPixmapPlane* plane = Serving(cell, id)) {
      const PixelRows rows = ReadPlane(cell, plane - cell.plane.data());
      // Tests the cell's samples, not the screened result, which changes with position. A cell
      // plane without a screen is never called uniform.
      return ScreenOf(id) && std::all_of(rows.begin(), rows.end(), [&](const auto& row) {
               return std::all_of(row.begin(), row.end(), isWanted);
             });
    }
  } else {
    for (int i = Colorant(id); i < Colorant(id) + (bits_ == 32 ? 3 : 1); ++i) {
      if (shading_.dx[i] != 0 || shading_.dy[i] != 0) return false;
    }
    if (ScreenOf(id)) return isWanted(shading_.color[Colorant(id)]);
  }
  // Nothing that gets here depends on position, so one pixel speaks for all.
  return Paint(id, 0, 0) == (ones ? AllOnes(bits_) : 0);
}

std::optional<bool> BandModel::UniformPaint() const {
  for (bool ones : {false, true}) {
    const auto agrees = [&](const DLPixmapPlane& each) {
      return each.id == DLPlaneId::kMask || PaintIsUniform(each.id, ones);
    };
    // All planes except the mask have to agree: full cyan with no other ink is ones in one plane
    // and zeros in the rest, hence no uniform paint.
    if (!tags() && std::all_of(band_.planes().begin(), band_.planes().end(), agrees)) return ones;
  }
  return std::nullopt;
}

int BandModel::InternalCode() const {
  if (tags()) return rop() == 0xAA ? 0xAA : 0xF0;
  // A subtractive band stores the complement, so operands and result are all inverted: 0x88,
  // source AND destination, becomes 0xEE, source OR destination.
  return additive_ ? rop() : ApplyCode(rop(), 0x0F, 0x33, 0x55, 8) ^ 0xFF;
}

int BandModel::FoldedCode() const {
  const std::optional<bool> ones = UniformPaint();
  // Puts a constant paint into the code, which then depends on source and destination alone. 0xA0
  // with paint of all ones folds to 0xAA, which changes nothing.
  return ApplyCode(InternalCode(), !ones ? 0xF0 : *ones ? 0xFF : 0, 0xCC, 0xAA, 8);
}

bool BandModel::Drops(bool mask) const {
  // Unmarked paint is dropped in the lowest paint mode for masks, and in the lowest two for other
  // objects. Code 0xFF is exempt because it sets every bit whatever the paint.
  return FoldedCode() == 0xAA ||
         (static_cast<int>(paintMode()) <= (mask ? 0 : 1) && !stencil_.cell && !ColorMarks() && InternalCode() != 0xFF);
}

bool BandModel::ColorMarks() const {
  const auto marks = [&](uint8_t value) { return value != (additive_ ? 255 : 0); };
  return tags() || shaded_ || std::any_of(&shading_.color[0], &shading_.color[ComponentCount(colorFormat())], marks);
}

bool BandModel::ClipMasked() const {
  return std::any_of(clips_.begin(), clips_.end(), [](const Clip& clip) { return !clip.mask.empty(); });
}

bool BandModel::ClipBit(int x, int y) const {
  return std::all_of(clips_.begin(), clips_.end(), [&](const Clip& clip) {
    // Mask rows begin at a multiple of 32: for a box from x = 40, column 0 is x = 32. The pixel
    // must lie within every clip box, which ForEachPixel sees to beforehand.
    return clip.mask.empty() || clip.mask[y - clip.box.y0][x - (clip.box.x0 & ~31)];
  });
}

bool BandModel::StencilBit(int x, int y) const {
  // The stencil cell is read only when this bit of the fill mode is clear, so a stencil must be
  // set by then.
  return (fillMode() & 2) || CellPixel(stencil_, *stencil_.cell->pixmap->FindPlane(DLPlaneId::kMask), x, y);
}

bool BandModel::Gate(int x, int y, bool maskBit) const {
  return ClipBit(x, y) && (fillMode() & 1 ? StencilBit(x, y) || !maskBit : StencilBit(x, y) && maskBit);
}

void BandModel::ForEachPixel(PixelBox box, bool covers, const std::function<Mark(int, int)>& mark) {
  // Boxes include their last row and column, as the loops below do. Clip boxes are applied here,
  // clip masks later in Gate or ClipBit.
  box = box.Intersect(band_.box());
  for (const Clip& clip : clips_) box = box.Intersect(clip.box);
  const int code = InternalCode();
  for (int y = box.y0; y <= box.y1; ++y) {
    for (int x = box.x0; x <= box.x1; ++x) {
      const Mark here = mark(x, y);
      for (int i = 0; i < band_.planeCount; ++i) {
        const DLPlaneId id = band_.plane[i].id;
        uint32_t& pixel = pixels_[i][y - band_.y][x - band_.x];
        if (id != DLPlaneId::kMask) {
          // The old pixel is an operand as well as the target, so a plane must be visited just
          // once per pixel.
          if (here.painted) pixel = ApplyCode(code, Paint(id, x, y), here.source(id), pixel, bits_);
        } else if (!covers) {
          pixel = 0;
        } else if (here.covered && ClipBit(x, y) && StencilBit(x, y)) {
          // Coverage goes by shape, not by whether colour was painted, and is only ever added
          // here; an erase is what clears it.
          pixel = 1;
        }
      }
    }
  }
}

void BandModel::SetScreens(std::vector<std::optional<ModelScreen>> screens) {
  // Bands of 8 bits and more, and tag bands, keep their state untouched. Otherwise new screens
  // also discard the pattern, and the stencil too unless the colour was set with DLSetColorKeep.
  if (bits_ >= 8 || tags()) return;
  screens_ = std::move(screens);
  pattern_ = {};
  if (!keepsStencil_) stencil_ = {};
}

DLStatus BandModel::DLSetShading(const DLShading& shading) {
  shading_ = shading;
  shaded_ = true;
  keepsStencil_ = false;
  pattern_ = stencil_ = {};
  return DLStatus::kOk;
}

DLStatus BandModel::DLSetColorKeep(const DLColor& color) {
  shading_ = {.color = color};
  shaded_ = false;
  keepsStencil_ = true;
  pattern_ = {};
  return DLStatus::kOk;
}

// DLSetColorKeep raises the flag that protects the stencil, so the flag has to be cleared after
// that call, not before.
DLStatus BandModel::DLSetColor(const DLColor& color) {
  const DLStatus status = DLSetColorKeep(color);
  keepsStencil_ = false;
  stencil_ = {};
  return status;
}

DLStatus BandModel::DLSetPattern(Ref<DLPatternCell> cell) {
  if (tags()) return DLStatus::kOk;
  // Takes the origin as it is now; a later DLSetPatternOrigin moves only patterns set after it.
  pattern_ = {cell, origin_.x, origin_.y};
  stencil_ = cell->pixmap->FindPlane(DLPlaneId::kMask) ? pattern_ : Placed{};
  return DLStatus::kOk;
}

DLStatus BandModel::DLSetPatternOrigin(int32_t x, int32_t y) {
  origin_ = {nullptr, x, y};
  return DLStatus::kOk;
}

DLStatus BandModel::DLSetObjectTag(DLObjectKind kind, uint8_t) {
  constexpr uint32_t kTags[] = {0, 2, 3, 1, 3, 3, 1, 0};
  tag_ = kTags[static_cast<int>(kind)];
  return DLStatus::kOk;
}

DLStatus BandModel::DLPushClip(Ref<DLClip> clip) {
  // Copies the mask into rows at once. Empty rows mean that the box alone clips.
  clips_.push_back({clip->box(), clip->hasMask() ? ReadPlane(clip->maskPixmap()) : PixelRows{}});
  return DLStatus::kOk;
}

DLStatus BandModel::DLPopClip() {
  if (!clips_.empty()) clips_.pop_back();
  return DLStatus::kOk;
}

DLStatus BandModel::DLFillRect(const PixelBox& box) {
  if (Drops(false)) return DLStatus::kOk;
  ForEachPixel(box, true, [&](int x, int y) {
    return Mark{Gate(x, y, true), true, [&](DLPlaneId) { return Marking(true); }};
  });
  return DLStatus::kOk;
}

DLStatus BandModel::DLFillSpan(int32_t y, int32_t x0, int32_t x1) { return DLFillRect({x0, y, x1, y}); }

DLStatus BandModel::DLFillTrapezoid(const DLTrapezoid& trapezoid) {
  int left = trapezoid.xl;
  int right = trapezoid.xr;
  for (int y = trapezoid.y; y < trapezoid.y + trapezoid.rows; ++y) {
    const auto step = [&](const uint8_t* steps) {
      // Step bits are packed from the lowest bit up and aligned to absolute y: for a trapezoid
      // from y = 13 the first row uses bit 5 of the first byte.
      return steps ? steps[(y >> 3) - (trapezoid.y >> 3)] >> (y & 7) & 1 : 0;
    };
    RETURN_IF_FAILED(DLFillSpan(y, left, right));
    left += trapezoid.dxl + step(trapezoid.leftSteps);
    right += trapezoid.dxr + step(trapezoid.rightSteps);
  }
  return DLStatus::kOk;
}

DLStatus BandModel::DLFillMask(Ref<DLMask> mask, int32_t left, int32_t top) {
  if (Drops(true)) return DLStatus::kOk;
  // When neither the fill mode nor the code looks at the mask's bits, its shape does not matter
  // and the whole box is filled, subject to DLFillRect's own Drops test.
  if ((fillMode() & 3) == 3 && !UsesSource(FoldedCode())) return DLFillRect(mask->BoxAt(left, top));
  const DLPixmapPlane plane{.rowBytes = mask->rowBytes, .data = reinterpret_cast<uint8_t*>(mask->data)};
  ForEachPixel(mask->BoxAt(left, top), true, [&](int x, int y) {
    const bool bit = GetPixel(plane, 1, x - left, y - top);
    return Mark{Gate(x, y, bit), bit, [this, bit](DLPlaneId) { return Marking(bit); }};
  });
  return DLStatus::kOk;
}

uint32_t BandModel::Sample(const DLImage& image, const DLPixmapPlane& plane, DLPlaneId id, int x, int y) const {
  const DLPixmap& map = image.pixmap;
  const bool sideways = image.quarterTurns % 2 == 1;
  const int across = (x - map.x) * (sideways ? plane.height : plane.width) / map.width;
  const int down = (y - map.y) * (sideways ? plane.width : plane.height) / map.height;
  // Indexed by quarter turns, 0 to 3. With one turn the page's top left pixel reads the last
  // column of the first row, and moving down the page walks back along that row.
  const int columns[] = {across, plane.width - 1 - down, plane.width - 1 - across, down};
  const int rows[] = {down, across, plane.height - 1 - down, plane.height - 1 - across};
  const int sampleBits = BitsPerPixel(map.colorFormat);
  if (sampleBits == 24) {
    const uint8_t* rgb = plane.row(rows[image.quarterTurns]) + columns[image.quarterTurns] * 3;
    return uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
  }
  const uint32_t value = GetPixel(plane, sampleBits, columns[image.quarterTurns], rows[image.quarterTurns]);
  if (sampleBits == 1) return value * AllOnes(bits_);
  if (sampleBits != 8) return value;
  // Screening uses the page position, not the sample's, so the screen does not turn or scale with
  // the image.
  return bits_ == 32 ? value * 0x10101 : Level(id, value, x, y);
}

DLStatus BandModel::DLDrawImage(Ref<DLImage> image) {
  const DLPixmap& map = image->pixmap;
  if (Drops(false) || map.planeCount == 0) return DLStatus::kOk;
  const DLPixmapPlane* mask = map.FindPlane(DLPlaneId::kMask);
  const bool gated = ClipMasked() || (fillMode() & 3) != 3;
  const bool modeOne = !gated && paintMode() == DLPaintMode::kOpaqueSource;
  ForEachPixel(map.box(), true, [&](int x, int y) {
    const bool covered = !mask || GetPixel(*mask, 1, MaskColumn(x - map.x, mask->width, map.width),
                                           MaskRow(y - map.y, mask->height, map.height));
    // Only the painting sees the inverted bit; the mask plane still receives the true coverage.
    const bool bit = mask && modeOne && !ColorMarks() ? !covered : covered;
    const bool painted = gated ? Gate(x, y, bit) : bit || (modeOne && ColorMarks());
    // Position and bit are copied because ForEachPixel calls the source function after this lambda
    // has returned.
    return Mark{painted, covered, [&, x, y, bit](DLPlaneId id) {
                  if (const DLPixmapPlane* plane = Serving(map, id)) return Sample(*image, *plane, id, x, y);
                  return Marking(mask && map.planeCount == 1 ? bit : !bit);
                }};
  });
  return DLStatus::kOk;
}

DLStatus BandModel::DLErase() {
  if (FoldedCode() == 0xAA) return DLStatus::kOk;
  // A constant paint fills whole planes directly, past the clips, and clears the mask plane. Tag
  // bands never come this way, since UniformPaint gives them no value.
  if (const std::optional<bool> ones = UniformPaint()) {
    for (int i = 0; i < band_.planeCount; ++i) {
      const uint32_t value = *ones && band_.plane[i].id != DLPlaneId::kMask ? AllOnes(bits_) : 0;
      for (auto& row : pixels_[i]) std::fill(row.begin(), row.end(), value);
    }
    return DLStatus::kOk;
  }
  // On a tag band the erase writes tag 0; the current tag is put back afterwards for the objects
  // that follow.
  const uint32_t tag = std::exchange(tag_, 0);
  ForEachPixel(band_.box(), false, [&](int, int) {
    return Mark{true, true, [&](DLPlaneId) { return Marking(true); }};
  });
  tag_ = tag;
  return DLStatus::kOk;
}

}  // namespace inkcount
