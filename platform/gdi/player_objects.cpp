// The records that make, select and delete pens, brushes, fonts and palettes.
#include <new>
#include <string_view>

#include "platform/gdi/player.h"

namespace inkcount::gdi {
namespace {

// An index with this bit names a stock object.
constexpr uint32_t kStock = 0x80000000;

// The numbers are those of the record, so their values matter. 4 has no name here, and MakeBrush
// makes a solid brush of it.
enum BrushStyle : uint32_t {
  kSolidBrush,
  kNullBrush,
  kHatchedBrush,
  kMonoPattern,
  kDibPattern = 5,
  kDibPatternPointer
};

// In force while no palette is selected. Palette colours refer to the entries by position, so the
// order matters, and an index of 20 or more resolves to black.
constexpr Color kDefaultPalette[] = {0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080,
                                     0xFFC0C0C0, 0xFFC0DCC0, 0xFFA6CAF0, 0xFFFFFBF0, 0xFFA0A0A4, 0xFF808080, 0xFFFF0000,
                                     0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};

// Numbered as in the record. kHatchCount is the bound that MakeBrush checks against and must stay
// last.
enum Hatch : uint32_t { kHorizontal, kVertical, kFalling, kRising, kCross, kDiagonalCross, kHatchCount };
// The tile is square, so a diagonal that leaves it at one corner goes on in the next tile.
constexpr int32_t kHatchSize = 8;

// Expects a hatch below kHatchCount, because the last case takes whatever is left.
bool IsOnHatch(uint32_t hatch, int32_t x, int32_t y) {
  switch (hatch) {
    case kHorizontal: return y == 3;
    case kVertical: return x == 4;
    case kFalling: return x == y;
    // The diagonal from (0, 7) to (7, 0).
    case kRising: return x + y == kHatchSize - 1;
    case kCross: return IsOnHatch(kHorizontal, x, y) || IsOnHatch(kVertical, x, y);
    default: return IsOnHatch(kFalling, x, y) || IsOnHatch(kRising, x, y);
  }
}

// Calls `colorAt` for the pixels row by row from the top and keeps the results, so what it reads
// from needn't outlive the call. Gives null when the pixels can't be stored or paid for.
std::shared_ptr<const Pattern> MakePattern(int32_t width, int32_t height, bool twoTone, Budget& budget,
                                           Callback<Color(int32_t x, int32_t y)> colorAt) {
  Pattern pattern = {width, height, List<Color>(budget), twoTone};
  if (!pattern.pixels.Resize(SizeProduct(width, height)) || !budget.Spend(6 * pattern.pixels.size())) return nullptr;
  Color* out = pattern.pixels.begin();
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) *out++ = colorAt(x, y);
  }
  return std::make_shared<Pattern>(std::move(pattern));
}

// Unknown styles, caps and joins count as the first of their kind.
Pen PenOfStyle(uint32_t style) {
  // Takes four bits and replaces a value beyond `last` by 0, so `last` must be the highest
  // enumerator. A style of 0x2100 holds 0 for the line, 1 for the cap and 2 for the join.
  const auto field = [style](int shift, auto last) {
    const uint32_t value = style >> shift & 0xF;
    return static_cast<decltype(last)>(value <= static_cast<uint32_t>(last) ? value : 0);
  };
  return {
      .style = field(0, LineStyle::kAlternate), .cap = field(8, LineCap::kFlat), .join = field(12, LineJoin::kMiter)};
}

// The index of a stock object without its kStock bit. 9 stands for nothing, and selecting it
// rejects the record.
enum StockObject : uint32_t {
  kWhiteBrush,
  kLightGrayBrush,
  kGrayBrush,
  kDarkGrayBrush,
  kBlackBrush,
  kHollowBrush,
  kWhitePen,
  kBlackPen,
  kNullPen,
  kOemFixedFont = 10,
  kAnsiFixedFont,
  kAnsiVariableFont,
  kSystemFont,
  kDeviceFont,
  kStockPalette,
  kSystemFixedFont,
  kGuiFont,
  kContextBrush,
  kContextPen,
};

