// The text records.
//
// A string is laid out in a space of its own: x along the baseline, y downwards, in logical units of height.
#include <numbers>

#include "platform/gdi/player.h"
#include "platform/gdi/rasterizer.h"

namespace inkcount::gdi {
namespace {

enum TextOption : uint32_t {
  kOpaque = 0x2,
  kClipped = 0x4,
  kGlyphIndex = 0x10,
  kNoRect = 0x100,
  kSmallChars = 0x200,
  kPairedAdvances = 0x2000,
};

// kCenter contains the bit of kRight, and kBaseline that of kBottom. Mask with the larger value
// and compare for equality; testing kRight alone would also match centred text.
enum TextAlign : uint32_t { kUpdatesPosition = 1, kRight = 2, kCenter = 6, kBottom = 8, kBaseline = 24 };

struct TextFrame {
  Matrix toLogical;   // Without a translation.
  double aspect = 1;  // Logical units of width for each of height.
};

// In the compatible graphics mode the mapping sets the height of letters, but neither mirrors nor squeezes them, and
// the escapement turns them counter-clockwise as the page shows them.
TextFrame FrameOf(const Font& font, bool compatible, Point recordedScales, const Matrix& toReference) {
  constexpr double kMostAspect = 1000;
  TextFrame frame;
  Point signs = {1, 1};
  if (compatible) {
    // A division by zero below gives infinity or not-a-number, and both fail this test, so the
    // choice falls through to the next ratio and finally to 1.
    const auto isSensible = [](double aspect) { return aspect > 1 / kMostAspect && aspect < kMostAspect; };
    const Point scales = AxisScales(toReference);
    const double recorded = std::abs(recordedScales.y / recordedScales.x), mapped = scales.y / scales.x;
    frame.aspect = isSensible(recorded) ? recorded : isSensible(mapped) ? mapped : 1;
    if (IsUpright(toReference) && toReference.a < 0) signs.x = -1;
    // The signs cancel the mirroring of the mapping. With y upwards alone the determinant is
    // negative and they are 1 and -1; with both axes reversed it is positive and they are -1 and
    // -1.
    signs.y = toReference.Determinant() < 0 ? -signs.x : signs.x;
  }
  // The escapement is in tenths of a degree. A value of 900 gives the direction (0, -1), straight
  // up with y downwards.
  const Point along = OnUnitCircle(-double(font.escapement) * std::numbers::pi / 1800);
  // The turn comes before the stretch by the aspect, so turned letters keep their shape instead of
  // being skewed.
  frame.toLogical = Matrix{along.x, along.y, -along.y, along.x}.Then(Matrix::Scaling(signs.x * frame.aspect, signs.y));
  return frame;
}

// The width and height of the em.
Point EmOf(const Font& font, const FaceMetrics& metrics, double aspect, const Matrix& toReference) {
  constexpr double kDefaultCellPixels = 18;
  const double cell = font.height > 0 ? font.height : kDefaultCellPixels / AxisScales(toReference).y;
  // A negative height is that of the em itself, a positive one that of the cell. With an ascent of
  // 0.9 and a descent of 0.3, a height of 24 gives an em of 20, as does -20. Zero stands for a
  // cell of 18 pixels on the reference device.
  const double height = font.height < 0 ? -double(font.height) : cell / (metrics.ascent + metrics.descent);
  // A given width is that of the average character: 10 with an aspect of 2 and an average of 0.5
  // gives an em width of 10. Without one, the letters keep the face's own proportions.
  return {font.width ? std::abs(double(font.width)) / aspect / metrics.averageWidth : height, height};
}

// `row` is scratch space that the caller keeps from glyph to glyph. When the budget runs out, the
// remaining spans are skipped.
void DrawGlyph(const Path& outline, Color color, bool smooth, Canvas target, List<Color>& row) {
  if (!smooth) return target.Fill(outline, FillRule::kNonZero, {color});
  FillPathSmoothly(outline, target.window(), [&](int32_t y, int32_t left, Bytes coverage) {
    if (!row.budget().Spend(coverage.size()) || !row.Resize(coverage.size())) return;
    std::transform(coverage.begin(), coverage.end(), row.begin(),
                   [color](uint8_t share) { return Fade(color, share); });
    target.Blend(y, left, row.span());
  });
}

}  // namespace

Player::TextRun Player::ReadTextRun(TextEncoding encoding) {
  TextRun run = {.reference = record_.Next<Point32>()};
  const auto length = record_.Next<uint32_t>(), offset = record_.Next<uint32_t>();
  run.options = record_.Next<uint32_t>();
  // The rectangle is present in the record just when this option is absent, so skipping the test
  // would shift the fields after it.
  if (!(run.options & kNoRect)) run.rect = record_.Next<EmfRect>();
  run.encoding = run.options & kGlyphIndex ? TextEncoding::kGlyphIndices : encoding;
  run.string = record_.ItemsAt<uint8_t>(offset, SizeProduct(length, UnitSize(run.encoding))).bytes();
  // An offset of zero means no advances, and LayOut then uses the widths of the face. The paired
  // form holds an x and a y for each unit of the string.
  if (const auto advancesOffset = record_.Next<uint32_t>()) {
    run.advances = record_.ItemsAt<int32_t>(advancesOffset, SizeProduct(length, run.options & kPairedAdvances ? 2 : 1));
  }
  return run;
}

void Player::TextOut(TextEncoding encoding, bool several) {
  record_.Next<RecordBounds>();
  const auto space = record_.Next<TextSpace>();
  List<TextRun> runs(budget_);
  // The loop also stops at the first bad read, so a false count cannot keep it running. Drawing
  // waits until all runs are read, so a bad record draws none of them.
  for (uint32_t left = several ? record_.Next<uint32_t>() : 1; left > 0 && !record_.bad(); --left) {
    runs.Add(ReadTextRun(encoding));
  }
  if (record_.bad()) return;
  for (const TextRun& run : runs) DrawText(run, space);
}

void Player::SmallTextOut(Point32 reference, uint32_t length, uint32_t options, TextSpace space) {
  TextRun run = {.reference = reference, .options = options};
  if (!(options & kNoRect)) run.rect = record_.Next<EmfRect>();
  // kSmallChars takes precedence when both options are set. This record has no advances, so the
  // spacing comes from the face.
  run.encoding = options & kSmallChars   ? TextEncoding::kLowBytes
                 : options & kGlyphIndex ? TextEncoding::kGlyphIndices
                                         : TextEncoding::kUtf16;
  run.string = record_.NextItems<uint8_t>(SizeProduct(length, UnitSize(run.encoding))).bytes();
  if (!record_.bad()) DrawText(run, space);
}

void Player::DrawText(const TextRun& run, const TextSpace& space) {
  if (!budget_.Spend(200)) return;
  // While a path is collected the rectangle is neither filled nor used for clipping.
  if (!run.rect || !(run.options & (kOpaque | kClipped)) || openPath_) return DrawString(run, space, canvas());
  const Region rect = RegionOf(BoxOf(*run.rect));
  if (run.options & kOpaque) canvas().Fill(rect, {Resolve(state_.backgroundColor)});
  if (!(run.options & kClipped)) return DrawString(run, space, canvas());
  // Intersecting with the visible region means that the rectangle can narrow the clipping but not
  // widen it.
  DrawString(run, space, {bitmap_, state_.visible->Combine(RegionOp::kAnd, rect), budget_});
}

// Returns where the next string would begin.
Point Player::LayOut(const TextRun& run, double emWidth, double aspect, const Face& face, List<PlacedGlyph>& glyphs) {
  const size_t stride = run.options & kPairedAdvances ? 2 : 1;
  Point pen;
  size_t unit = 0;
  for (const TextCode code : DecodeText(run.string, run.encoding, state_.font.charset, budget_)) {
    if (!budget_.Spend(150)) break;
    const Glyph glyph = run.options & kGlyphIndex ? Glyph{&face, code.code} : fonts_.Find(code.code);
    glyphs.Add({glyph, pen});
    if (run.advances.empty()) {
      // Word spacing is in logical units of width, so it is divided by the aspect to fit the space
      // of the string.
      pen.x += glyph.face->Advance(glyph.index) * emWidth + (code.code == ' ' ? state_.wordSpacing / aspect : 0);
      continue;
    }
    // A character may take several units, such as a surrogate pair in UTF-16, and each unit has
    // its own advance. All of them are added, which keeps the advances in step with the string.
    for (const size_t end = unit + code.units; unit < end; ++unit) {
      pen.x += run.advances[unit * stride] / aspect;
      // Positive y advances go up, while y points downwards in this space.
      if (stride == 2) pen.y -= run.advances[unit * stride + 1];
    }
  }
  return pen;
}

void Player::DrawString(const TextRun& run, const TextSpace& space, Canvas target) {
  constexpr uint32_t kAdvancedMode = 2;
  if (run.string.empty()) return;
  const Face* face = fonts_.Select(state_.font);
  if (!face) return budget_.Exhaust();
  const FaceMetrics& metrics = face->metrics();
  const Matrix toReference = state_.mapping.LogicalToReference();
  const TextFrame frame =
      FrameOf(state_.font, space.graphicsMode != kAdvancedMode, {space.xScale, space.yScale}, toReference);
  const Point em = EmOf(state_.font, metrics, frame.aspect, toReference);
  List<PlacedGlyph> glyphs(budget_);
  const Point end = LayOut(run, em.x, frame.aspect, *face, glyphs);

  const uint32_t across = state_.textAlign & kCenter, down = state_.textAlign & kBaseline;
  Point start = end * (across == kCenter ? -0.5 : across == kRight ? -1 : 0);
  // Moves the baseline away from the reference point. With an em of 20 and an ascent of 0.9, top
  // alignment puts it 18 lower; bottom alignment raises it by the descent.
  start.y += em.y * (down == kBaseline ? 0 : down == kBottom ? -metrics.descent : metrics.ascent);
  Point reference = run.reference;
  if (state_.textAlign & kUpdatesPosition) {
    reference = state_.position;
    // `reference` has already kept the old position for this string. Left-aligned text moves the
    // position to its end, right-aligned text moves it back by the same amount, and centred text
    // leaves it.
    state_.position = reference + frame.toLogical.Map(end * (across == kCenter ? 0 : across == kRight ? -1 : 1));
  }
  // The steps apply from first to last: align the string, turn and stretch it, move it to the
  // reference point, then map it to the bitmap.
  const Matrix toBitmap = Matrix::Translation(start.x, start.y)
                              .Then(frame.toLogical)
                              .Then(Matrix::Translation(reference.x, reference.y))
                              .Then(toBitmap_);

  // A bar along the whole string, at least a pixel thick.
  const auto drawBar = [&](double top, double thickness, ColorRef color) {
    Path bar(budget_);
    bar.AddBox({0, top * em.y, end.x, top * em.y + std::max(thickness * em.y, 1 / AxisScales(toBitmap).y)}, toBitmap);
    openPath_ ? openPath_->Append(bar) : target.Fill(bar, FillRule::kNonZero, {Resolve(color)});
  };
  // The background has to precede the glyphs, or it would cover them. A path that is being
  // collected gets no background bar.
  if (state_.opaqueBackground && !openPath_) {
    drawBar(-metrics.ascent, metrics.ascent + metrics.descent, state_.backgroundColor);
  }
  DrawGlyphs(glyphs.span(), em, toBitmap, target);
  if (state_.font.underline) drawBar(metrics.underlineTop, metrics.lineThickness, state_.textColor);
  if (state_.font.strikeOut) drawBar(metrics.strikeOutTop, metrics.lineThickness, state_.textColor);
}

void Player::DrawGlyphs(std::span<const PlacedGlyph> glyphs, Point em, const Matrix& toBitmap, Canvas target) {
  constexpr uint8_t kSharpQuality = 3;
  constexpr double kSlant = 0.2;
  List<Color> row(budget_);
  for (const auto& [glyph, origin] : glyphs) {
    // Slants the glyphs when the font asks for italics and the face has none. With an em height of
    // 20, a point 20 above the baseline moves 4 to the right.
    const double slant = state_.font.italic && !glyph.face->italic() ? kSlant : 0;
    const Matrix matrix = Matrix{em.x, 0, -slant * em.y, em.y, origin.x, origin.y}.Then(toBitmap);
    // Glyphs join the open path as outlines, without a colour; the records that later use the path
    // decide how it is painted.
    if (openPath_) {
      glyph.face->AddOutline(glyph.index, matrix, *openPath_);
      continue;
    }
    Path outline(budget_);
    glyph.face->AddOutline(glyph.index, matrix, outline);
    DrawGlyph(outline, Resolve(state_.textColor), state_.font.quality != kSharpQuality, target, row);
  }
}

}  // namespace inkcount::gdi
