// Plays the records of one metafile onto a bitmap.
//
// A record's handler takes the record's fixed parameters as its own, in their order and with their sizes, and is only
// called when the record holds them all. It reads what follows them from `record_`.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>

#include "platform/gdi/budget.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/mapping.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/record_reader.h"
#include "platform/gdi/text_codes.h"

namespace inkcount::gdi {

// What a metafile can save and restore.
struct DrawingState {
  Mapping mapping;
  Point position;  // Logical.

  Pen pen;
  Brush brush;
  Font font;
  // Null while none is selected, and palette() then gives the default colours. The list is shared
  // with the object it came from, so SetPaletteEntries and ResizePalette on that object also
  // change the palette selected here and the one in a copy of this state.
  Palette palette;

  // PaintOf also uses it as the colour of a pattern brush, in place of the brush's own.
  ColorRef textColor = kBlackRef;
  ColorRef backgroundColor = kWhiteRef;
  // When false, PaintOf leaves holes between the lines of a hatched brush. A pattern brush still
  // gets backgroundColor.
  bool opaqueBackground = true;
  Rop mix = Rop::kPatternCopy;  // For pens and brushes.
  FillRule fillRule = FillRule::kEvenOdd;
  bool clockwiseArcs = false;
  double miterLimit = 10;
  // In pixels of the reference device, so PaintOf maps it with referenceToBitmap() and not with
  // toBitmap_.
  Point32 brushOrigin = {};
  uint32_t textAlign = 0;
  double wordSpacing = 0;

  std::shared_ptr<const Path> path;  // A finished one.
  bool pathIsOutline = false;        // Of a widened path; it overlaps itself.

  // SetClip makes new regions instead of changing these, so a copy of the state keeps its own clip
  // at the price of a pointer.
  std::shared_ptr<const Region> clip;
  std::shared_ptr<const Region> metaRegion;  // Within the bitmap.
  // Derived from the two above and read by canvas(). Replacing either of them without going
  // through SetClip leaves it stale.
  std::shared_ptr<const Region> visible;     // Where both are.
};

// Handlers return nothing. They report an unsound record through record_.Reject() and a shortage
// of memory or work through budget_, which is what failed() looks at. The two must be kept apart:
// a picture can be incomplete although its records were sound.
class Player {
 public:
  Player(const EmfHeader& header, const EmfRect& target, Bitmap& bitmap);

  // Tells whether the record was sound. The objects that it puts into `handles` must not outlive the player.
  bool Play(uint32_t type, Bytes record, std::span<GdiObject*> handles);

  // Whether something is missing from the picture that a sound record asked for.
  bool failed() const { return budget_.exhausted(); }

 private:
  // The handler's signature is the layout of the record, so an unnamed parameter such as
  // RecordBounds still holds a place. Removing it would shift the parameters behind it.
  template <typename... Parameters>
  void Call(void (Player::*handler)(Parameters...));
  void Dispatch(uint32_t type);

  // Made for each use, so that it gets the visible region of that moment. That region must exist
  // by then.
  Canvas canvas() { return {bitmap_, *state_.visible, budget_}; }
  Point ToBitmap(Point logical) const { return toBitmap_.Map(logical); }

  // State: player.cpp
  struct Ratios {
    int32_t xNumerator, xDenominator, yNumerator, yDenominator;
  };
  template <auto Member, typename Value>
  void Set(Value value);
  template <auto Side>
  void SetOrigin(Point32 origin);
  template <auto Side>
  void SetExtent(Point32 extent);
  template <auto Side>
  void ScaleExtent(Ratios ratios);
  void Remap(bool accepted);
  void SetMapMode(MapMode mode);
  void SetWorldTransform(Transform transform);
  void ModifyWorldTransform(Transform transform, uint32_t mode);
  std::optional<bool> IsSecondOfTwo(uint32_t choice);
  void SetBackgroundMode(uint32_t mode);
  void SetFillMode(uint32_t mode);
  void SetArcDirection(uint32_t direction);
  void SetMix(uint32_t rop2);
  void SetMiterLimit(uint32_t limit);
  void SetTextJustification(int32_t extra, int32_t breaks);
  void Save();
  void Restore(int32_t level);