// Null means that the number isn't a brush, which is no error yet: SelectStockObject goes on to
// pens, fonts and the palette, while BrushAt rejects the record.
std::optional<Brush> StockBrush(uint32_t number) {
  // In the order of the first five stock objects. The three bytes of a grey are equal, so their
  // order in a ColorRef makes no difference.
  constexpr uint32_t kGrays[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0};
  if (number <= kBlackBrush) return Brush{BrushKind::kSolid, ColorRef{kGrays[number]}};
  if (number == kHollowBrush) return Brush{BrushKind::kNull};
  return number == kContextBrush ? std::optional(Brush()) : std::nullopt;
}

// The name must fit into faceName, since the copy doesn't check its length.
Font StockFont(std::u16string_view name, int32_t height, int32_t weight) {
  Font font = {.height = height, .weight = weight};
  std::copy(name.begin(), name.end(), font.faceName.begin());
  return font;
}

}  // namespace

Font Player::SystemFont() { return StockFont(u"System", 16, 700); }

// Index 0 is the metafile's own.
GdiObject** Player::Slot(uint32_t index) {
  if (index > 0 && index < handles_.size()) return &handles_[index];
  record_.Reject();
  return nullptr;
}

// Puts the object into the slot and frees the one that was there.
template <typename Object>
void Player::Store(uint32_t index, Object object) {
  GdiObject** slot = Slot(index);
  // Asks the record and not just the slot, so that an object built from a failed read, such as a
  // short list of dashes, isn't stored either.
  if (record_.bad()) return;
  // The new object is made before the old one is deleted. If there is no memory the slot ends up
  // null, which later handlers must expect anyway.
  delete std::exchange(*slot, new (std::nothrow) GdiObject{std::move(object)});
  // A lack of memory isn't the record's fault, so it shows in failed() and doesn't reject the
  // record.
  if (!*slot) budget_.Exhaust();
}

// An empty slot and an object of another kind both reject the record. The pointer leads into the
// slot and ends with the next Store or DeleteObject there.
template <typename Object>
const Object* Player::ObjectAt(uint32_t index) {
  GdiObject** slot = Slot(index);
  const Object* object = slot && *slot ? std::get_if<Object>(&(*slot)->value) : nullptr;
  if (!object) record_.Reject();
  return object;
}

std::span<const Color> Player::palette() const {
  if (state_.palette) return state_.palette->span();
  return kDefaultPalette;
}

// Called when something is painted and not when a pen or brush is made, so the palette selected at
// that time decides.
Color Player::Resolve(ColorRef color) const {
  constexpr uint32_t kPaletteIndex = 1;
  const auto bytes = static_cast<uint32_t>(color);
  // A top byte of 1 marks a palette index in the low 16 bits: 0x01000003 is entry 3.
  if (bytes >> 24 != kPaletteIndex) return RgbOf(color);
  const size_t index = bytes & 0xFFFF;
  return index < palette().size() ? palette()[index] : kBlack;
}

Paint Player::PaintOf(const Brush& brush, Rop rop) const {
  // Without a brush an operation that needs one must leave the page as it is. One that doesn't,
  // such as kInvert, still works.
  if (brush.kind == BrushKind::kNull) return {kHole, UsesPattern(rop) ? Rop::kKeep : rop};
  const bool hatched = brush.kind == BrushKind::kHatched;
  const Point origin = state_.mapping.referenceToBitmap().Map(state_.brushOrigin);
  return {.color = Resolve(brush.kind == BrushKind::kPattern ? state_.textColor : brush.color),
          .rop = rop,
          .pattern = brush.pattern.get(),
          .background = hatched && !state_.opaqueBackground ? kHole : Resolve(state_.backgroundColor),
          .originX = Snap(origin.x),
          .originY = Snap(origin.y)};
}

