/*
 * Reads affine transforms from markup, both MatrixTransform elements and attribute values, into
 * XPSMtrix resources. XPSBindTransforms registers the element and the two parsers. The parser for
 * transform attributes takes either a resource reference or the numbers of a matrix and yields a
 * resource in both cases, while the element gets its matrix already parsed and only wraps it in
 * End.
 */
#include "xpsrip/xps/page/transform.h"

#include "xpsrip/xps/markup/value_parsers.h"
#include "xpsrip/xps/page/markup_object.h"
#include "xpsrip/xps/page/resources/static_resource.h"

namespace inkcount {
namespace {

XPSErrorCode XPSParseMatrix(XPSParser& parser, XPSText text, XPSMatrixValue& matrix) {
  if (XPSScanNumbers(text, matrix)) return XPSErrorCode::kOk;
  return XPSReportError(parser.job(), XPSErrorCode::kInvalidAttribute, "Illegal Matrix \"%s\"", text.c_str());
}

XPSErrorCode XPSST_RscRefMatrixParse(XPSParser& parser, XPSText text, Ref<XPSResource>& transform) {
  // Any result but kOk sends the text on to be read as numbers, so a bad reference ends in the
  // error for an illegal matrix. "1,0,0,1,10,20" is read there as a move by 10 and 20.
  if (XPSST_RscRefParse(parser, text, transform) == XPSErrorCode::kOk) {
    // A reference may name a resource of another type; XPSMatrixOf counts on this check.
    return XPSCheckResourceType(parser.job(), *transform, XPSMtrix::kType);
  }
  XPSMatrixValue matrix;
  RETURN_IF_FAILED(XPSParseMatrix(parser, text, matrix));
  transform = MakeRef<XPSMtrix>(parser.pool(), parser.pool(), matrix);
  if (transform) return XPSErrorCode::kOk;
  return XPSReportError(parser.job(), XPSErrorCode::kOutOfMemory,
                        "Failed to allocate memory for Matrix of XPSMtrix type");
}

class XPSMatrixTransformElement final : public XPSElementOf<XPSElementId::kMatrixTransform> {
  XPSErrorCode End(XPSParser& parser, XPSErrorCode status) override {
    RETURN_IF_FAILED(status);
    XPSJob& job = parser.job();
    if (!attributes.matrix) {
      return XPSReportError(job, XPSErrorCode::kInvalidAttribute, "MatrixTransform element is missing its Matrix");
    }
    Ref<XPSMtrix> transform = MakeRef<XPSMtrix>(job.pool, job.pool, *attributes.matrix);
    if (!transform) {
      return XPSReportError(job, XPSErrorCode::kOutOfMemory,
                            "Failed to allocate memory for Matrix of MatrixTransform element");
    }
    return XPSSetCreatedObject(job, *this, std::move(transform), attributes.key);
  }
};

}  // namespace

void XPSBindTransforms(XPSMarkupBindings& bindings) {
  bindings.Bind<XPSMatrixTransformElement>();
  bindings.parsers.matrix = XPSParseMatrix;
  bindings.parsers.rscRefMatrix = XPSST_RscRefMatrixParse;
}

}  // namespace inkcount
