// The records that transfer bitmaps.
//
// Each pixel takes the source pixel under its centre, whatever stretching mode the file sets. The modes that AND or OR
// the pixels that fall together would make a reduced page darker or lighter than the one that is printed.
//
// A transfer is two matrices from the unit square: `part` into the source bitmap and `destination` onto the page.
#include "platform/gdi/player.h"

namespace inkcount::gdi {
namespace {

constexpr Box kUnitSquare = {0, 0, 1, 1};

Matrix Placed(Point origin, Point size) { return {size.x, 0, 0, size.y, origin.x, origin.y}; }

// Upright transfers end on whole pixels, so that the strips of a picture join without a seam.
Matrix Snapped(const Matrix& m) {
  if (!IsUpright(m)) return m;
  const Point origin = Point32{Snap(m.tx), Snap(m.ty)};
  return Placed(origin, Point32{Snap(m.tx + m.a), Snap(m.ty + m.d)} - origin);
}

// Hands write(y, left, colors) each row of the destination, as sample(x, y) gives it from a source of `size`.
template <typename Sample, typename Write>
void Resample(const Matrix& destination, const Matrix& part, Point32 size, const Rect& window, Budget& budget,
              Sample sample, Write write) {
  constexpr int64_t kPixelSteps = 3, kSampleSteps = 5;
  const std::optional<Matrix> toUnit = Snapped(destination).Inverse();
  const Rect area = Rect::Within(Snapped(destination).MapBox(kUnitSquare)).Intersect(window);
  List<Color> row(budget);
  if (!toUnit || area.empty() || !row.Resize(area.width())) return;
  const Matrix toSource = toUnit->Then(part);
  const bool upright = IsUpright(*toUnit) && IsUpright(part);
  const Point unitStep = toUnit->MapDistance({1, 0}), step = toSource.MapDistance({1, 0});

  std::optional<double> sampledRow;
  for (int32_t y = area.top; y < area.bottom && !budget.exhausted(); ++y) {
    const Point center = {area.left + 0.5, y + 0.5};
    const Point unitStart = toUnit->Map(center), start = toSource.Map(center);
    if (!upright || std::exchange(sampledRow, std::floor(start.y)) != std::floor(start.y)) {
      if (!budget.Spend(area.width() * (kPixelSteps + (upright ? 1 : 2) * kSampleSteps))) return;
      for (int32_t i = 0; i < area.width(); ++i) {
        const Point at = start + step * i;
        const bool inside = at.x >= 0 && at.x < size.x && at.y >= 0 && at.y < size.y &&
                            (upright || kUnitSquare.Contains(Box::Around(unitStart + unitStep * i)));
        row[i] = inside ? sample(static_cast<int32_t>(at.x), static_cast<int32_t>(at.y)) : kHole;
      }
    }
    write(y, area.left, row.span());
  }
}

Point32 SizeOf(const Dib& dib) { return {dib.width(), dib.height()}; }

template <typename Sample>
void Transfer(const Matrix& destination, const Matrix& part, Point32 size, const Paint& paint, Canvas target,
              Budget& budget, Sample sample) {
  if (paint.rop == Rop::kKeep) return;
  Resample(destination, part, size, target.window(), budget, sample,
           [&](int32_t y, int32_t left, std::span<const Color> row) { target.Combine(y, left, row, paint); });
}

void Transfer(const Matrix& destination, const Matrix& part, const Dib& dib, const Paint& paint, Canvas target,
              Budget& budget) {
  Transfer(destination, part, SizeOf(dib), paint, target, budget, [&](int32_t x, int32_t y) { return dib.At(x, y); });
}

// The source of a transfer between contexts is in the logical units of its own. Some writers leave the matrix zero.
Matrix SourcePart(Point origin, Point size, const Transform& transform) {
  const Matrix toPixels = transform.matrix();
  return toPixels.Inverse() ? Placed(origin, size).Then(toPixels) : Placed(origin, size);
}

// For an origin that is counted from the bottom row.
Matrix PartFromBottom(Point origin, Point size, const Dib& dib) {
  return Placed({origin.x, dib.height() - origin.y - size.y}, size);
}

}  // namespace

std::optional<Dib> Player::OpenDib(const DibPlace& place, ColorUsage usage, std::optional<uint32_t> rows) {
  std::optional<Dib> dib =
      Dib::Open(record_.ItemsAt<uint8_t>(place.infoOffset, place.infoSize).bytes(),
                record_.ItemsAt<uint8_t>(place.bitsOffset, place.bitsSize).bytes(), usage, palette(), budget_, rows);
  if (dib && !record_.bad()) return dib;
  record_.Reject();
  return std::nullopt;
}

Matrix Player::Destination(Point origin, Point size) const { return Placed(origin, size).Then(toBitmap_); }

void Player::PatternBlit(const Matrix& destination, Rop rop) {
  Path path(budget_);
  path.AddBox(kUnitSquare, destination);
  // The operations that give black and white are common as plain fills.
  const bool constant = rop == Rop::kBlackness || rop == Rop::kWhiteness;
  canvas().Fill(path, FillRule::kNonZero,
                constant ? Paint{rop == Rop::kBlackness ? kBlack : kWhite} : PaintOf(state_.brush, rop));
}

void Player::BitBlt(Blit blit, BlitSource source) { StretchBlt(blit, source, blit.size); }

void Player::StretchBlt(Blit blit, BlitSource source, Point32 sourceSize) {
  const Matrix destination = Destination(blit.origin, blit.size);
  const Rop rop = RopOfCode(blit.operation);
  if (!UsesSource(rop)) return PatternBlit(destination, rop);
  if (const std::optional<Dib> dib = OpenDib(source.place, source.usage)) {
    Transfer(destination, SourcePart(blit.sourceOrigin, sourceSize, source.transform), *dib, PaintOf(state_.brush, rop),
             canvas(), budget_);
  }
}

// One operation where the mask is set and another where it is clear. The mask goes pixel for pixel with the source.
void Player::MaskedBlit(const Matrix& destination, const Matrix& part, const BlitSource& source, const BlitMask& mask,
                        Rop set, Rop clear) {
  const bool masked = mask.place.infoSize > 0;
  const bool hasSource = UsesSource(set) || (masked && UsesSource(clear));
  const std::optional<Dib> dib = hasSource ? OpenDib(source.place, source.usage) : std::nullopt;
  const std::optional<Dib> stencil = masked ? OpenDib(mask.place, ColorUsage::kNone) : std::nullopt;
  if (record_.bad()) return;
  if (!stencil) {
    return dib ? Transfer(destination, part, *dib, PaintOf(state_.brush, set), canvas(), budget_)
               : PatternBlit(destination, set);
  }
  const int64_t shiftX = int64_t{mask.origin.x} - Snap(part.tx), shiftY = int64_t{mask.origin.y} - Snap(part.ty);
  for (const bool where : {true, false}) {
    const Paint paint = PaintOf(state_.brush, where ? set : clear);
    budget_.Spend(10 * Rect::Within(destination.MapBox(kUnitSquare)).Intersect(canvas().window()).area());
    Transfer(destination, part, dib ? SizeOf(*dib) : Point32{kFar, kFar}, paint, canvas(), budget_,
             [&](int32_t x, int32_t y) {
               const Color bit =
                   stencil->At(FloorMod(x + shiftX, stencil->width()), FloorMod(y + shiftY, stencil->height()));
               return (bit == kWhite) != where ? kHole : dib ? dib->At(x, y) : kBlack;
             });
  }
}

void Player::MaskBlt(Blit blit, BlitSource source, BlitMask mask) {
  MaskedBlit(Destination(blit.origin, blit.size), SourcePart(blit.sourceOrigin, blit.size, source.transform), source,
             mask, RopOfCode(blit.operation), RopOfCode(blit.operation >> 8));
}

void Player::PlgBlt(RecordBounds, std::array<Point32, 3> corners, Point32 sourceOrigin, Point32 sourceSize,
                    BlitSource source, BlitMask mask) {
  MaskedBlit(Spanning(corners[0], corners[1], corners[2]).Then(toBitmap_),
             SourcePart(sourceOrigin, sourceSize, source.transform), source, mask, Rop::kSourceCopy, Rop::kKeep);
}

// In place of an operation the record has the colour that is left out.
void Player::TransparentBlt(Blit blit, BlitSource source, Point32 sourceSize) {
  const std::optional<Dib> dib = OpenDib(source.place, source.usage);
  if (!dib) return;
  const Color key = Resolve(ColorRef{blit.operation});
  Transfer(Destination(blit.origin, blit.size), SourcePart(blit.sourceOrigin, sourceSize, source.transform),
           SizeOf(*dib), {.rop = Rop::kSourceCopy}, canvas(), budget_, [&](int32_t x, int32_t y) {
             const Color color = dib->At(x, y);
             return color == key ? kHole : color;
           });
}

// In place of an operation the record has an opacity for the whole, and a flag for the pixels' own.
void Player::AlphaBlend(Blit blit, BlitSource source, Point32 sourceSize) {
  std::optional<Dib> dib = OpenDib(source.place, source.usage);
  if (!dib) return;
  const uint32_t opacity = blit.operation >> 16 & 0xFF;
  if (blit.operation >> 24 & 1) dib->UseAlpha();
  Canvas target = canvas();
  Resample(
      Destination(blit.origin, blit.size), SourcePart(blit.sourceOrigin, sourceSize, source.transform), SizeOf(*dib),
      target.window(), budget_, [&](int32_t x, int32_t y) { return Fade(dib->At(x, y), opacity); },
      [&](int32_t y, int32_t left, std::span<const Color> row) { target.Blend(y, left, row); });
}

void Player::StretchDibits(DibBlit blit, uint32_t operation, Point32 size) {
  const Matrix destination = Destination(blit.origin, size);
  const Rop rop = RopOfCode(operation);
  if (!UsesSource(rop)) return PatternBlit(destination, rop);
  const std::optional<Dib> dib = OpenDib(blit.place, blit.usage);
  if (!dib) return;
  const Matrix part = dib->bottomUp() ? PartFromBottom(blit.sourceOrigin, blit.sourceSize, *dib)
                                      : Placed(blit.sourceOrigin, blit.sourceSize);
  Transfer(destination, part, *dib, PaintOf(state_.brush, rop), canvas(), budget_);
}

// Only the corner is logical: each pixel of the source is one of the reference device. The record may hold just a strip
// of the bitmap.
void Player::SetDibitsToDevice(DibBlit blit, uint32_t firstRow, uint32_t rows) {
  const std::optional<Dib> dib = OpenDib(blit.place, blit.usage, rows);
  if (!dib) return;
  const Mapping& mapping = state_.mapping;
  Transfer(Placed(mapping.LogicalToReference().Map(blit.origin), blit.sourceSize).Then(mapping.referenceToBitmap()),
           PartFromBottom(Point{0, -double(firstRow)} + blit.sourceOrigin, blit.sourceSize, *dib), *dib,
           {.rop = Rop::kSourceCopy}, canvas(), budget_);
}

}  // namespace inkcount::gdi
