// The choice of a record's handler, and the records that only set state.
#include "platform/gdi/player.h"

#include <bit>
#include <tuple>

namespace inkcount::gdi {

// `toBitmap_` is derived from the mapping in `state_` and has to be recomputed whenever that
// changes, which `Remap` does. The meta region starts as the whole bitmap and the clip as
// everything, so at first nothing but the bitmap's edge limits drawing.
Player::Player(const EmfHeader& header, const EmfRect& target, Bitmap& bitmap)
    : bitmap_(bitmap), state_{.mapping = {header, target}, .font = SystemFont()} {
  toBitmap_ = state_.mapping.LogicalToBitmap();
  state_.metaRegion = std::make_shared<Region>(budget_, bitmap.bounds());
  SetClip({budget_, Rect::Everything()});
}

// Leaves the record and the handle table in members, from which the handlers read. They belong to
// this call and are replaced by the next.
bool Player::Play(uint32_t type, Bytes record, std::span<GdiObject*> handles) {
  constexpr int64_t kRecordSteps = 150;
  // Charged before looking at the type, so that a long run of records that do nothing still uses
  // up the budget.
  if (!budget_.Spend(kRecordSteps)) return false;
  record_ = RecordReader(record);
  handles_ = handles;
  Dispatch(type);
  // A bad record makes this one call fail, and the caller's callback decides whether to go on.
  // `EnumEnhMetaFile` stops by itself only for `failed()`.
  return !record_.bad() && !failed();
}

template <typename... Parameters>
void Player::Call(void (Player::*handler)(Parameters...)) {
  // The types of the handler's parameters say what to read. The braces matter: they fix the
  // evaluation from left to right, so fields are taken in the record's order, which the arguments
  // of a function call would not guarantee.
  const std::tuple<Parameters...> parameters{record_.Next<Parameters>()...};
  // Checked after all fields are read, so a handler never runs on a record that was too short for
  // its parameters.
  if (!record_.bad()) std::apply([&](const auto&... values) { (this->*handler)(values...); }, parameters);
}

// NOLINTNEXTLINE(readability-function-size): a table, with one line for each type of record
void Player::Dispatch(uint32_t type) {
  // Names for the flags below, so that `!kSmall` reads as the wide form of a record.
  constexpr bool kSmall = true, kClosed = true, kSeveral = true;
  // Entries with `Call` have their fields read and checked before the handler runs. The others
  // call their handler directly, and nothing is read for them here. A type that is not listed
  // changes nothing and does not count as an error.
  switch (type) {
    case EMR_SETMAPMODE: return Call(&Player::SetMapMode);
    case EMR_SETWINDOWORGEX: return Call(&Player::SetOrigin<&Mapping::window>);
    case EMR_SETWINDOWEXTEX: return Call(&Player::SetExtent<&Mapping::window>);
    case EMR_SCALEWINDOWEXTEX: return Call(&Player::ScaleExtent<&Mapping::window>);
    case EMR_SETVIEWPORTORGEX: return Call(&Player::SetOrigin<&Mapping::viewport>);
    case EMR_SETVIEWPORTEXTEX: return Call(&Player::SetExtent<&Mapping::viewport>);
    case EMR_SCALEVIEWPORTEXTEX: return Call(&Player::ScaleExtent<&Mapping::viewport>);
    case EMR_SETWORLDTRANSFORM: return Call(&Player::SetWorldTransform);
    case EMR_MODIFYWORLDTRANSFORM: return Call(&Player::ModifyWorldTransform);
    // The value type is spelled out because it also decides what `Call` reads from the record.
    case EMR_SETTEXTCOLOR: return Call(&Player::Set<&DrawingState::textColor, ColorRef>);
    case EMR_SETBKCOLOR: return Call(&Player::Set<&DrawingState::backgroundColor, ColorRef>);
    case EMR_SETBRUSHORGEX: return Call(&Player::Set<&DrawingState::brushOrigin, Point32>);
    case EMR_SETTEXTALIGN: return Call(&Player::Set<&DrawingState::textAlign, uint32_t>);
    case EMR_SETTEXTJUSTIFICATION: return Call(&Player::SetTextJustification);
    case EMR_SETBKMODE: return Call(&Player::SetBackgroundMode);
    case EMR_SETPOLYFILLMODE: return Call(&Player::SetFillMode);
    case EMR_SETARCDIRECTION: return Call(&Player::SetArcDirection);
    case EMR_SETROP2: return Call(&Player::SetMix);
    case EMR_SETMITERLIMIT: return Call(&Player::SetMiterLimit);
    case EMR_SAVEDC: return Save();
    case EMR_RESTOREDC: return Call(&Player::Restore);

    case EMR_SELECTOBJECT:
    case EMR_SELECTPALETTE: return Call(&Player::SelectObject);
    case EMR_DELETEOBJECT: return Call(&Player::DeleteObject);
    case EMR_CREATEPEN: return Call(&Player::CreatePen);
    case EMR_EXTCREATEPEN: return Call(&Player::ExtCreatePen);
    case EMR_CREATEBRUSHINDIRECT: return Call(&Player::CreateBrush);
    case EMR_CREATEMONOBRUSH: return Call(&Player::CreateMonoBrush);
    case EMR_CREATEDIBPATTERNBRUSHPT: return Call(&Player::CreatePatternBrush);
    case EMR_EXTCREATEFONTINDIRECTW: return Call(&Player::CreateFont);
    case EMR_CREATEPALETTE: return Call(&Player::CreatePalette);
    case EMR_SETPALETTEENTRIES: return Call(&Player::SetPaletteEntries);
    case EMR_RESIZEPALETTE: return Call(&Player::ResizePalette);

    case EMR_BEGINPATH: return BeginPath();
    case EMR_ENDPATH: return EndPath();
    case EMR_ABORTPATH: return AbortPath();
    case EMR_CLOSEFIGURE: return CloseFigure();
    case EMR_FILLPATH: return FillPath();
    case EMR_STROKEPATH: return StrokePath();
    case EMR_STROKEANDFILLPATH: return StrokeAndFillPath();
    case EMR_WIDENPATH: return WidenPath();

    case EMR_MOVETOEX: return Call(&Player::MoveTo);
    case EMR_LINETO: return Call(&Player::LineTo);
    case EMR_POLYLINE: return Poly(PolyKind::kLine, !kSmall);
    case EMR_POLYLINE16: return Poly(PolyKind::kLine, kSmall);
    case EMR_POLYLINETO: return Poly(PolyKind::kLineTo, !kSmall);
    case EMR_POLYLINETO16: return Poly(PolyKind::kLineTo, kSmall);
    case EMR_POLYBEZIER: return Poly(PolyKind::kBezier, !kSmall);
    case EMR_POLYBEZIER16: return Poly(PolyKind::kBezier, kSmall);
    case EMR_POLYBEZIERTO: return Poly(PolyKind::kBezierTo, !kSmall);
    case EMR_POLYBEZIERTO16: return Poly(PolyKind::kBezierTo, kSmall);
    case EMR_POLYGON: return Poly(PolyKind::kPolygon, !kSmall);
    case EMR_POLYGON16: return Poly(PolyKind::kPolygon, kSmall);
    case EMR_POLYDRAW: return Poly(PolyKind::kMixed, !kSmall);
    case EMR_POLYDRAW16: return Poly(PolyKind::kMixed, kSmall);
    case EMR_POLYPOLYLINE: return PolyPoly(!kClosed, !kSmall);
    case EMR_POLYPOLYLINE16: return PolyPoly(!kClosed, kSmall);
    case EMR_POLYPOLYGON: return PolyPoly(kClosed, !kSmall);
    case EMR_POLYPOLYGON16: return PolyPoly(kClosed, kSmall);
    case EMR_ARC: return Arc(ArcKind::kOpen);
    case EMR_ARCTO: return Arc(ArcKind::kFromPosition);
    case EMR_CHORD: return Arc(ArcKind::kChord);
    case EMR_PIE: return Arc(ArcKind::kPie);
    case EMR_ANGLEARC: return Call(&Player::AngleArc);
    case EMR_RECTANGLE: return Call(&Player::Rectangle);
    case EMR_ROUNDRECT: return Call(&Player::RoundRect);
    case EMR_ELLIPSE: return Call(&Player::Ellipse);
    case EMR_SETPIXELV: return Call(&Player::SetPixel);

    case EMR_INTERSECTCLIPRECT: return Call(&Player::IntersectClipRect);
    case EMR_EXCLUDECLIPRECT: return Call(&Player::ExcludeClipRect);
    case EMR_EXTSELECTCLIPRGN: return Call(&Player::SelectClipRegion);
    case EMR_SELECTCLIPPATH: return Call(&Player::SelectClipPath);
    case EMR_OFFSETCLIPRGN: return Call(&Player::OffsetClip);
    case EMR_SETMETARGN: return SetMetaRegion();
    case EMR_FILLRGN: return Call(&Player::FillRegion);
    case EMR_FRAMERGN: return Call(&Player::FrameRegion);
    case EMR_INVERTRGN: return Call(&Player::InvertRegion);
    case EMR_PAINTRGN: return Call(&Player::PaintRegion);
    case EMR_EXTFLOODFILL: return Call(&Player::FloodFill);
    case EMR_GRADIENTFILL: return Call(&Player::GradientFill);

    case EMR_EXTTEXTOUTA: return TextOut(TextEncoding::kCodePage, !kSeveral);
    case EMR_EXTTEXTOUTW: return TextOut(TextEncoding::kUtf16, !kSeveral);
    case EMR_POLYTEXTOUTA: return TextOut(TextEncoding::kCodePage, kSeveral);
    case EMR_POLYTEXTOUTW: return TextOut(TextEncoding::kUtf16, kSeveral);
    case EMR_SMALLTEXTOUT: return Call(&Player::SmallTextOut);

    case EMR_BITBLT: return Call(&Player::BitBlt);
    case EMR_STRETCHBLT: return Call(&Player::StretchBlt);
    case EMR_MASKBLT: return Call(&Player::MaskBlt);
    case EMR_PLGBLT: return Call(&Player::PlgBlt);
    case EMR_TRANSPARENTBLT: return Call(&Player::TransparentBlt);
    case EMR_ALPHABLEND: return Call(&Player::AlphaBlend);
    case EMR_STRETCHDIBITS: return Call(&Player::StretchDibits);
    case EMR_SETDIBITSTODEVICE: return Call(&Player::SetDibitsToDevice);

    // Comments, escapes and colour spaces; also flattening, since paths are flat from the start.
    default: return;
  }
}

template <auto Member, typename Value>
void Player::Set(Value value) {
  state_.*Member = value;
}

// The one way to finish a change of the mapping. A refused value left the mapping as it was, so
// `toBitmap_` still fits it and only the record is rejected.
void Player::Remap(bool accepted) {
  if (!accepted) return record_.Reject();
  toBitmap_ = state_.mapping.LogicalToBitmap();
}

template <auto Side>
void Player::SetOrigin(Point32 origin) {
  (state_.mapping.*Side).origin = origin;
  Remap(/*accepted=*/true);
}

template <auto Side>
void Player::SetExtent(Point32 extent) {
  // In modes with a fixed scale the extent is ignored but accepted, so the record still counts as
  // good.
  Remap(state_.mapping.SetExtent(Side, extent));
}

template <auto Side>
void Player::ScaleExtent(Ratios r) {
  // In isotropic mode this is the extent as already fitted, so repeated scaling builds on the
  // fitted one.
  const Point extent = (state_.mapping.*Side).extent;
  // The denominators come first, so that no division by zero is evaluated. A zero numerator passes
  // here, but makes an extent of zero, which `SetExtent` refuses. The products are computed in
  // floating point and cannot wrap.
  Remap(r.xDenominator && r.yDenominator &&
        state_.mapping.SetExtent(Side,
                                 {extent.x * r.xNumerator / r.xDenominator, extent.y * r.yNumerator / r.yDenominator}));
}

// The mode comes straight from the record and may be any number; `SetMode` checks the range.
void Player::SetMapMode(MapMode mode) { Remap(state_.mapping.SetMode(mode)); }

void Player::SetWorldTransform(Transform transform) { Remap(state_.mapping.SetWorld(transform.matrix())); }

// The record must hold a transform even for `kIdentity`, which ignores it, since `Call` reads both
// parameters first. A product that cannot be inverted is refused by `SetWorld`, and the old
// transform stays.
void Player::ModifyWorldTransform(Transform transform, uint32_t mode) {
  enum : uint32_t { kIdentity = 1, kBefore, kAfter, kReplace };
  Mapping& mapping = state_.mapping;
  switch (mode) {
    case kIdentity: return Remap(mapping.SetWorld({}));
    // The new transform acts on the logical point first. With a world that moves by 10 and a new
    // scaling by 2, x = 1 goes to 12 here and to 22 with `kAfter`.
    case kBefore: return Remap(mapping.SetWorld(transform.matrix().Then(mapping.world())));
    case kAfter: return Remap(mapping.SetWorld(mapping.world().Then(transform.matrix())));
    case kReplace: return SetWorldTransform(transform);
    default: return record_.Reject();
  }
}

// Modes with two values number them 1 and 2.
std::optional<bool> Player::IsSecondOfTwo(uint32_t choice) {
  // The callers test the optional and not the value in it, so after any other number their setting
  // keeps its old value.
  if (choice == 1 || choice == 2) return choice == 2;
  record_.Reject();
  return std::nullopt;
}

void Player::SetBackgroundMode(uint32_t mode) {
  if (const auto opaque = IsSecondOfTwo(mode)) state_.opaqueBackground = *opaque;
}

void Player::SetFillMode(uint32_t mode) {
  if (const auto winding = IsSecondOfTwo(mode)) state_.fillRule = *winding ? FillRule::kNonZero : FillRule::kEvenOdd;
}

void Player::SetArcDirection(uint32_t direction) {
  if (const auto clockwise = IsSecondOfTwo(direction)) state_.clockwiseArcs = *clockwise;
}

// A binary operation is its truth table plus one: bit 2 P + D is the result.
void Player::SetMix(uint32_t rop2) {
  // Zero wraps round to the largest number, so the one comparison below catches both ends of the
  // range.
  const uint32_t table = rop2 - 1;
  if (table > 0xF) return record_.Reject();
  // Widens the table to the eight bits of an operation that also has a source. Each pair of bits
  // is written twice, once for either value of the source, which therefore has no effect. For 7
  // the table is 0110: the low pair gives 2 * 0x05 = 0x0A, the high pair 1 * 0x50, together 0x5A,
  // the exclusive or of P and D.
  state_.mix = static_cast<Rop>((table & 3) * 0x05 | (table >> 2) * 0x50);
}

// Some writers store an integer and some a float; no sensible limit could be either.
void Player::SetMiterLimit(uint32_t limit) {
  // The integer 10 is taken as it is, while the float 10 has the bits 0x41200000, far above the
  // limit. Read as floats, bit patterns up to `UINT16_MAX` would be tiny fractions far below 1.
  const double value = limit <= UINT16_MAX ? limit : double{std::bit_cast<float>(limit)};
  // Written as a negation so that NaN is rejected too.
  if (!(value >= 1 && value <= UINT16_MAX)) return record_.Reject();
  state_.miterLimit = value;
}

void Player::SetTextJustification(int32_t extra, int32_t breaks) {
  // Divides as floating point, so 30 extra units over 4 breaks give 7.5 each. Without breaks the
  // extra space is switched off.
  state_.wordSpacing = breaks > 0 ? double(extra) / breaks : 0;
}

void Player::Save() {
  constexpr size_t kMostSavedStates = 1 << 15;
  // Skipping just this save would make later restores count back to the wrong state, so the budget
  // is ended instead.
  if (saved_.size() == kMostSavedStates) return budget_.Exhaust();
  saved_.push_back(state_);
}

// The level counts back from the latest state, which is -1.
void Player::Restore(int32_t level) {
  // With three saved states, -1 gives index 2 and -3 gives index 0, while -4 falls below zero and
  // is rejected. The sum is taken in 64 bits, so an extreme level cannot overflow it.
  const int64_t index = std::ssize(saved_) + level;
  if (level >= 0 || index < 0) return record_.Reject();
  // Moving is enough, since the entry is erased next, along with the states saved after it.
  state_ = std::move(saved_[index]);
  saved_.erase(saved_.begin() + index, saved_.end());
  // `toBitmap_` is not part of the saved state, so it has to be derived again from the restored
  // mapping.
  Remap(/*accepted=*/true);
}

}  // namespace inkcount::gdi
