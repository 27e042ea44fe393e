// Drawing with the pen and the brush, and the records that collect a path instead.
#include <numeric>
#include <string_view>

#include "platform/gdi/player.h"
#include "platform/gdi/rasterizer.h"

namespace inkcount::gdi {
namespace {

// A line that is thinner than this many pixels is a hairline.
constexpr double kThinnestWideLine = 1.5;

// In pixels for a thin pen, and in widths of the pen for a geometric one.
std::span<const uint32_t> DashesOf(const Pen& pen, bool thin) {
  // Both tables hold on and off lengths in turn and share one layout, so a style's offset and
  // count fit either. For kDashDot the four entries from index 4 give a thin pen 9 on, 6 off, 3
  // on, 6 off.
  static constexpr uint32_t kThin[] = {18, 6, 3, 3, 9, 6, 3, 6, 9, 3, 3, 3, 3, 3};
  static constexpr uint32_t kWide[] = {3, 1, 1, 1, 3, 1, 1, 1, 3, 1, 1, 1, 1, 1};
  const std::span<const uint32_t> table = thin ? kThin : kWide;
  switch (pen.style) {
    case LineStyle::kDash: return table.subspan(0, 2);
    case LineStyle::kDot: return table.subspan(2, 2);
    case LineStyle::kDashDot: return table.subspan(4, 4);
    case LineStyle::kDashDotDot: return table.subspan(8, 6);
    // Taken from the wide table whatever the pen, so a thin pen gets one pixel on and one off.
    case LineStyle::kAlternate: return std::span(kWide).subspan(2, 2);
    case LineStyle::kUser: return std::span(pen.dashes).first(pen.dashCount);
    default: return {};
  }
}

// A line runs through the centres of the pixels that its points name.
Path Centered(const Path& path) {
  Path centered(path.budget());
  for (const Path::Node& node : path.nodes()) {
    // The LineTo that follows then begins a new figure; without this, a line would join two
    // separate figures.
    if (node.starts) centered.EndFigure();
    centered.LineTo(node.point + Point{0.5, 0.5});
    if (node.closes) centered.Close();
  }
  return centered;
}

}  // namespace

// The nib maps the unit circle onto the pen's ellipse in the bitmap; no nib means a hairline. At
// one pixel per unit, a width of 4 gives radii of 2, while a width of 1 stays below the limit and
// gets no nib.
std::optional<Nib> Player::WideNib() const {
  const Pen& pen = state_.pen;
  const Matrix toBitmap = Matrix::Scaling(pen.width / 2, pen.width / 2).Then(toBitmap_);
  const Point radii = AxisScales(toBitmap);
  const std::optional<Matrix> fromBitmap = toBitmap.Inverse();
  // A width of zero ends here. The larger radius decides, so a pen that is squeezed one way still
  // gets a nib.
  if (!fromBitmap || 2 * std::max(radii.x, radii.y) < kThinnestWideLine) return std::nullopt;
  return Nib{toBitmap, *fromBitmap, pen.cap, pen.join, state_.miterLimit};
}

// Nothing for a solid line.
std::optional<Path> Player::Dashes(const Path& path, const std::optional<Nib>& nib) {
  const Pen& pen = state_.pen;
  // A simple pen loses its dashes when it is wide both in the bitmap, which the nib tells, and on
  // the reference device.
  if (pen.simple && nib && pen.width > 1 &&
      pen.width * AxisScales(state_.mapping.LogicalToReference()).x >= kThinnestWideLine) {
    return std::nullopt;
  }
  const bool thin = pen.simple || pen.width == 0;
  const std::span<const uint32_t> pattern = DashesOf(pen, thin);
  if (pattern.empty()) return std::nullopt;

  // The lengths have one of three units: pixels for a thin pen without a nib, logical units for
  // the other user styles, and pen widths for the rest. A pen of width zero has no nib and so
  // counts in pixels, which keeps its lengths from being multiplied by zero.
  const bool inPixels = thin && !nib;
  const bool inWidths = !inPixels && pen.style != LineStyle::kUser;
  // Caps reach into the gaps; the built-in styles leave room for them.
  const double capRoom = inWidths && nib && pen.cap != LineCap::kFlat ? 1 : 0;
  std::array<double, Pen::kMostDashes> storage;
  const std::span<double> lengths = std::span(storage).first(pattern.size());
  for (size_t i = 0; i < pattern.size(); ++i) {
    // Even entries are dashes and odd ones are gaps. With round caps, the wide kDash pattern of 3
    // and 1 becomes 2 and 2, and half a width of cap at both ends brings it back to 3 and 1. A dot
    // shrinks to length zero and consists of its caps.
    lengths[i] = (pattern[i] + (i % 2 ? capRoom : -capRoom)) * (inWidths ? pen.width : 1);
  }

  const Matrix unit = inPixels ? Matrix() : toBitmap_;
  const std::optional<Matrix> measure = unit.Inverse();
  const Point scales = AxisScales(unit);
  const double period = std::accumulate(lengths.begin(), lengths.end(), 0.0) * std::max(scales.x, scales.y);
  // A pattern that repeats within less than a pixel is drawn solid, which also bounds the number
  // of dashes. The negated comparison catches a period that is not a number.
  if (!measure || !(period >= 1)) return std::nullopt;
  const Point reach = nib ? AxisScales(nib->toBitmap) : Point();
  // The box is larger than the bitmap because a wide line can reach in from a centre line outside
  // it. Radii of 2 and 2 grow it by 10 pixels.
  return DashPath(path, lengths, *measure, bitmap_.bounds().box().Grown(2 + 2 * (reach.x + reach.y)));
}

void Player::Stroke(const Path& path) {
  const Pen& pen = state_.pen;
  if (pen.style == LineStyle::kNull || pen.brush.kind == BrushKind::kNull) return;
  const std::optional<Nib> nib = WideNib();
  // A nib that is squeezed to less than a pixel one way would leave gaps.
  const Point radii = nib ? AxisScales(nib->toBitmap) : Point();
  // The hairline is added to a squeezed nib just for plain copying, where painting a pixel twice
  // does no harm. With a mix such as exclusive or, the second pass would undo the first.
  const bool needsHairline = !nib || (2 * std::min(radii.x, radii.y) < 1 && state_.mix == Rop::kPatternCopy);

  Canvas target = canvas();
  const auto draw = [&](const Path& lines, const Paint& paint) {
    // The widened outline may overlap itself, at joins for example, and the non-zero rule keeps
    // those parts filled.
    if (nib) target.Fill(gdi::WidenPath(Centered(lines), *nib), FillRule::kNonZero, paint);
    if (!needsHairline) return;
    TraceHairlines(lines, target.window(),
                   [&](int32_t y, int32_t left, int32_t right) { target.Fill(y, left, right, paint); });
  };
  const std::optional<Path> dashes = Dashes(path, nib);
  // The whole line goes down in the background colour first, and the dashes then cover it, so the
  // gaps show that colour.
  if (dashes && pen.simple && state_.opaqueBackground && state_.mix == Rop::kPatternCopy) {
    draw(path, {Resolve(state_.backgroundColor)});
  }
  draw(dashes ? *dashes : path, PaintOf(pen.brush, state_.mix));
}

void Player::Fill(const Path& path, FillRule rule) {
  if (state_.brush.kind != BrushKind::kNull) canvas().Fill(path, rule, PaintOf(state_.brush, state_.mix));
}

void Player::DrawOpen(const Path& path) { openPath_ ? openPath_->Append(path) : Stroke(path); }

void Player::DrawClosed(const Path& path) {
  // The fill comes before the stroke, which would otherwise lose the inner half of its width.
  // While a path is being collected nothing is painted.
  if (!openPath_) Fill(path, state_.fillRule);
  DrawOpen(path);
}

// `extend` gets a path whose open figure ends at the current position.
void Player::DrawFromPosition(Callback<void(Path&)> extend) {
  Path lone(budget_);
  Path& path = openPath_ ? *openPath_ : lone;
  // An open figure already ends at the position, so successive line records extend one figure and
  // get joins between them.
  if (!path.hasOpenFigure()) path.MoveTo(ToBitmap(state_.position));
  extend(path);
  if (!openPath_) Stroke(lone);
}

void Player::BeginPath() {
  // This drops a finished path as well as one that is still being collected.
  AbortPath();
  openPath_.emplace(budget_);
}

void Player::EndPath() {
  if (!openPath_) return record_.Reject();
  state_.path = std::make_shared<Path>(std::move(*openPath_));
  state_.pathIsOutline = false;
  openPath_.reset();
}

void Player::AbortPath() {
  openPath_.reset();
  state_.path = nullptr;
}

void Player::CloseFigure() { openPath_ ? openPath_->Close() : record_.Reject(); }

// Restoring a state brings a path back any number of times, so each use is paid for.
std::shared_ptr<const Path> Player::TakePath() {
  if (!state_.path) record_.Reject();
  // A path of 500 nodes costs 10000. If the budget refuses, the path stays in the state and the
  // caller draws nothing.
  if (!state_.path || !budget_.Spend(20 * state_.path->nodes().size())) return nullptr;
  return std::exchange(state_.path, nullptr);
}

void Player::FillPath() {
  if (const auto path = TakePath()) Fill(*path, pathFillRule());
}

void Player::StrokePath() {
  if (const auto path = TakePath()) Stroke(*path);
}

void Player::StrokeAndFillPath() {
  const auto path = TakePath();
  if (!path) return;
  Path closed(budget_);
  // Closing the figures makes the stroke run along the whole edge of the filled area, including
  // the side that an open figure lacks.
  path->ForEachFigure([&](Path::Figure figure) {
    for (const Path::Node& node : figure) closed.LineTo(node.point);
    closed.Close();
  });
  Fill(closed, pathFillRule());
  Stroke(closed);
}

void Player::WidenPath() {
  const auto path = TakePath();
  if (!path) return;
  const std::optional<Nib> nib = WideNib();
  const std::optional<Path> dashes = Dashes(*path, nib);
  // Stands in for a hairline pen: a radius of half a pixel and its inverse, already in bitmap
  // space.
  const Nib onePixel = {Matrix::Scaling(0.5, 0.5), Matrix::Scaling(2, 2)};
  // TakePath has emptied the state, so the outline takes the place of the path, and a later
  // FillPath paints the shape of the stroke.
  state_.path = std::make_shared<Path>(gdi::WidenPath(Centered(dashes ? *dashes : *path), nib.value_or(onePixel)));
  state_.pathIsOutline = true;
}

}  // namespace inkcount::gdi