Brush Player::MakeBrush(const BrushRecord& brush) {
  if (brush.style == kNullBrush) return {BrushKind::kNull};
  // A hatch number outside the list falls back to a solid brush of the same colour.
  if (brush.style != kHatchedBrush || brush.hatch >= kHatchCount) return {BrushKind::kSolid, brush.color};
  const auto colorAt = [&](int32_t x, int32_t y) { return IsOnHatch(brush.hatch, x, y) ? kBlack : kWhite; };
  // Black marks the lines and white the gaps. The brush keeps its real colour beside the pattern,
  // for PaintOf to resolve later.
  return {BrushKind::kHatched, brush.color, MakePattern(kHatchSize, kHatchSize, /*twoTone=*/true, budget_, colorAt)};
}

// The pixels are copied with the palette of this moment, so a palette selected later doesn't
// change them.
Brush Player::MakePatternBrush(const DibPlace& place, ColorUsage usage) {
  const std::optional<Dib> dib = OpenDib(place, usage);
  // OpenDib has rejected the record by now, so Store will not keep this empty brush.
  if (!dib) return {};
  const auto colorAt = [&](int32_t x, int32_t y) { return dib->At(x, y); };
  return {.kind = BrushKind::kPattern,
          .pattern = MakePattern(dib->width(), dib->height(), usage == ColorUsage::kNone, budget_, colorAt)};
}

void Player::SelectStockObject(uint32_t number) {
  if (const std::optional<Brush> brush = StockBrush(number)) {
    state_.brush = *brush;
    return;
  }
  switch (number) {
    // A default Brush is white, while the one in a default Pen is black.
    case kWhitePen: state_.pen = {.brush = Brush()}; break;
    case kBlackPen:
    case kContextPen: state_.pen = {}; break;
    case kNullPen: state_.pen = {.style = LineStyle::kNull}; break;
    case kOemFixedFont:
    case kAnsiFixedFont:
    case kSystemFixedFont: state_.font = StockFont(u"Courier", 13, 400); break;
    case kAnsiVariableFont:
    case kGuiFont: state_.font = StockFont(u"", 13, 400); break;
    case kSystemFont:
    case kDeviceFont: state_.font = SystemFont(); break;
    case kStockPalette: state_.palette = nullptr; break;
    default: record_.Reject();
  }
}

void Player::SelectObject(uint32_t index) {
  if (index & kStock) return SelectStockObject(index & ~kStock);
  GdiObject** slot = Slot(index);
  if (!slot || !*slot) return record_.Reject();
  // Copies the object if it is of the type asked for, so at most one of the calls below has an
  // effect. As the state has its own copy, the object may be deleted while selected.
  const auto select = [&]<typename Object>(Object& selected) {
    if (const Object* object = std::get_if<Object>(&(*slot)->value)) selected = *object;
  };
  select(state_.pen);
  select(state_.brush);
  select(state_.font);
  select(state_.palette);
}

void Player::DeleteObject(uint32_t index) {
  // An empty slot is accepted here, because deleting null does nothing.
  if (GdiObject** slot = Slot(index)) delete std::exchange(*slot, nullptr);
}

void Player::CreatePen(uint32_t index, uint32_t style, Point32 width, ColorRef color) {
  Pen pen = PenOfStyle(style);
  pen.brush.color = color;
  // The conversion comes before std::abs, because the lowest int32_t has no positive counterpart.
  // The y part of the width isn't used.
  pen.width = std::abs(double(width.x));
  Store(index, pen);
}