  // Objects: player_objects.cpp
  struct BrushRecord {
    // Compared with BrushStyle in player_objects.cpp. MakeBrush turns a style that it doesn't know
    // into a solid brush.
    uint32_t style;
    // For a pen with a DIB pattern, ExtCreatePen takes the low 16 bits as the colour usage.
    ColorRef color;
    // Matters to a hatched brush, where 0 to 5 are patterns and anything above gives a solid
    // brush.
    uint32_t hatch;
  };
  static Font SystemFont();
  // Gives the address of a slot, which may itself hold null. An index of 0 or past the end of
  // handles_ rejects the record and gives null, so callers have two things to check.
  GdiObject** Slot(uint32_t index);
  template <typename Object>
  void Store(uint32_t index, Object object);
  template <typename Object>
  const Object* ObjectAt(uint32_t index);
  std::optional<Brush> BrushAt(uint32_t index);
  std::span<const Color> palette() const;
  Color Resolve(ColorRef color) const;
  // The paint holds a plain pointer to the brush's pattern, so the brush must live until the
  // drawing is done.
  Paint PaintOf(const Brush& brush, Rop rop) const;
  Brush MakeBrush(const BrushRecord& brush);
  Brush MakePatternBrush(const DibPlace& place, ColorUsage usage);
  void SelectStockObject(uint32_t number);
  void SelectObject(uint32_t index);
  void DeleteObject(uint32_t index);
  void CreatePen(uint32_t index, uint32_t style, Point32 width, ColorRef color);
  void ExtCreatePen(uint32_t index, DibPlace place, uint32_t style, uint32_t width, BrushRecord brush,
                    uint32_t dashCount);
  void CreateBrush(uint32_t index, BrushRecord brush);
  void CreateMonoBrush(uint32_t index, ColorUsage, DibPlace place);
  void CreatePatternBrush(uint32_t index, ColorUsage usage, DibPlace place);
  void CreateFont(uint32_t index, Font font);
  void CreatePalette(uint32_t index, uint16_t version, uint16_t count);
  void SetPaletteEntries(uint32_t index, uint32_t first, uint32_t count);
  void ResizePalette(uint32_t index, uint32_t count);

  // Pens and paths: player_paths.cpp
  std::optional<Nib> WideNib() const;
  std::optional<Path> Dashes(const Path& path, const std::optional<Nib>& nib);
  void Stroke(const Path& path);
  void Fill(const Path& path, FillRule rule);
  void DrawOpen(const Path& path);
  void DrawClosed(const Path& path);
  void DrawFromPosition(Callback<void(Path&)> extend);
  std::shared_ptr<const Path> TakePath();
  // Where two parts of a widened path cover the same pixel the count is 2, which even-odd would
  // take for outside and leave as a hole.
  FillRule pathFillRule() const { return state_.pathIsOutline ? FillRule::kNonZero : state_.fillRule; }
  void BeginPath();
  void EndPath();
  void AbortPath();
  void CloseFigure();
  void FillPath();
  void StrokePath();
  void StrokeAndFillPath();
  void WidenPath();

  // Lines and shapes: player_shapes.cpp
  enum class PolyKind { kLine, kBezier, kPolygon, kLineTo, kBezierTo, kMixed };
  enum class ArcKind { kOpen, kChord, kPie, kFromPosition };
  List<Point> ReadPoints(uint32_t count, bool small);
  void Poly(PolyKind kind, bool small);
  void PolyPoly(bool closed, bool small);
  void PolyDraw(std::span<const Point> points);
  void Arc(ArcKind kind);
  Box ShapeBox(const EmfRect& rect) const;
  double fullTurn() const;
  void MoveTo(Point32 point);
  void LineTo(Point32 point);
  void AngleArc(Point32 center, uint32_t radius, float start, float sweep);
  void Rectangle(EmfRect rect);
  void RoundRect(EmfRect rect, EmfSize corner);
  void Ellipse(EmfRect rect);
  void SetPixel(Point32 point, ColorRef color);

  // Clips, regions and area fills: player_areas.cpp
  std::optional<Region> ReadRegion(const Matrix& matrix, const Rect& window);
  Region RegionOf(const Box& logical);
  void SetClip(Region clip);
  void CombineClip(RegionOp op, const Region& region);
  void IntersectClipRect(EmfRect rect);
  void ExcludeClipRect(EmfRect rect);
  void SelectClipRegion(uint32_t size, RegionOp op);
  void SelectClipPath(RegionOp op);
  void OffsetClip(Point32 offset);
  void SetMetaRegion();
  void DrawRegion(const Paint& paint);
  void FillRegion(RecordBounds, uint32_t size, uint32_t brush);
  void FrameRegion(RecordBounds, uint32_t size, uint32_t brush, Point32 thickness);
  void InvertRegion(RecordBounds, uint32_t size);
  void PaintRegion(RecordBounds, uint32_t size);
  void FloodFill(Point32 start, ColorRef color, uint32_t mode);
  void GradientFill(RecordBounds, uint32_t vertexCount, uint32_t shapeCount, uint32_t mode);

