/*
 * Finds the pixels of a path and hands them to a sink a row at a time. Fills other than upright
 * boxes are cut into tiles: the path is confined to the tile, Cairo draws it into a mask, and the
 * mask's rows go out as 64-bit words. FillPath reads those words as runs of set bits,
 * FillPathSmoothly as one byte of coverage per pixel. Hairlines are stepped here without Cairo.
 * All of it draws on the path's budget, mostly before the work is done, so output may stop partway
 * when that runs out.
 */
#include "platform/gdi/rasterizer.h"

#include <cairo.h>

#include <array>
#include <bit>
#include <memory>
#include <numeric>

namespace inkcount::gdi {
namespace {

static_assert(std::endian::native == std::endian::little, "The leftmost pixel of a mask word is its lowest bit");

constexpr int64_t kMaskSteps = 2000;
constexpr int64_t kEdgeSteps = 60;
constexpr int64_t kSpanSteps = 60;

// The tile size bounds the memory of one mask, and `edgeRowSteps` is the price of taking one edge
// through one row. A full sharp tile needs 8192 / 8 * 8192 bytes, which is 8 MiB; a smooth one
// needs 2048 * 2048, which is 4 MiB.
struct MaskKind {
  cairo_format_t format;
  cairo_antialias_t antialias;
  int32_t tileSize;
  int64_t edgeRowSteps;
};
constexpr MaskKind kSharp = {CAIRO_FORMAT_A1, CAIRO_ANTIALIAS_NONE, 8192, 12};
constexpr MaskKind kSmooth = {CAIRO_FORMAT_A8, CAIRO_ANTIALIAS_GRAY, 2048, 50};

// Adds the line with whatever lies outside the box pressed flat against its sides, which leaves the winding numbers
// inside as they are.
void AddConfinedLine(Point from, Point to, const Box& box, Path& out) {
  const auto add = [&](Point p) {
    out.LineTo({std::clamp(p.x, box.x0, box.x1) - box.x0, std::clamp(p.y, box.y0, box.y1) - box.y0});
  };
  std::array<double, 4> crossings;
  size_t count = 0;
  const auto cross = [&](double start, double end, double side) {
    // Passing this test means that start and end differ, so the division below cannot be by zero.
    if ((start < side) == (end < side)) return;
    const double t = (side - start) / (end - start);
    // An insertion sort by share of the length. Each side adds at most one crossing, so four
    // places are enough.
    size_t at = count++;
    for (; at > 0 && crossings[at - 1] > t; --at) crossings[at] = crossings[at - 1];
    crossings[at] = t;
  };
  cross(from.x, to.x, box.x0);
  cross(from.x, to.x, box.x1);
  cross(from.y, to.y, box.y0);
  cross(from.y, to.y, box.y1);
  // Between neighbouring crossings the line stays on one side of each border, so clamping the ends
  // of a piece clamps all of it. From (-10, 5) to (30, 5) in a box 20 wide, the shares are 0.25
  // and 0.75, and the points added are (0, 5), (20, 5) and (20, 5) again for the end.
  for (size_t i = 0; i < count; ++i) add(from + (to - from) * crossings[i]);
  add(to);
}

// The path as a tile sees it, from its own corner. Each figure ends where it began.
Path Confine(const Path& path, const Rect& tile) {
  Path confined(path.budget());
  path.ForEachFigure([&](Path::Figure figure) {
    // One or two points enclose no area.
    if (figure.size() < 3) return;
    // Beginning at the last point makes the closing edge the first one drawn. A line of no length
    // crosses no side, so the call below adds just that point, clamped.
    Point from = figure.back().point;
    AddConfinedLine(from, from, tile.box(), confined);
    for (const Path::Node& node : figure) {
      AddConfinedLine(from, node.point, tile.box(), confined);
      from = node.point;
    }
    confined.Close();
  });
  return confined;
}

// At least as many as there are pairs of edges that overlap along one axis. Only those can cross.
int64_t OverlappingPairs(const Path& confined, double Point::*axis, int32_t extent) {
  const auto nodes = confined.nodes();
  const size_t buckets = std::min<size_t>(nodes.size(), extent);
  const auto bucket = [&](size_t node) { return static_cast<size_t>(nodes[node].point.*axis / extent * buckets); };
  // Two more than the buckets: a coordinate equal to the extent falls into bucket number
  // `buckets`, and the count goes one place further.
  List<int32_t> endedBefore(confined.budget());
  if (!endedBefore.Resize(buckets + 2)) return 0;
  int64_t edges = 0, apart = 0;
  for (size_t i = 1; i < nodes.size(); ++i) {
    if (!nodes[i].starts) ++endedBefore[std::max(bucket(i - 1), bucket(i)) + 1], ++edges;
  }
  // After this, endedBefore[k] is the number of edges whose last bucket comes before k. With edges
  // over buckets 0-1, 1-2 and 3-3, the third finds two that ended before it, so of 3 pairs 1 is
  // left: the two that share bucket 1.
  std::partial_sum(endedBefore.begin(), endedBefore.end(), endedBefore.begin());
  for (size_t i = 1; i < nodes.size(); ++i) {
    if (!nodes[i].starts) apart += endedBefore[std::min(bucket(i - 1), bucket(i))];
  }
  return edges * (edges - 1) / 2 - apart;
}

// Scan conversion steps each edge through its rows, and sorts edges past each other where they cross.
int64_t ScanSteps(const Path& confined, const Rect& tile, const MaskKind& kind) {
  constexpr size_t kFewEdges = 100;
  const auto nodes = confined.nodes();
  double rows = 0;
  for (size_t i = 1; i < nodes.size(); ++i) {
    if (!nodes[i].starts) rows += std::abs(nodes[i].point.y - nodes[i - 1].point.y);
  }
  // Edges that cross overlap along both axes, so the smaller count still bounds the crossings. Up
  // to 100 nodes there are at most 99 edges and 4851 pairs, which are left out of the price.
  const int64_t crossings = nodes.size() <= kFewEdges ? 0
                                                      : std::min(OverlappingPairs(confined, &Point::x, tile.width()),
                                                                 OverlappingPairs(confined, &Point::y, tile.height()));
  return kMaskSteps + std::ssize(nodes) * kEdgeSteps + static_cast<int64_t>(rows) * kind.edgeRowSteps + 2 * crossings;
}

// Cairo writes straight into `mask`, which has to hold `stride` bytes for every row of the tile.
bool DrawMask(const Path& confined, FillRule rule, const MaskKind& kind, const Rect& tile, uint8_t* mask, int stride) {
  const std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create_for_data(mask, kind.format, tile.width(), tile.height(), stride),
      cairo_surface_destroy);
  const std::unique_ptr<cairo_t, decltype(&cairo_destroy)> context(cairo_create(surface.get()), cairo_destroy);
  cairo_t* cairo = context.get();
  cairo_set_antialias(cairo, kind.antialias);
  cairo_set_fill_rule(cairo, rule == FillRule::kEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);

