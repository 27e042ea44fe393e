// Constant colours are converted once, when they are set; shadings row by row.
#include "xpsrip/dl/group/color_source.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "xpsrip/dl/pixel_row.h"

namespace inkcount {
namespace {

// One 16.16 value a component. Bright 16-bit samples, and pixels far from the shading's origin, need the 64 bits.
using ShadeValues = std::array<int64_t, DLShading::kMaxComponents>;

ShadeValues ShadeAt(const DLShading& shading, ColorFormat format, int32_t x, int32_t y) {
  // A distance can come near 2^32 and a step 2^31, whose product would not fit. Limited to 2^30,
  // each of the two products stays within 2^61.
  constexpr int64_t kFar = 1 << 30;  // Keeps the sums in range; any slope has saturated long before.
  const auto travel = [&](int64_t distance, int32_t step) { return std::clamp(distance, -kFar, kFar) * step; };
  ShadeValues values{};
  for (int c = 0; c < ComponentCount(format); ++c) {
    uint16_t sample = shading.color[c];
    // A 16-bit component takes two bytes of the colour, so component c starts at byte 2 * c; the
    // copy makes no demand on alignment.
    if (BytesPerComponent(format) == 2) std::memcpy(&sample, &shading.color[2 * c], sizeof sample);
    // A sample of 100 with a slope of 0x8000, three pixels right of the origin, gives 101.5 in
    // 16.16.
    values[c] = (int64_t{sample} << kDLRampFractionBits) + travel(int64_t{x} - shading.x, shading.dx[c]) +
                travel(int64_t{y} - shading.y, shading.dy[c]);
  }
  return values;
}

}  // namespace

DLXColorSource::DLXColorSource(DLContext& context, Ref<DLColorSpace> blendSpace, uint8_t* row)
    : context_(context),
      conversion_{nullptr, blendSpace, nullptr},
      pixelBytes_(blendSpace ? blendSpace->bytesPerPixel() : 0),
      row_(row) {}

// The origin stays as it is, so it also holds for the next pattern.
void DLXColorSource::DropPattern() {
  paint_.tileGivesColor = false;
  paint_.tile = nullptr;
  paint_.cell = nullptr;
}

DLStatus DLXColorSource::SetColor(const DLColor& color) {
  DropPattern();
  return SetColorKeep(color);
}

DLStatus DLXColorSource::SetColorKeep(const DLColor& color) {
  if (!conversion_.blendSpace) return DLStatus::kOk;
  // The tile itself stays, so PatternAlphaRow still finds its alpha; only its colour stops being
  // used.
  paint_.shaded = paint_.tileGivesColor = false;
  paint_.givenSpace = conversion_.sourceSpace();
  paint_.given.color = paint_.color = color;
  // The row still holds the old colour. Without this, ConstantRow would go on handing it out.
  constantCount_ = 0;
  return conversion_.needed() ? conversion_.Convert(color.data(), paint_.color.data(), 1) : DLStatus::kOk;
}

DLStatus DLXColorSource::SetShading(const DLShading& shading) {
  DropPattern();
  if (!conversion_.blendSpace) return DLStatus::kOk;
  // ShadeAt fills an array of kMaxComponents values, so a space with more must be turned away
  // here.
  if (conversion_.sourceSpace()->componentCount() > DLShading::kMaxComponents) return DLStatus::kBadArgument;
  paint_.shaded = true;
  paint_.givenSpace = conversion_.sourceSpace();
  paint_.given = shading;
  return DLStatus::kOk;
}

DLStatus DLXColorSource::SetPattern(Ref<DLPatternCell> cell) {
  DropPattern();
  paint_.shaded = false;
  if (!cell) return DLStatus::kBadArgument;
  RETURN_IF_FAILED(DLXTile::Obtain(context_, *cell, conversion_, paint_.tile));
  // ContinueFrom needs the cell to obtain a tile for another blend space.
  paint_.cell = std::move(cell);
  // With a tile that has no colour of its own, Row goes on using the constant colour and the tile
  // only limits the alpha.
  paint_.tileGivesColor = paint_.tile->hasColor();
  return DLStatus::kOk;
}

void DLXColorSource::SetPatternOrigin(int32_t x, int32_t y) {
  paint_.originX = x;
  paint_.originY = y;
}

DLStatus DLXColorSource::ContinueFrom(const DLXColorSource& other) {
  if (!conversion_.blendSpace) return DLStatus::kOk;
  const Paint& paint = other.paint_;
  const Ref<DLColorSpace>& current = other.conversion_.sourceSpace();
  conversion_.transform = other.conversion_.transform;
  conversion_.source = current;
  constantCount_ = 0;
  // With equal pixel layouts the converted colour and the tile serve as they are. Otherwise
  // everything is set again below from what was originally given.
  if (DLXSamePixels(conversion_.blendSpace.get(), other.conversion_.blendSpace.get())) {
    paint_ = paint;
    return DLStatus::kOk;
  }

  SetPatternOrigin(paint.originX, paint.originY);
  DropPattern();
  if (paint.cell) RETURN_IF_FAILED(SetPattern(paint.cell));
  if (!paint.givenSpace || paint.tileGivesColor) return DLStatus::kOk;
  // The colour was given in the space current at that time, which may have changed since. That
  // space is put in force for the conversion only, and the current one returns even if the
  // conversion fails.
  conversion_.source = paint.givenSpace;
  // SetColorKeep, not SetColor, because the tile obtained above may still have to limit the alpha.
  const DLStatus status = paint.shaded ? SetShading(paint.given) : SetColorKeep(paint.given.color);
  conversion_.source = current;
  return status;
}

const uint8_t* DLXColorSource::GrowConstantRow(int count) {
  if (pixelBytes_ == 0) return row_;
  if (constantCount_ == 0) {
    std::memcpy(row_, paint_.color.data(), pixelBytes_);
    constantCount_ = 1;
  }
  // Pixels already in place are built upon: with 3-byte pixels, growing from 10 to 50 passes 30
  // and 150 bytes.
  DLRepeatBytes(row_, constantCount_ * pixelBytes_, count * pixelBytes_);
  constantCount_ = count;
  return row_;
}

const uint8_t* DLXColorSource::BackgroundRow(int count) {
  // The background overwrites the shared row, so the next ConstantRow has to start afresh.
  constantCount_ = 0;
  std::memcpy(row_, background_.data(), pixelBytes_);
  DLRepeatBytes(row_, pixelBytes_, count * pixelBytes_);
  return row_;
}

DLStatus DLXColorSource::Row(const DLXSpan& span, const uint8_t*& row) {
  if (!paint_.shaded && !paint_.tileGivesColor) {
    row = ConstantRow(span.count);
    return DLStatus::kOk;
  }
  row = row_;
  constantCount_ = 0;
  if (paint_.shaded) return ShadeRow(span);
  // The subtraction is done in 64 bits because a far pixel and an origin of opposite sign can pass
  // 32.
  paint_.tile->ReadColor(int64_t{span.x} - paint_.originX, int64_t{span.y} - paint_.originY, span.count, row_);
  return DLStatus::kOk;
}

DLStatus DLXColorSource::ShadeRow(const DLXSpan& span) {
  // The shading's own space counts here, not conversion_.source, which SetColorSpace may have
  // replaced since.
  const DLColorSpace& given = *paint_.givenSpace;
  return DLColorConvertRamp(context_.pool, {given, *conversion_.blendSpace, conversion_.transform.get()},
                            ShadeAt(paint_.given, given.colorFormat, span.x, span.y), paint_.given.dx, span.count,
                            row_);
}

const uint8_t* DLXColorSource::PatternAlphaRow(const DLXSpan& span, uint8_t* out) const {
  if (!paint_.tile || !paint_.tile->hasAlpha()) return nullptr;
  // Writing to the caller's buffer leaves the colours in row_ intact. The offsets match those in
  // Row, so alpha and colour stay aligned.
  paint_.tile->ReadAlpha(int64_t{span.x} - paint_.originX, int64_t{span.y} - paint_.originY, span.count, out);
  return out;
}

}  // namespace inkcount
