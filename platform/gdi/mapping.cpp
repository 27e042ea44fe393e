/*
 * Builds the matrices that carry logical coordinates to the bitmap. The constructor fixes the step
 * from the reference device to the target once, while mode, world and extents may change between
 * records. The setters check a value before storing it, which keeps the divisions in
 * `FitIsotropic` and `LogicalToReference` away from zero extents. Nothing composed is cached here,
 * so whoever keeps a product must ask again after a change.
 */
#include "platform/gdi/mapping.h"

#include "platform/gdi/record_reader.h"

namespace inkcount::gdi {
namespace {

constexpr double kMillimetersPerInch = 25.4;

// A header without a usable device size gets 96 pixels per inch, about 3.78 per millimetre.
double Resolution(int32_t pixels, int32_t millimeters) {
  return pixels > 0 && millimeters > 0 ? double(pixels) / millimeters : 96 / kMillimetersPerInch;
}

double UnitsPerMillimeter(MapMode mode) {
  switch (mode) {
    case MapMode::kHiMetric: return 100;
    case MapMode::kLoEnglish: return 100 / kMillimetersPerInch;
    case MapMode::kHiEnglish: return 1000 / kMillimetersPerInch;
    case MapMode::kTwips: return 1440 / kMillimetersPerInch;
    default: return 10;
  }
}

// The picture in pixels of the reference device. Without a frame, what is drawn has to stand for it.
Box PictureBox(const EmfHeader& header, Point pixelsPerMillimeter) {
  // The frame is in hundredths of a millimetre, hence the division by 100.
  const Box frame =
      Matrix::Scaling(pixelsPerMillimeter.x / 100, pixelsPerMillimeter.y / 100).MapBox(BoxOf(header.frame));
  if (frame.x0 < frame.x1 && frame.y0 < frame.y1) return frame;
  const Box bounds = BoxOf(header.bounds);
  // Bounds include their last pixel: 0 to 99 is 100 pixels wide.
  return {bounds.x0, bounds.y0, bounds.x1 + 1, bounds.y1 + 1};
}

}  // namespace

Mapping::Mapping(const EmfHeader& header, const EmfRect& target)
    : pixelsPerMillimeter_{Resolution(header.device.width, header.millimeters.width),
                           Resolution(header.device.height, header.millimeters.height)} {
  const Box onto = {double(target.left), double(target.top), double(target.right), double(target.bottom)};
  // Goes through the unit square. A picture without area has no inverse, and the identity takes
  // its place.
  referenceToBitmap_ =
      Spanning(PictureBox(header, pixelsPerMillimeter_)).Inverse().value_or(Matrix()).Then(Spanning(onto));
}

bool Mapping::SetMode(MapMode mode) {
  if (mode < MapMode::kText || mode > MapMode::kAnisotropic) return false;
  if (mode == MapMode::kText) {
    window.extent = viewport.extent = {1, 1};
  } else if (mode != MapMode::kAnisotropic && mode != mode_) {
    // At 4 pixels per millimetre, `kLoMetric` gives 4 / 10 = 0.4 pixels per unit. The negative y
    // extent makes y point upwards.
    window.extent = {UnitsPerMillimeter(mode), UnitsPerMillimeter(mode)};
    viewport.extent = {pixelsPerMillimeter_.x, -pixelsPerMillimeter_.y};
  }
  mode_ = mode;
  return true;
}

bool Mapping::SetWorld(const Matrix& world) {
  if (!world.IsFinite() || !world.Inverse()) return false;
  world_ = world;
  return true;
}

bool Mapping::SetExtent(Side Mapping::*side, Point extent) {
  // Also refuses zero, infinity and NaN, whatever the mode.
  if (!std::isnormal(extent.x) || !std::isnormal(extent.y)) return false;
  if (mode_ < MapMode::kIsotropic) return true;
  (this->*side).extent = extent;
  if (mode_ == MapMode::kIsotropic) FitIsotropic();
  return true;
}

// The viewport's extent shrinks along the axis where a logical unit would be longer, and stays so: the next extent
// that is set is fitted to this one, not to what was asked for before.
void Mapping::FitIsotropic() {
  const double xMillimeters = std::abs(viewport.extent.x / pixelsPerMillimeter_.x / window.extent.x);
  const double yMillimeters = std::abs(viewport.extent.y / pixelsPerMillimeter_.y / window.extent.y);
  if (xMillimeters > yMillimeters) {
    // The factor is positive, so a mirrored axis stays mirrored.
    viewport.extent.x *= yMillimeters / xMillimeters;
  } else if (yMillimeters > xMillimeters) {
    viewport.extent.y *= xMillimeters / yMillimeters;
  }
}

Matrix Mapping::LogicalToReference() const {
  // Amounts to (p - window origin) * scale + viewport origin, after the world transform.
  const Point scale = {viewport.extent.x / window.extent.x, viewport.extent.y / window.extent.y};
  return world_.Then({scale.x, 0, 0, scale.y, viewport.origin.x - window.origin.x * scale.x,
                      viewport.origin.y - window.origin.y * scale.y});
}

}  // namespace inkcount::gdi
