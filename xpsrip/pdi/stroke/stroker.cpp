// From subpaths and dashes to outlines.
#include "xpsrip/pdi/stroke/stroker.h"

#include <algorithm>
#include <limits>

#include "xpsrip/pdi/stroke/dasher.h"
#include "xpsrip/pdi/stroke/subpath_reader.h"

namespace inkcount {
namespace {

// Takes subpaths from a reader one at a time, cuts them into dashes unless the pattern is solid,
// and turns each run of vertices into polygons or a device box. Whole subpaths, dashes and lone
// vertices share one path through the run code, which picks between dots, box, segments and a
// single outline. The join that closes a subpath follows its runs. One polygon builder serves the
// whole stroke, and the first failure ends it.
constexpr size_t kPointsOfALongPath = 350;
// The half width of a line one pixel wide, whose caps and joins hardly show.
constexpr double kThinHalfWidth = 0.5;

// Reads the vertices on both sides, so `index` must be neither the first nor the last.
PDIStrokeCorner CornerAt(std::span<const PDIStrokeVertex> vertices, size_t index) {
  const PDIStrokeVertex& v = vertices[index];
  if (v.inKind != PDIStrokeVertexKind::kLine || v.outKind != PDIStrokeVertexKind::kLine) return {v};
  // The directions have unit length, so each dot product is a segment's length: segments of 3 and
  // 5 give a room of 3.
  return {v, std::min(Dot(v.at - vertices[index - 1].at, v.in), Dot(vertices[index + 1].at - v.at, v.out))};
}

class Stroker {
 public:
  Stroker(const PDIStrokePen& pen, const PDIDashPattern& dash, PDIStrokeBuffers& buffers, const PDIStrokeOutput& output)
      : pen_(pen), dash_(dash), buffers_(buffers), output_(output), builder_(pen, buffers.polygon, output.polygon) {}

  PDIError Stroke(const PDIPath& path) {
    // The count covers the whole path, so many short subpaths can reach it together.
    perSegment_ = output_.rectangle && dash_.isSolid() && path.points.size() >= kPointsOfALongPath;
    const auto strokeRun = [this](const PDIStrokeRun& run) { return StrokeRun(run); };
    std::optional<PDIDasher> dasher;
    if (!dash_.isSolid()) dasher.emplace(pen_, dash_, buffers_.dash, strokeRun);

    // Where a dash falls depends on the length of all that comes before it, seen or not.
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // Outside the interest a curve is taken for its chord, which is shorter and would shift every
    // later dash; hence the infinite box.
    const PDIBoxD interest = dasher ? PDIBoxD{}.Grown(kInfinity) : pen_.toDevice.MapBox(pen_.reach);
    PDISubpathReader reader(pen_, path, interest, buffers_.vertices);
    for (PDIStrokeSubpath subpath;;) {
      // Each call reuses the vertex buffer, so a subpath must be stroked completely before the
      // next is read.
      RETURN_IF_FAILED(reader.Next(subpath));
      if (subpath.vertices.empty()) return PDIError::kOk;
      // Nothing lifts this again: later subpaths of the path are stroked without long miters too.
      if (subpath.forbidsMiters) builder_.ForbidMiters();
      RETURN_IF_FAILED(StrokeSubpath(subpath, dasher));
    }
  }

 private:
  PDIError StrokeSubpath(const PDIStrokeSubpath& subpath, std::optional<PDIDasher>& dasher) {
    if (subpath.vertices.size() == 1) {
      if (!ShowsLoneVertex(subpath) || (dasher && !dasher->StartsInDash())) return PDIError::kOk;
      return StrokeRun({subpath.vertices, pen_.startCap, pen_.endCap});
    }

    // A solid line leaves this true; otherwise the dasher's answer decides whether a closing join
    // is due.
    bool reachesEnd = true;
    if (dasher) {
      RETURN_IF_FAILED(dasher->PDIStrokeDashSubpath(subpath, reachesEnd));
    } else {
      RETURN_IF_FAILED(StrokeRun(subpath.closed ? PDIStrokeRun{subpath.vertices}
                                                : PDIStrokeRun{subpath.vertices, pen_.startCap, pen_.endCap}));
    }
    return subpath.closed && reachesEnd ? AddClosingJoin(subpath.vertices) : PDIError::kOk;
  }

  bool ShowsLoneVertex(const PDIStrokeSubpath& subpath) const {
    if (pen_.client == RMClientKind::kHairlines || pen_.dashCap == PDILineCap::kRound) return true;
    return pen_.isXPS() && !subpath.closed && (pen_.startCap != PDILineCap::kFlat || pen_.endCap != PDILineCap::kFlat);
  }

  bool DrawsDotsOnly() const {
    return dash_.mode() == PDIDashMode::kVertexDots || pen_.join == PDILineJoin::kLikeDashCap;
  }

  PDIError StrokeRun(const PDIStrokeRun& run) {
    // Dots come first, or a run of two vertices could turn into a box.
    if (DrawsDotsOnly()) return AddDots(run.vertices);
    if (const std::optional<PDIBox> box = AsRectangle(run)) return (*output_.rectangle)(*box);
    // A single vertex has no segment, so AddSegments would draw nothing for it.
    return perSegment_ && run.vertices.size() > 1 ? AddSegments(run) : AddOutline(run);
  }

