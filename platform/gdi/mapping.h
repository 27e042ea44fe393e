// From the logical coordinates of records to the bitmap: through the world transform, then from window to viewport,
// which gives pixels of the reference device, then from the picture's frame to the rectangle that it is played into.
#pragma once

#include <cstdint>

#include "inkcount/emf.h"
#include "platform/gdi/geometry.h"

namespace inkcount::gdi {

enum class MapMode : uint32_t {
  kText = 1,
  kLoMetric,
  kHiMetric,
  kLoEnglish,
  kHiEnglish,
  kTwips,
  kIsotropic,
  kAnisotropic,
};

class Mapping {
 public:
  // One of the two sides of the page transform.
  struct Side {
    Point origin;
    Point extent = {1, 1};
  };

  Mapping(const EmfHeader& header, const EmfRect& target);

  // The setters tell whether the value makes sense; if not, nothing changes.
  bool SetMode(MapMode mode);
  bool SetWorld(const Matrix& world);
  // Only the isotropic and the anisotropic mode heed extents.
  bool SetExtent(Side Mapping::*side, Point extent);

  const Matrix& world() const { return world_; }
  const Matrix& referenceToBitmap() const { return referenceToBitmap_; }
  Matrix LogicalToReference() const;
  Matrix LogicalToBitmap() const { return LogicalToReference().Then(referenceToBitmap_); }

  Side window;
  Side viewport;

 private:
  void FitIsotropic();

  MapMode mode_ = MapMode::kText;
  Matrix world_;
  Point pixelsPerMillimeter_;
  Matrix referenceToBitmap_;
};

}  // namespace inkcount::gdi
