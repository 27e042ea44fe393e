// The figures of a PathGeometry gather in the engine's current path, which nothing else uses between its two tags.

#include "xpsrip/xps/page/geometry/geometry_elements.h"

#include <optional>

#include "xpsrip/base/scope_guard.h"
#include "xpsrip/pdi/ops/path_ops.h"
#include "xpsrip/xps/page/geometry/abbreviated.h"
#include "xpsrip/xps/page/geometry/arc.h"
#include "xpsrip/xps/page/geometry/scanner.h"
#include "xpsrip/xps/page/markup_object.h"
#include "xpsrip/xps/page/resources/static_resource.h"

namespace inkcount {
namespace {

using enum XPSElementId;

// Tries the text as a resource reference first and reads it as abbreviated geometry only if that
// fails. A reference that resolves to another type of resource is an error and gets no second
// reading.
XPSErrorCode XPSST_RscRefAbbrGeomFParse(XPSParser& parser, XPSText text, Ref<XPSResource>& result) {
  XPSJob& job = parser.job();
  if (XPSST_RscRefParse(parser, text, result) == XPSErrorCode::kOk) {
    return XPSCheckResourceType(job, *result, XPSGeometry::kType);
  }
  Ref<XPSGeometry> geometry = MakeRef<XPSGeometry>(job.pool, job.pool);
  // A failed allocation joins the parse errors here, so both are reported by the one line below.
  const XPSErrorCode status =
      geometry ? XPSAbbrGeometryToPath(*job.pdiState, text, *geometry) : XPSErrorCode::kOutOfMemory;
  if (Failed(status)) return XPSReportError(job, status, "XPS error in XPSST_RscRefAbbrGeomFParse()\n");
  result = std::move(geometry);
  return XPSErrorCode::kOk;
}

// Owns the geometry from Start to End. In between, the child figures add to the engine's path and
// touch the geometry only to note which of them are unfilled; End then moves the outline into it.
class XPSPathGeometryElement final : public XPSElementOf<kPathGeometry> {
 public:
  XPSGeometry& geometry() const { return *geometry_; }

 private:
  XPSErrorCode Start(XPSParser& parser) override {
    // Leftover operations would become part of this geometry and would shift the positions that
    // the figures record in move_.
    PDIRnewpath(*parser.job().pdiState);
    geometry_ = MakeRef<XPSGeometry>(parser.pool(), parser.pool());
    return geometry_ ? XPSErrorCode::kOk : XPSReportOutOfMemory(parser.job());
  }

  XPSErrorCode End(XPSParser& parser, XPSErrorCode status) override {
    XPSJob& job = parser.job();
    PDIContext& context = *job.pdiState;
    // Empties the path on every way out, including the early return for a status that had already
    // failed.
    const ScopeGuard emptyPath([&] { PDIRnewpath(context); });
    RETURN_IF_FAILED(status);
    RETURN_IF_FAILED(attributes.figures ? XPSAbbrGeometryToPath(context, attributes.figures, *geometry_)
                                        : XPSGeometryTakePath(context, *geometry_));
    // Even when it is absent, the attribute overrides an F command among the figures.
    const bool nonZero = attributes.fillRule == XPSST_FillRule::kNonZero;
    // Has to follow the reading of the figures, which may have set a rule of their own.
    geometry_->fillRule = nonZero ? PDIFillRule::kNonZero : PDIFillRule::kEvenOdd;
    RETURN_IF_FAILED(XPSExpectResource(job, attributes.transform, geometry_->transform));
    // Gives the geometry away, so geometry() must not be called after this.
    return XPSSetCreatedObject(job, *this, std::move(geometry_), attributes.key);
  }

  Ref<XPSGeometry> geometry_;
};

class XPSPathFigureElement final : public XPSElementOf<kPathFigure> {
  XPSErrorCode Start(XPSParser& parser) override {
    XPSJob& job = parser.job();
    // Both sources would supply the outline, and End reads only the attribute when it is there, so
    // child figures would be lost without a word.
    if (ParentAs<XPSPathGeometryElement>()->attributes.figures) {
      return XPSReportError(job, XPSErrorCode::kInvalidAttribute,
                            "Path Geometry Figures attribute and PathGeometry.Figures element are mutually exclusive");
    }
    // A start point that is absent or can't be read is no error: the figure then begins at the
    // default point.
    const PDIPoint start = XPSGeometryScanner(attributes.startPoint).NextPair().value_or(PDIPoint{});
    if (Failed(PDIRmovetods(*job.pdiState, start))) {
      return XPSReportError(job, XPSErrorCode::kPdiError, "XPS PDI error in XPSPathFigureStart()");
    }
    // The move just added is the last operation. If the path now holds five operations, its
    // position is 5 - 1 = 4.
    move_ = PDIRcurrentpath(*job.pdiState).ops.size() - 1;
    return XPSErrorCode::kOk;
  }

