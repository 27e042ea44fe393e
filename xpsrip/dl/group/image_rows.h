// The visible part of an image as device rows: turned, enlarged and brought into the blend space.
//
// A source row is prepared once, however many device rows show it, and converted before it is enlarged. One that needs
// neither is read where it lies.
#pragma once

#include <cstdint>

#include "xpsrip/dl/group/conversion.h"
#include "xpsrip/dl/image.h"
#include "xpsrip/pm/buffer.h"

namespace inkcount {

class DLXImageRows {
 public:
  // `visible` lies within the image's rectangle and is not empty.
  DLXImageRows(DLContext& context, const DLImage& image, const PixelBox& visible, const DLXConversion& conversion)
      : context_(context), image_(image), visible_(visible), conversion_(conversion) {}

  // kNothingDone for an image with an empty plane.
  DLStatus Open();
  // Prepares the next device row, the top one first.
  DLStatus NextRow();

  // Null where the image has no such plane. Pixel 0 is the left edge of the visible part, and so is the top bit of the
  // mask. An image with a shape but no alpha has the shape for both; one with alpha has no use for its mask.
  const uint8_t* color() const { return color_.row; }
  const uint8_t* alpha() const { return alpha_.present ? alpha_.row : shape_.row; }
  const uint8_t* shape() const { return shape_.row; }
  const uint32_t* mask() const { return reinterpret_cast<const uint32_t*>(mask_.row); }

 private:
  struct Plane {
    // True when the next device row shows samples that have not been prepared yet.
    bool NextRow() { return present && steps.NextRow(); }

    bool present = false;
    DLPixmapPlane source;
    DLImageSteps steps;
    PoolBuffer<uint8_t> produced;
    PoolBuffer<uint8_t> buffer;
    const uint8_t* row = nullptr;
  };

  DLStatus OpenRowsOf(const DLPixmapPlane& source, bool hasCoverage);
  DLStatus OpenPlane(Plane& plane, const DLPixmapPlane& source, int pixelBytes);
  DLStatus OpenColor(const DLPixmapPlane& source);
  void Stretch(Plane& plane, int pixelBytes) const;
  DLStatus ConvertColor();
  void StretchMask();

  DLContext& context_;
  const DLImage& image_;
  const PixelBox visible_;
  const DLXConversion& conversion_;
  Plane color_;
  Plane alpha_;
  Plane shape_;
  Plane mask_;
  int sampleCount_ = 0;  // Colour samples under one visible row, when they are converted.
  PoolBuffer<uint8_t> packed_;
  PoolBuffer<uint8_t> converted_;
};

}  // namespace inkcount
