#include "xpsrip/freetype2/embolden.h"

#include <algorithm>
#include <cstdlib>
#include <span>

#include "xpsrip/freetype2/orientation.h"

namespace inkcount {
namespace {

constexpr FT_Pos kEmsPerStrength = 50;

// A corner sharper than this (16.16 cosine of half the turn) would shoot out as a spike, so it stays where it is.
constexpr FT_Fixed kSpikeCosine = 0x4000;

// How far `point` moves along the bisector of its two edges so that both move outwards by `distance`.
FT_Vector BisectorShift(FT_Vector before, FT_Vector point, FT_Vector after, FT_Pos distance, FT_Angle rotation) {
  const FT_Angle in = FT_Atan2(point.x - before.x, point.y - before.y);
  const FT_Angle out = FT_Atan2(after.x - point.x, after.y - point.y);
  const FT_Angle halfTurn = FT_Angle_Diff(in, out) / 2;
  const FT_Fixed cosine = FT_Cos(halfTurn);
  FT_Vector shift = {0, 0};
  if (std::abs(cosine) >= kSpikeCosine) {
    FT_Vector_From_Polar(&shift, FT_DivFix(distance, cosine), in + halfTurn - rotation);
  }
  return shift;
}

void EmboldenContour(std::span<FT_Vector> points, FT_Pos distance, FT_Angle rotation) {
  if (points.empty()) return;
  const auto awayFromOrigin = [distance](FT_Pos value) { return value < 0 ? value - distance : value + distance; };
  // Every move is worked out from the neighbours as they were before they moved.
  const FT_Vector first = points.front();
  FT_Vector before = points.back();
  for (size_t i = 0; i < points.size(); ++i) {
    const FT_Vector point = points[i];
    const FT_Vector after = i + 1 < points.size() ? points[i + 1] : first;
    const FT_Vector shift = BisectorShift(before, point, after, distance, rotation);
    points[i] = {awayFromOrigin(point.x) + shift.x, awayFromOrigin(point.y) + shift.y};
    before = point;
  }
}

void GrowMetrics(FT_GlyphSlot slot, FT_Vector growth) {
  if (slot->advance.x != 0) slot->advance.x += growth.x;
  if (slot->advance.y != 0) slot->advance.y += growth.y;
  FT_Glyph_Metrics& metrics = slot->metrics;
  metrics.width += growth.x;
  metrics.height += growth.y;
  metrics.horiBearingY += growth.y;
  metrics.horiAdvance += growth.x;
  metrics.vertBearingX -= growth.x / 2;
  metrics.vertBearingY += growth.y;
  metrics.vertAdvance += growth.y;
}

}  // namespace

FT_Error FT2XPSOutlineEmbolden(FT_Outline* outline, FT_Pos strength, FT_Face face) {
  if (!outline) return FT_Err_Invalid_Argument;
  const FT_Pos distance = strength / 2;
  if (distance == 0) return FT_Err_Ok;

  FT_Orientation orientation = FT_Outline_Get_Orientation(outline);
  if (orientation == FT_ORIENTATION_NONE) return outline->n_contours > 0 ? FT_Err_Invalid_Argument : FT_Err_Ok;
  if (FT2XPSFaceNeedsOrientationFix(face) && FT2XPSOutlineFixOrientation(*outline)) {
    orientation = FT_ORIENTATION_TRUETYPE;
  }

  const FT_Angle rotation = orientation == FT_ORIENTATION_TRUETYPE ? -FT_ANGLE_PI2 : FT_ANGLE_PI2;
  for (int i = 0; i < outline->n_contours; ++i) EmboldenContour(FT2XPSContourPoints(*outline, i), distance, rotation);
  return FT_Err_Ok;
}

void FT2XPSGlyphSlotEmbolden(FT_GlyphSlot slot) {
  const FT_Face face = slot->face;
  const FT_Pos strength = FT_MulFix(face->units_per_EM, face->size->metrics.y_scale) / kEmsPerStrength;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    // An outline that has no orientation cannot be thickened and is drawn as it is.
    FT2XPSOutlineEmbolden(&slot->outline, strength, face);
    GrowMetrics(slot, {2 * strength, 2 * strength});
  } else if (slot->format == FT_GLYPH_FORMAT_BITMAP) {
    const FT_Pos wholePixels = strength / kFT2XPSPixel * kFT2XPSPixel;
    const FT_Vector growth = {std::max(wholePixels, kFT2XPSPixel), wholePixels};
    if (FT_GlyphSlot_Own_Bitmap(slot) || FT_Bitmap_Embolden(slot->library, &slot->bitmap, growth.x, growth.y)) return;
    GrowMetrics(slot, growth);
    slot->bitmap_top += static_cast<FT_Int>(growth.y / kFT2XPSPixel);
  }
}

}  // namespace inkcount