  XPSErrorCode End(XPSParser& parser, XPSErrorCode status) override {
    RETURN_IF_FAILED(status);
    XPSJob& job = parser.job();
    // A figure that is only a move is neither closed nor noted as unfilled, whatever its
    // attributes say.
    if (!XPSPathHasSegments(*job.pdiState)) return XPSErrorCode::kOk;
    if (attributes.isClosed.value_or(false) && Failed(PDIRclosepath(*job.pdiState))) {
      return XPSReportError(job, XPSErrorCode::kPdiError, "XPS PDI error in XPSPathFigureEnd()");
    }
    XPSGeometry& geometry = ParentAs<XPSPathGeometryElement>()->geometry();
    // An absent IsFilled means filled. Figures end in document order, so the positions are pushed
    // in ascending order, which the binary search in ForEachFigure relies on.
    if (!attributes.isFilled.value_or(true) && !geometry.unfilledFigures.Push(move_)) return XPSReportOutOfMemory(job);
    return XPSErrorCode::kOk;
  }

  // Position of this figure's move among the operations of the current path, kept from Start until
  // End knows whether the figure has segments.
  size_t move_ = 0;
};

// Runs `append` with the segments that it adds marked as the element says.
template <typename Append>
XPSErrorCode AppendMarked(PDIContext& context, const XPSSegmentAttributes& attributes, Append append) {
  // The flags belong to the context and outlast this element, so they are put back however
  // `append` returns. Otherwise one unstroked segment would leave those after it unstroked too.
  const PDIFigureFlags flags = PDIRcurrentfigureflags(context);
  const ScopeGuard restore([&] { PDIRsetfigureflags(context, flags); });
  if (!attributes.isStroked.value_or(true)) PDIRsetfigureflags(context, PDIFigureFlag::kNotStroked);
  return append();
}

template <XPSElementId Id, XPSSegmentKind Kind>
class XPSPolySegmentElement final : public XPSElementOf<Id> {
  // The segments are added at the start tag, since the points are all in an attribute. The kind
  // tells XPSSegmentsAppend how to group them, which lets one handler serve lines, cubics and
  // quadratics.
  XPSErrorCode Start(XPSParser& parser) override {
    PDIContext& context = *parser.job().pdiState;
    const XPSPolySegmentAttributes& segment = this->attributes;
    return AppendMarked(context, segment, [&] { return XPSSegmentsAppend(context, Kind, segment.points); });
  }
};

// Reads on after the first pair to make sure that no second one follows. "1,2" gives (1, 2) and
// "1,2 3,4" gives nothing, but "1,2 3" still gives (1, 2), because a lone number is not a pair.
std::optional<PDIPoint> OnlyPair(std::string_view text) {
  XPSGeometryScanner scanner(text);
  const std::optional<PDIPoint> pair = scanner.NextPair();
  return scanner.NextPair() ? std::nullopt : pair;
}

class XPSArcSegmentElement final : public XPSElementOf<kArcSegment> {
  XPSErrorCode Start(XPSParser& parser) override {
    const std::optional<PDIPoint> end = OnlyPair(attributes.point), radii = OnlyPair(attributes.size);
    // An arc has no defaults: a missing attribute fails the element, as does a point or size that
    // isn't exactly one pair.
    if (!end || !radii || !attributes.rotationAngle || !attributes.isLargeArc || !attributes.sweepDirection) {
      return XPSErrorCode::kInvalidValue;
    }
    const XPSArc arc = {*end, *radii, static_cast<float>(*attributes.rotationAngle), *attributes.isLargeArc,
                        attributes.sweepDirection == XPSST_SweepDirection::kClockwise};
    PDIContext& context = *parser.job().pdiState;
    return AppendMarked(context, attributes, [&] {
      // The engine's own reason, such as a missing current point or a radius that isn't finite, is
      // folded into one code here.
      return Failed(XPSArcToCurves(context, arc)) ? XPSErrorCode::kPdiError : XPSErrorCode::kOk;
    });
  }
};

}  // namespace

void XPSBindGeometry(XPSMarkupBindings& bindings) {
  bindings.Bind<XPSPathGeometryElement, XPSPathFigureElement, XPSArcSegmentElement,
                XPSPolySegmentElement<kPolyLineSegment, XPSSegmentKind::kLine>,
                XPSPolySegmentElement<kPolyBezierSegment, XPSSegmentKind::kCubic>,
                XPSPolySegmentElement<kPolyQuadraticBezierSegment, XPSSegmentKind::kQuadratic>,
                XPSPropertyElement<kPathGeometry_Transform, kPathGeometry, &XPSPathGeometryAttributes::transform>>();
  // Serves attributes rather than elements: a geometry written as a reference or in the
  // abbreviated syntax comes through here and never meets the handlers above.
  bindings.parsers.rscRefAbbrGeom = XPSST_RscRefAbbrGeomFParse;
}

}  // namespace inkcount
