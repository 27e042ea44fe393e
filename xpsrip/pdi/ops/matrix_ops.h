// Operators on the current transformation matrix (CTM), which maps user space to device pixels. The arithmetic on
// matrices as such (Then, Inverse, Map, Translation, Scaling, Rotation) is in base/matrix.h.
#pragma once

#include "xpsrip/pdi/state/context.h"

namespace inkcount {

inline const PDIMatrix& PDIRcurrentmatrix(const PDIContext& context) { return context.transform.ctm; }
inline PDIMatrixD PDIRcurrentmatrixd(const PDIContext& context) { return context.transform.ctm.As<double>(); }

// The inverse of the CTM; while the CTM is singular, that of the last one that was not.
inline const PDIMatrix& PDIRcurrentimatrix(const PDIContext& context) { return context.transform.inverse; }

// kUndefinedResult while the CTM is singular.
inline PDIError PDIRmatrixstatus(const PDIContext& context) {
  return context.transform.invertible ? PDIError::kOk : PDIError::kUndefinedResult;
}

// kUndefinedResult while a coefficient of the CTM is not finite.
inline PDIError PDIcheckmatrix(const PDIContext& context) {
  return context.transform.ctm.IsFinite() ? PDIError::kOk : PDIError::kUndefinedResult;
}

// These never refuse a matrix: a singular one is stored, and PDIRmatrixstatus tells.
void PDIRsetmatrix(PDIContext& context, const PDIMatrix& matrix);
void PDIRinitmatrix(PDIContext& context);                       // the device's default matrix
void PDIRconcat(PDIContext& context, const PDIMatrix& matrix);  // `matrix` first, then the old CTM
void PDIRtranslate(PDIContext& context, float x, float y);
void PDIRscale(PDIContext& context, float x, float y);
void PDIRrotate(PDIContext& context, float degrees);

// inner.Then(outer), with a fresh id.
template <typename T>
BasicMatrix<T> PDIRconcatmatrix(PDIContext& context, const BasicMatrix<T>& outer, const BasicMatrix<T>& inner) {
  BasicMatrix<T> product = inner.Then(outer);
  product.id = context.NextMatrixId();
  return product;
}

// User space to device space, for a point and for a distance.
inline PDIPoint PDIRtransform(const PDIContext& context, PDIPoint p) { return context.transform.ctm.Map(p); }
inline PDIPoint PDIRdtransform(const PDIContext& context, PDIPoint v) { return context.transform.ctm.MapDistance(v); }

// Device space to user space, in place. Under a singular CTM: kUndefinedResult, and the argument stays.
PDIError PDIRitransform(const PDIContext& context, PDIPoint& point);
PDIError PDIRidtransform(const PDIContext& context, PDIPoint& distance);

// Puts the CTM and its inverse back when it goes.
class PDIMatrixGuard {
 public:
  explicit PDIMatrixGuard(PDIContext& context) : context_(context), saved_(context.transform) {}
  PDIMatrixGuard(const PDIMatrixGuard&) = delete;
  PDIMatrixGuard& operator=(const PDIMatrixGuard&) = delete;
  ~PDIMatrixGuard() { Restore(); }

  // Goes back early; may be repeated.
  void Restore() const { context_.transform = saved_; }

 private:
  PDIContext& context_;
  PDITransform saved_;
};

}  // namespace inkcount