  // On this short cut the dash cap stands for both ends.
  std::optional<PDIBox> AsRectangle(const PDIStrokeRun& run) const {
    const bool boxyCaps =
        pen_.dashCap == PDILineCap::kFlat || pen_.dashCap == PDILineCap::kSquare || pen_.halfWidth <= kThinHalfWidth;
    if (!output_.rectangle || run.vertices.size() != 2 || pen_.userSpace || !boxyCaps) return std::nullopt;
    const PDIStrokeVertex& start = run.vertices[0];
    const PDIPointD end = run.vertices[1].at;
    // A curve's chord may be upright while its tangent slants, so the direction is checked as well
    // as the ends.
    const bool vertical = start.at.x == end.x && start.out.x == 0;
    if (!vertical && !(start.at.y == end.y && start.out.y == 0)) return std::nullopt;

    // With a half width of 2, a line from (10, 20) to (10, 50) gives the box 8, 20, 12, 50 with
    // flat caps and 8, 18, 12, 52 with square ones.
    const double along = pen_.dashCap == PDILineCap::kFlat ? 0 : pen_.halfWidth;
    const PDIPointD margin = vertical ? PDIPointD{pen_.halfWidth, along} : PDIPointD{along, pen_.halfWidth};
    PDIBoxD box = PDIBoxD::Around(start.at);
    box.Include(end);
    return PDIBoxD{box.x0 - margin.x, box.y0 - margin.y, box.x1 + margin.x, box.y1 + margin.y}.As<float>();
  }

  PDIError AddOutline(const PDIStrokeRun& run) {
    const std::span<const PDIStrokeVertex> v = run.vertices;
    const size_t last = v.size() - 1;
    // A cap expects an arriving line, so the start is passed its direction reversed. That leads
    // from the right side to the left, where the joins begin.
    builder_.AddCap(run.startCap, v[0].at, -v[0].out);
    for (size_t i = 1; i < last; ++i) builder_.AddJoin(CornerAt(v, i));
    builder_.AddCap(run.endCap, v[last].at, last == 0 ? v[0].out : v[last].in);
    // With four vertices the joins run 1, 2, then after the end cap 2, 1. Stopping at 1 keeps the
    // unsigned index from wrapping when there are only one or two.
    for (size_t i = last; i > 1; --i) builder_.AddJoin(CornerAt(v, i - 1).Reversed());
    return builder_.Emit();
  }

  // Inner ends are flat, and a wedge fills the outer gap at each turn: four vertices give three
  // outlines and up to two wedges.
  PDIError AddSegments(const PDIStrokeRun& run) {
    const size_t last = run.vertices.size() - 1;
    for (size_t i = 1; i <= last; ++i) {
      RETURN_IF_FAILED(AddOutline({run.vertices.subspan(i - 1, 2), i == 1 ? run.startCap : PDILineCap::kFlat,
                                   i == last ? run.endCap : PDILineCap::kFlat}));
      if (i < last) RETURN_IF_FAILED(AddWedge(run.vertices[i]));
    }
    return PDIError::kOk;
  }

  PDIError AddDots(std::span<const PDIStrokeVertex> vertices) {
    for (const PDIStrokeVertex& v : vertices) RETURN_IF_FAILED(AddOutline({{&v, 1}, pen_.dashCap, pen_.dashCap}));
    return PDIError::kOk;
  }

  // The outline of a closed subpath ends flat on either side of its first vertex; this fills the gap between.
  PDIError AddClosingJoin(std::span<const PDIStrokeVertex> vertices) {
    const bool mitered = pen_.join == PDILineJoin::kMiter || pen_.join == PDILineJoin::kClippedMiter ||
                         pen_.join == PDILineJoin::kDeadBandMiter || pen_.join == PDILineJoin::kDeadBandClippedMiter;
    // In user space the half width is not in pixels, so the thin limit cannot be applied.
    // Elsewhere only a miter reaches far enough to show on a thin line.
    const bool shows = pen_.userSpace || pen_.halfWidth > kThinHalfWidth || mitered;
    const PDIStrokeVertex& first = vertices.front();
    const PDIStrokeVertex& last = vertices.back();
    // The cross product is also zero where the line doubles straight back, and there a round join
    // still adds something.
    const bool turns = Cross(last.in, first.out) != 0 || pen_.join == PDILineJoin::kRound;
    if (vertices.size() < 3 || DrawsDotsOnly() || !shows || !turns) return PDIError::kOk;
    return AddWedge({first.at, last.in, first.out, last.inKind, first.outKind});
  }

  // The join on the outer side of a turn, as a polygon of its own.
  PDIError AddWedge(const PDIStrokeVertex& vertex) {
    if (vertex.in == vertex.out) return PDIError::kOk;
    const PDIStrokeCorner corner{vertex};
    // The builder wants a right turn. From (1, 0) to (0, 1) the product is 1, a left turn;
    // reversed, it goes from (0, -1) to (-1, 0), with -1.
    builder_.AddWedge(Cross(vertex.in, vertex.out) > 0 ? corner.Reversed() : corner);
    return builder_.Emit();
  }

  const PDIStrokePen& pen_;
  const PDIDashPattern& dash_;
  PDIStrokeBuffers& buffers_;
  const PDIStrokeOutput& output_;
  PDIStrokePolygonBuilder builder_;
  bool perSegment_ = false;
};

}  // namespace

PDIError PDIStrokeOutline(const PDIStrokeSetup& setup, const PDIPath& path, PDIStrokeBuffers& buffers,
                          const PDIStrokeOutput& output) {
  if (path.empty()) return PDIError::kOk;
  if (path.flags.has(PDIPathFlag::kUnstrokable)) return PDIError::kBadDimensions;
  const std::optional<PDIStrokePen> pen = PDIStrokePen::From(setup);
  // No pen means nothing to draw, which counts as success.
  return pen ? Stroker(*pen, setup.dash, buffers, output).Stroke(path) : PDIError::kOk;
}

}  // namespace inkcount
