// Operators on the current transformation matrix.
#include "xpsrip/pdi/ops/matrix_ops.h"

namespace inkcount {

// Changes the CTM and maps device coordinates back to user space. Each change here goes through
// PDIRsetmatrix, which keeps the matrix, its inverse and the invertible flag in step. A singular
// matrix leaves the previous inverse standing, so the inverse mappings check PDIRmatrixstatus
// first.
void PDIRsetmatrix(PDIContext& context, const PDIMatrix& matrix) {
  PDITransform& transform = context.transform;
  const std::optional<PDIMatrix> inverse = matrix.Inverse();
  transform.ctm = matrix;
  transform.invertible = inverse.has_value();
  if (inverse) transform.inverse = *inverse;
}

void PDIRinitmatrix(PDIContext& context) {
  PDIRsetmatrix(context, context.device.defaultMatrix);
  // Must follow PDIRsetmatrix, which overwrites the id along with the matrix.
  context.transform.ctm.id = context.NextMatrixId();
}

void PDIRconcat(PDIContext& context, const PDIMatrix& matrix) {
  // Under a CTM that doubles, a translation by 5 takes x = 1 to 6 and then to 12.
  PDIRsetmatrix(context, PDIRconcatmatrix(context, context.transform.ctm, matrix));
}

void PDIRtranslate(PDIContext& context, float x, float y) { PDIRconcat(context, PDIMatrix::Translation(x, y)); }

void PDIRscale(PDIContext& context, float x, float y) { PDIRconcat(context, PDIMatrix::Scaling(x, y)); }

void PDIRrotate(PDIContext& context, float degrees) { PDIRconcat(context, PDIMatrix::Rotation(degrees)); }

PDIError PDIRitransform(const PDIContext& context, PDIPoint& point) {
  RETURN_IF_FAILED(PDIRmatrixstatus(context));
  point = context.transform.inverse.Map(point);
  return PDIError::kOk;
}

PDIError PDIRidtransform(const PDIContext& context, PDIPoint& distance) {
  RETURN_IF_FAILED(PDIRmatrixstatus(context));
  distance = context.transform.inverse.MapDistance(distance);
  return PDIError::kOk;
}

}  // namespace inkcount