  // A slanted line, which covers nothing, keeps Cairo from cutting an upright path into boxes: a grid has millions.
  cairo_move_to(cairo, 0, 0);
  cairo_line_to(cairo, 0.25, 0.25);
  cairo_close_path(cairo);
  for (const Path::Node& node : confined.nodes()) {
    (node.starts ? cairo_move_to : cairo_line_to)(cairo, node.point.x, node.point.y);
  }
  cairo_fill(cairo);
  // Drawing must have reached the memory before the caller reads it.
  cairo_surface_flush(surface.get());
  // A Cairo context keeps its first error, also one from creating the surface, so asking once at
  // the end covers every call above.
  return cairo_status(cairo) == CAIRO_STATUS_SUCCESS;
}

// Takes a row of a tile's mask, padded with zeros to whole words of 64 bits.
using MaskRowSink = Callback<void(int32_t y, const Rect& tile, std::span<const uint64_t> words)>;

void ScanTile(const Path& path, FillRule rule, const MaskKind& kind, const Rect& tile, MaskRowSink sink) {
  Budget& budget = path.budget();
  const Path confined = Confine(path, tile);
  if (confined.empty() || !budget.Spend(ScanSteps(confined, tile, kind))) return;
  // Cairo's stride is rounded up to whole words: 70 sharp pixels take 12 bytes by its reckoning
  // and 2 words here.
  const int rowWords = UnitsFor(cairo_format_stride_for_width(kind.format, tile.width()), sizeof(uint64_t));
  List<uint64_t> mask(budget);
  if (!mask.Resize(SizeProduct(rowWords, tile.height()))) return;
  if (!DrawMask(confined, rule, kind, tile, reinterpret_cast<uint8_t*>(mask.begin()), rowWords * sizeof(uint64_t))) {
    // A failure in Cairo is treated like a budget that has run out.
    return budget.Exhaust();
  }
  for (int32_t row = 0; row < tile.height() && !budget.exhausted(); ++row) {
    sink(tile.top + row, tile, mask.span().subspan(row * rowWords, rowWords));
  }
}

void ScanTiles(const Path& path, FillRule rule, const MaskKind& kind, const Rect& window, MaskRowSink sink) {
  if (path.empty()) return;
  const Rect area = Rect::Around(path.Bounds()).Intersect(window);
  if (area.empty()) return;
  // Tiles go from left to right and then down, so in an area wider than one tile the rows come
  // back to the top with each tile. Sinks cannot count on rows in order.
  for (int32_t top = area.top; top < area.bottom; top += kind.tileSize) {
    for (int32_t left = area.left; left < area.right; left += kind.tileSize) {
      if (!path.budget().Spend(kMaskSteps / 10 + std::ssize(path.nodes()))) return;
      ScanTile(path, rule, kind, area.Intersect({left, top, left + kind.tileSize, top + kind.tileSize}), sink);
    }
  }
}

void TraceLine(Point start, Point end, const Rect& window, Budget& budget, SpanSink sink) {
  const int32_t x = Snap(start.x), y = Snap(start.y), dx = Snap(end.x) - x, dy = Snap(end.y) - y;
  const bool steep = std::abs(dy) > std::abs(dx);
  const int32_t from = steep ? y : x, run = steep ? dy : dx;
  // The pixels run from `first` up to but not including `last`, whichever way the line goes, and
  // leave out its end. From 10 to 4 that is 5 to 10. A line of no length gets an empty range,
  // which also keeps `run` from being zero in the division below.
  const int32_t first = std::max(run > 0 ? from : from + run + 1, steep ? window.top : window.left);
  const int32_t last = std::min(run > 0 ? from + run : from + 1, steep ? window.bottom : window.right);
  if (first >= last) return;
  if (dy == 0) {
    if (window.Contains(first, y)) sink(y, first, last);
    return;
  }
  if (!budget.Spend(int64_t{10} * (last - first))) return;
  const double slope = double(steep ? dx : dy) / run;
  for (int32_t along = first; along < last; ++along) {
    const int32_t across = (steep ? x : y) + static_cast<int32_t>(std::floor((along - from) * slope + 0.5));
    const int32_t column = steep ? across : along, row = steep ? along : across;
    // Only the longer direction has been clipped to the window; the other is tested pixel by
    // pixel.
    if (window.Contains(column, row)) sink(row, column, column + 1);
  }
}

}  // namespace