  // Text: player_text.cpp
  struct TextSpace {
    uint32_t graphicsMode;
    float xScale, yScale;  // Hundredths of a millimetre for each logical unit, when the text was recorded.
  };
  struct TextRun {
    Point32 reference;
    uint32_t options;
    std::optional<EmfRect> rect;
    TextEncoding encoding;
    Bytes string;
    Items<int32_t> advances;
  };
  struct PlacedGlyph {
    Glyph glyph;
    Point origin;
  };
  TextRun ReadTextRun(TextEncoding encoding);
  void TextOut(TextEncoding encoding, bool several);
  void SmallTextOut(Point32 reference, uint32_t length, uint32_t options, TextSpace space);
  void DrawText(const TextRun& run, const TextSpace& space);
  void DrawString(const TextRun& run, const TextSpace& space, Canvas target);
  Point LayOut(const TextRun& run, double emWidth, double aspect, const Face& face, List<PlacedGlyph>& glyphs);
  void DrawGlyphs(std::span<const PlacedGlyph> glyphs, Point em, const Matrix& toBitmap, Canvas target);

  // Bitmaps: player_bitmaps.cpp
  struct Blit {
    RecordBounds bounds;
    Point32 origin, size;
    // What it holds depends on the record. MaskBlt shifts it right by 8 for the operation where
    // the mask is clear, TransparentBlt has a colour here, and AlphaBlend has the opacity in bits
    // 16 to 23 and the flag in bit 24.
    uint32_t operation;
    Point32 sourceOrigin;
  };
  struct BlitSource {
    // From the source's logical units to its pixels. SourcePart does without it when it has no
    // inverse.
    Transform transform;
    ColorRef background;
    ColorUsage usage;
    DibPlace place;
  };
  struct BlitMask {
    // The mask pixel that goes with the transfer's corner in the source. From there the mask
    // repeats both ways: with a width of 8, column -1 is column 7.
    Point32 origin;
    ColorUsage usage;
    // An infoSize of 0 means that there is no mask, and the first operation then goes for the
    // whole area.
    DibPlace place;
  };
  struct DibBlit {
    // The common start of two records, which differ in the parameters that follow it.
    RecordBounds bounds;
    // For a bottom-up bitmap the origin counts from the bottom row. With 100 rows, an origin of 10
    // and a height of 20, the part starts at row 100 - 10 - 20 = 70 from the top.
    Point32 origin, sourceOrigin, sourceSize;
    DibPlace place;
    ColorUsage usage;
  };
  // A null result comes with a rejected record, so a caller can simply return.
  std::optional<Dib> OpenDib(const DibPlace& place, ColorUsage usage, std::optional<uint32_t> rows = std::nullopt);
  // Takes the unit square to a logical rectangle and on to the bitmap. With origin (10, 20) and
  // size (30, 40), the corner (1, 1) becomes logical (40, 60) before toBitmap_ applies.
  Matrix Destination(Point origin, Point size) const;
  void PatternBlit(const Matrix& destination, Rop rop);
  void MaskedBlit(const Matrix& destination, const Matrix& part, const BlitSource& source, const BlitMask& mask,
                  Rop set, Rop clear);
  void BitBlt(Blit blit, BlitSource source);
  void StretchBlt(Blit blit, BlitSource source, Point32 sourceSize);
  void MaskBlt(Blit blit, BlitSource source, BlitMask mask);
  void PlgBlt(RecordBounds, std::array<Point32, 3> corners, Point32 sourceOrigin, Point32 sourceSize, BlitSource source,
              BlitMask mask);
  void TransparentBlt(Blit blit, BlitSource source, Point32 sourceSize);
  void AlphaBlend(Blit blit, BlitSource source, Point32 sourceSize);
  void StretchDibits(DibBlit blit, uint32_t operation, Point32 size);
  void SetDibitsToDevice(DibBlit blit, uint32_t firstRow, uint32_t rows);

  Budget budget_;  // First, because the lists in the other members give their memory back to it.
  Bitmap& bitmap_;
  FontLibrary fonts_{budget_};
  DrawingState state_;
  // It isn't part of DrawingState, so whoever replaces state_ or its mapping must renew it too.
  Matrix toBitmap_;  // Of state_.mapping.
  std::deque<DrawingState> saved_;
  std::optional<Path> openPath_;  // While there is one, it takes what would be drawn.

  // A cursor shared by the handlers and their helpers, so NextItems must be called in the order of
  // the record. A handler may read several lists and ask bad() once afterwards.
  RecordReader record_;
  // Store and DeleteObject free what the slots point to. The lists inside palettes and patterns
  // are charged to budget_.
  std::span<GdiObject*> handles_;
};

}  // namespace inkcount::gdi
