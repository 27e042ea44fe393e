// The records of clips and regions, and the flood and gradient fills.
#include "platform/gdi/player.h"
#include "platform/gdi/rasterizer.h"

namespace inkcount::gdi {
namespace {

// Read as a whole in front of the rectangles. ReadRegion needs just rectCount, but the other
// members keep it in its place.
struct RegionHeader {
  uint32_t size, kind, rectCount, rectBytes;
  RecordBounds bounds;
};

// Laid out as in the record. The colour levels have 16 bits and Shade divides them by 256, so
// 0xFF00 becomes 255.
struct Vertex {
  Point32 point;
  std::array<uint16_t, 3> rgb;
  uint16_t alpha;
};

// Fills the path with the colours of the plane through three points of the bitmap and their vertices' colours.
void Shade(const Path& path, const Matrix& points, const std::array<Vertex, 3>& vertices, Canvas target) {
  // `points` takes (0, 0), (1, 0) and (0, 1) to the three vertices, so its inverse turns a pixel
  // into the shares that the second and third vertex have in its colour. Points on one line give
  // no inverse, and nothing is drawn.
  const std::optional<Matrix> toShares = points.Inverse();
  if (!toShares) return;
  List<Color> row(path.budget());
  FillPath(path, FillRule::kNonZero, target.window(), [&](int32_t y, int32_t left, int32_t right) {
    if (!path.budget().Spend(int64_t{8} * (right - left)) || !row.Resize(right - left)) return;
    // Samples at the centre of the pixel. `step` is the change of the shares for one pixel to the
    // right, which spares the inner loop the matrix.
    const Point first = toShares->Map({left + 0.5, y + 0.5}), step = toShares->MapDistance({1, 0});
    // The row is reused from span to span, and the channels are OR-ed in below, so the colour bits
    // of the last span must go first.
    std::fill(row.begin(), row.end(), kBlack);
    for (int channel = 0; channel < 3; ++channel) {
      const auto level = [&](int vertex) { return vertices[vertex].rgb[channel] / 256.0; };
      const Point slopes = {level(1) - level(0), level(2) - level(0)};
      const double start = level(0) + Dot(first, slopes), change = Dot(step, slopes);
      for (int32_t i = 0; i < right - left; ++i) {
        // The channels go to bits 16, 8 and 0. A pixel centre at the edge can give a level
        // slightly outside 0 to 255, and saturating keeps it out of the neighbouring channel.
        row[i] |= SaturateCast<uint8_t>(start + change * i) << (16 - 8 * channel);
      }
    }
    target.Combine(y, left, row.span(), {.rop = Rop::kSourceCopy});
  });
}

// Delivers the spans that can be reached from a pixel of the window without crossing a corner.
void Flood(int32_t startX, int32_t startY, const Rect& window, Budget& budget,
           Callback<bool(int32_t x, int32_t y)> floods, SpanSink sink) {
  constexpr int64_t kPixelSteps = 20;
  List<uint8_t> reached(budget);
  // One bit for each pixel, rounded up: a window of 10 by 10 needs 100 bits, and 100 / 8 + 1 is 13
  // bytes.
  if (!reached.Resize(window.area() / 8 + 1)) return;
  const auto bitOf = [&](int32_t x, int32_t y) { return int64_t{y - window.top} * window.width() + x - window.left; };
  // The window is tested first, because outside it bitOf would point outside `reached`. The bits
  // are needed as well as the colours: a painted pixel may still look like one to flood, and the
  // loop would come back to it.
  const auto isOpen = [&](int32_t x, int32_t y) {
    return window.Contains(x, y) && !(reached[bitOf(x, y) / 8] >> bitOf(x, y) % 8 & 1) && floods(x, y);
  };
  List<Point32> seeds(budget);
  for (seeds.Add({startX, startY}); !seeds.empty() && budget.Spend(kPixelSteps);) {
    const auto [x, y] = seeds.back();
    seeds.Truncate(seeds.size() - 1);
    // A seed may have been reached from another row since it was laid.
    if (!isOpen(x, y)) continue;
    int32_t left = x, right = x + 1;
    while (isOpen(left - 1, y)) --left;
    while (isOpen(right, y)) ++right;
    if (!budget.Spend(kPixelSteps * (right - left))) return;
    // Marked before the sink paints, since painting changes the colours that `floods` looks at.
    for (int64_t bit = bitOf(left, y); bit < bitOf(right, y); ++bit) reached[bit / 8] |= 1 << bit % 8;
    for (const int32_t row : {y - 1, y + 1}) {
      bool wasOpen = false;
      for (int32_t column = left; column < right; ++column) {
        // The exchange hands back the answer for the previous column, so a seed is laid just where
        // a run begins. Columns that are open, open, closed, open get seeds at the first and the
        // fourth.
        if (!std::exchange(wasOpen, isOpen(column, row)) && wasOpen) seeds.Add({column, row});
      }
    }
    sink(y, left, right);
  }
}

}  // namespace

std::optional<Region> Player::ReadRegion(const Matrix& matrix, const Rect& window) {
  // The count is read from the header before the rectangles that follow it.
  const Items<EmfRect> rects = record_.NextItems<EmfRect>(record_.Next<RegionHeader>().rectCount);
  if (record_.bad()) return std::nullopt;
  Path path(budget_);
  for (size_t i = 0; i < rects.size(); ++i) path.AddBox(BoxOf(rects[i]), matrix);
  // Rectangles may overlap, and even-odd would cut holes where two of them do.
  return Region(path, FillRule::kNonZero, window);
}

Region Player::RegionOf(const Box& logical) {
  Path path(budget_);
  path.AddBox(logical, toBitmap_);
  return {path, FillRule::kNonZero, bitmap_.bounds()};
}

// Keeps `visible` in step with the clip, which is why the handlers here change the clip through
// it.
void Player::SetClip(Region clip) {
  // Must come before the next line, which moves `clip` away.
  state_.visible = std::make_shared<Region>(clip.Combine(RegionOp::kAnd, *state_.metaRegion));
  state_.clip = std::make_shared<Region>(std::move(clip));
}

void Player::CombineClip(RegionOp op, const Region& region) {
  // The operation can come straight from a record and so hold a number outside the enumeration.
  // The test relies on kAnd being the lowest value and kCopy the highest.
  if (op < RegionOp::kAnd || op > RegionOp::kCopy) return record_.Reject();
  SetClip(state_.clip->Combine(op, region));
}

void Player::IntersectClipRect(EmfRect rect) { CombineClip(RegionOp::kAnd, RegionOf(BoxOf(rect))); }

void Player::ExcludeClipRect(EmfRect rect) { CombineClip(RegionOp::kDiff, RegionOf(BoxOf(rect))); }

// Unlike every other region, this one is in pixels of the reference device.
void Player::SelectClipRegion(uint32_t size, RegionOp op) {
  // A copy without region data removes the clip. Other operations go on to read a region.
  if (size == 0 && op == RegionOp::kCopy) return SetClip({budget_, Rect::Everything()});
  if (const auto region = ReadRegion(state_.mapping.referenceToBitmap(), bitmap_.bounds())) CombineClip(op, *region);
}

void Player::SelectClipPath(RegionOp op) {
  if (const auto path = TakePath()) CombineClip(op, {*path, pathFillRule(), bitmap_.bounds()});
}

void Player::OffsetClip(Point32 offset) {
  // Mapped as a distance, so the origins of the mapping don't count. At 0.25 pixels a unit, an
  // offset of 10 is 2.5 pixels, which Snap brings to a whole number.
  const Point shift = toBitmap_.MapDistance(offset);
  SetClip(state_.clip->Shifted(Snap(shift.x), Snap(shift.y)));
}

void Player::SetMetaRegion() {
  // Takes what is visible now, so the meta region can shrink but not grow. The clip then starts
  // again from everything, which leaves the visible region as it was. The other order would lose
  // the old clip.
  state_.metaRegion = state_.visible;
  SetClip({budget_, Rect::Everything()});
}

void Player::DrawRegion(const Paint& paint) {
  if (const auto region = ReadRegion(toBitmap_, canvas().window())) canvas().Fill(*region, paint);
}

void Player::FillRegion(RecordBounds, uint32_t, uint32_t brush) {
  if (const std::optional<Brush> found = BrushAt(brush)) DrawRegion(PaintOf(*found, state_.mix));
}

void Player::InvertRegion(RecordBounds, uint32_t) { DrawRegion({.rop = Rop::kInvert}); }

void Player::PaintRegion(RecordBounds, uint32_t) { DrawRegion(PaintOf(state_.brush, state_.mix)); }

void Player::FrameRegion(RecordBounds, uint32_t, uint32_t brush, Point32 thickness) {
  const Point scales = AxisScales(toBitmap_);
  // A thin frame that scales to less than a pixel still gets one.
  const int32_t dx = std::max(1, Snap(std::abs(thickness.x * scales.x)));
  const int32_t dy = std::max(1, Snap(std::abs(thickness.y * scales.y)));
  const std::optional<Brush> found = BrushAt(brush);
  // Where the window cuts the region off, a frame would show unless that is far enough away.
  const auto region = ReadRegion(toBitmap_, Rect::Within(bitmap_.bounds().box().Grown(std::max(dx, dy))));
  if (!found || !region) return;
  // Keeps the pixels whose neighbours at this distance on both sides are in the region too. For a
  // row from 10 to 20 and x = 2, the shifted rows are 12 to 22 and 8 to 18, which leaves 12 to 18.
  const auto shrunk = [](const Region& whole, int32_t x, int32_t y) {
    return whole.Combine(RegionOp::kAnd, whole.Shifted(x, y)).Combine(RegionOp::kAnd, whole.Shifted(-x, -y));
  };
  canvas().Fill(region->Combine(RegionOp::kDiff, shrunk(shrunk(*region, dx, 0), 0, dy)), PaintOf(*found, state_.mix));
}

void Player::FloodFill(Point32 start, ColorRef color, uint32_t mode) {
  enum : uint32_t { kUpToBorder, kOverSurface };
  if (mode > kOverSurface) return record_.Reject();
  if (state_.brush.kind == BrushKind::kNull) return;
  const uint32_t rgb = Resolve(color) & kRgbBits;
  const Point seed = ToBitmap(start);
  const Paint paint = PaintOf(state_.brush, state_.mix);
  Canvas target = canvas();
  // The test accepts pixels that differ from the colour for kUpToBorder, and pixels that equal it
  // for kOverSurface.
  Flood(
      Snap(seed.x), Snap(seed.y), target.window(), budget_,
      [&](int32_t x, int32_t y) { return (bitmap_.At(x, y) == rgb) == (mode == kOverSurface); },
      [&](int32_t y, int32_t left, int32_t right) { target.Fill(y, left, right, paint); });
}

void Player::GradientFill(RecordBounds, uint32_t vertexCount, uint32_t shapeCount, uint32_t mode) {
  enum : uint32_t { kAcross, kDown, kTriangles };
  // A rectangle is given by two opposite corners. An unknown mode counts as a rectangle until it
  // is rejected below.
  const size_t corners = mode == kTriangles ? 3 : 2;
  const Items<Vertex> vertices = record_.NextItems<Vertex>(vertexCount);
  const Items<uint32_t> indices = record_.NextItems<uint32_t>(SizeProduct(shapeCount, corners));
  // Checks the indices before anything is drawn, so a record with a bad one leaves the bitmap
  // untouched.
  for (size_t i = 0; i < indices.size(); ++i) {
    if (indices[i] >= vertices.size()) record_.Reject();
  }
  if (record_.bad() || mode > kTriangles) return record_.Reject();

  // The charge for a shape is due even if it covers no pixel, which bounds the work for long lists
  // of tiny shapes. The number of indices is a multiple of `corners`, so i + 1 and i + 2 stay
  // within the list.
  for (size_t i = 0; i < indices.size() && budget_.Spend(300); i += corners) {
    const Vertex a = vertices[indices[i]], b = vertices[indices[i + 1]];
    Path path(budget_);
    if (mode == kTriangles) {
      const Vertex c = vertices[indices[i + 2]];
      for (const Vertex& vertex : {a, b, c}) path.LineTo(ToBitmap(vertex.point));
      Shade(path, Spanning(a.point, b.point, c.point).Then(toBitmap_), {a, b, c}, canvas());
    } else {
      // Takes (0, 0) to a and (1, 1) to b, whichever way round the two corners lie.
      const Matrix box =
          Spanning(a.point, Point32{b.point.x, a.point.y}, Point32{a.point.x, b.point.y}).Then(toBitmap_);
      path.AddBox({0, 0, 1, 1}, box);
      // Giving one of the other two corners the colour of a keeps the colour constant in that
      // direction: down for kAcross, across for kDown.
      Shade(path, box, {a, mode == kAcross ? b : a, mode == kAcross ? a : b}, canvas());
    }
  }
}

}  // namespace inkcount::gdi