void FillPath(const Path& path, FillRule rule, const Rect& window, SpanSink sink) {
  Budget& budget = path.budget();
  if (path.IsUprightBox()) {
    const Rect rect = Rect::Within(path.Bounds()).Intersect(window);
    if (rect.empty()) return;
    for (int32_t y = rect.top; y < rect.bottom && budget.Spend(1); ++y) sink(y, rect.left, rect.right);
    return;
  }
  ScanTiles(path, rule, kSharp, window, [&](int32_t y, const Rect& tile, std::span<const uint64_t> words) {
    bool inside = false;
    int32_t x = tile.left, start = 0;
    for (const uint64_t word : words) {
      // Sets a bit wherever a pixel differs from the one to its left, with `inside` standing for
      // the last pixel of the word before. The word 01110 gives 10010: a span starts at 1 and ends
      // before 4.
      for (uint64_t changes = word ^ (word << 1 | uint64_t{inside}); changes; changes &= changes - 1) {
        const int32_t at = x + std::countr_zero(changes);
        if (inside && budget.Spend(kSpanSteps)) sink(y, start, at);
        start = at;
        inside = !inside;
      }
      x += 64;
    }
    // A run that reaches the right side is ended by the padding if there is any. A tile 64 pixels
    // wide has none, and its run is still open here.
    if (inside) sink(y, start, tile.right);
  });
}

void FillPathSmoothly(const Path& path, const Rect& window, CoverageSink sink) {
  ScanTiles(path, FillRule::kNonZero, kSmooth, window,
            [&](int32_t y, const Rect& tile, std::span<const uint64_t> words) {
              // Cutting the bytes to the tile's width drops the padding. They are a view of the
              // tile's mask, which is freed after its last row.
              sink(y, tile.left, {reinterpret_cast<const uint8_t*>(words.data()), static_cast<size_t>(tile.width())});
            });
}

void TraceHairlines(const Path& path, const Rect& window, SpanSink sink) {
  path.ForEachFigure([&](Path::Figure figure) {
    for (size_t i = 1; i < figure.size(); ++i) {
      TraceLine(figure[i - 1].point, figure[i].point, window, path.budget(), sink);
    }
    // As each line omits its last pixel, the next one draws the corner, once. The end of an open
    // figure stays undrawn.
    if (figure.back().closes) TraceLine(figure.back().point, figure.front().point, window, path.budget(), sink);
  });
}

}  // namespace inkcount::gdi