void Player::ExtCreatePen(uint32_t index, DibPlace place, uint32_t style, uint32_t width, BrushRecord brush,
                          uint32_t dashCount) {
  constexpr uint32_t kGeometric = 0x10000;
  Pen pen = PenOfStyle(style);
  pen.simple = false;
  // The width counts for geometric pens. Others get 0.
  pen.width = style & kGeometric ? width : 0;
  if (brush.style == kMonoPattern) {
    pen.brush = MakePatternBrush(place, ColorUsage::kNone);
  } else if (brush.style == kDibPattern || brush.style == kDibPatternPointer) {
    // With these styles the colour field carries the usage of the bitmap's colours in its low
    // half.
    pen.brush = MakePatternBrush(place, ColorUsage{static_cast<uint32_t>(brush.color) & 0xFFFF});
  } else {
    pen.brush = MakeBrush(brush);
  }
  if (pen.style == LineStyle::kUser) {
    // The dashes follow the fixed parameters and are read just for this style. If the record is
    // too short for them, Store drops the pen.
    const Items<uint32_t> dashes = record_.NextItems<uint32_t>(dashCount);
    // Dashes beyond the room in the pen are left out.
    pen.dashCount = std::min(dashes.size(), Pen::kMostDashes);
    for (size_t i = 0; i < pen.dashCount; ++i) pen.dashes[i] = dashes[i];
  }
  Store(index, pen);
}

void Player::CreateBrush(uint32_t index, BrushRecord brush) { Store(index, MakeBrush(brush)); }

void Player::CreateMonoBrush(uint32_t index, ColorUsage, DibPlace place) {
  // The usage in the record is passed over: this kind of pattern is two-tone whatever it says.
  Store(index, MakePatternBrush(place, ColorUsage::kNone));
}

void Player::CreatePatternBrush(uint32_t index, ColorUsage usage, DibPlace place) {
  Store(index, MakePatternBrush(place, usage));
}

void Player::CreateFont(uint32_t index, Font font) { Store(index, font); }

void Player::CreatePalette(uint32_t index, uint16_t, uint16_t count) {
  const Items<ColorRef> entries = record_.NextItems<ColorRef>(count);
  Palette colors = std::make_shared<List<Color>>(budget_);
  for (size_t i = 0; i < entries.size(); ++i) colors->Add(RgbOf(entries[i]));
  Store(index, std::move(colors));
}

void Player::SetPaletteEntries(uint32_t index, uint32_t first, uint32_t count) {
  const Items<ColorRef> entries = record_.NextItems<ColorRef>(count);
  const Palette* colors = ObjectAt<Palette>(index);
  // Covers both a short list of entries and a bad index, so the loop can read `count` entries
  // without further checks.
  if (record_.bad()) return;
  // Entries past the end of the palette are dropped: with 256 colours, first = 250 and count = 10,
  // six are written. The change reaches a selected palette too, because the list is shared.
  for (size_t i = 0; i < count && first + i < (*colors)->size(); ++i) (**colors)[first + i] = RgbOf(entries[i]);
}

void Player::ResizePalette(uint32_t index, uint32_t count) {
  // Bounds what a single record can make the palette grow to.
  constexpr uint32_t kMostEntries = 1024;
  const Palette* colors = ObjectAt<Palette>(index);
  if (!colors || count > kMostEntries) return record_.Reject();
  (*colors)->Truncate(count);
  // When the palette shrinks this does nothing. When it grows, the new entries are black, and the
  // budget can end the loop early.
  for (size_t i = (*colors)->size(); i < count && budget_.Spend(2); ++i) (*colors)->Add(kBlack);
}

// Accepts both stock brushes and made ones. The copy it returns shares the pattern and so keeps it
// alive for the paint that points to it.
std::optional<Brush> Player::BrushAt(uint32_t index) {
  if (!(index & kStock)) {
    const Brush* brush = ObjectAt<Brush>(index);
    return brush ? std::optional(*brush) : std::nullopt;
  }
  const std::optional<Brush> brush = StockBrush(index & ~kStock);
  if (!brush) record_.Reject();
  return brush;
}

}  // namespace inkcount::gdi
