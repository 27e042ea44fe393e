// Affine transforms: the MatrixTransform element, and the RenderTransform and Transform attributes.
#pragma once

#include "xpsrip/base/matrix.h"
#include "xpsrip/xps/markup/element.h"

namespace inkcount {

class XPSMtrix final : public XPSResource {
 public:
  static constexpr XPSResourceType kType = XPSResourceType::kTransform;

  XPSMtrix(PMPool& pool, const XPSMatrixValue& m)
      : XPSResource(pool, kType), matrix_{m[0], m[1], m[2], m[3], m[4], m[5]} {}

  PDIMatrix matrix() const { return matrix_.As<float>(); }
  const PDIMatrixD& matrixD() const { return matrix_; }

 private:
  PDIMatrixD matrix_;
};

// The matrix of a RenderTransform or Transform, whose type was checked when it was parsed; the identity without one.
inline PDIMatrixD XPSMatrixOf(const Ref<XPSResource>& transform) {
  const Ref<XPSMtrix> typed = XPSResourceCast<XPSMtrix>(transform);
  return typed ? typed->matrixD() : PDIMatrixD{};
}

// Binds MatrixTransform and the parsers of matrix attributes. Each owner binds its own property element.
void XPSBindTransforms(XPSMarkupBindings& bindings);

}  // namespace inkcount
