// What the host asks for, the finished page that it gets, and how it takes pixels out of that.
#pragma once

#include <cstdint>
#include <optional>

#include "xpsrip/base/box.h"
#include "xpsrip/base/bytes.h"
#include "xpsrip/dl/renderer.h"
#include "xpsrip/xps/core/job.h"

namespace inkcount {

struct XPSPageRequest {
  struct Size {
    int32_t width = 0;
    int32_t height = 0;
  };

  int32_t pageIndex = 0;
  std::optional<Size> size;         // In pixels.
  std::optional<int32_t> rotation;  // 0, 90, 180 or 270 degrees.
  std::optional<uint16_t> dpi;
  int reduceShift = 0;  // The page gets 1 / 2^shift of its size in each direction.
};

// It must go before its job does. A page outside its document's page ranges has no renderer and no pixels.
struct XPSPageHandle {
  int32_t bandCount() const { return CeilDiv(height, bandHeight); }

  Ref<DLRenderer> renderer;
  int32_t pageIndex = 0;
  int32_t width = 0;  // The raster is padded beyond it to a multiple of 32.
  int32_t height = 0;
  int32_t bandHeight = kDLDefaultBandHeight;
  int32_t bandIndex = 0;  // The band that is being pulled.
  ColorFormat colorFormat = ColorFormat::kNone;
  bool backSide = false;
  bool padPage = false;  // A blank side that duplex printing has inserted.
};

// Takes the page that the engine has been drawing.
XPSErrorCode XPSFinishPage(XPSJob& job, int32_t width, XPSPageHandle& page);

// The part of the current band in which anything was drawn, widened to multiples of 32 columns. Around it lies blank
// paper without tags, which nobody needs to render or read.
PixelBox XPSMarkedPartOfBand(const XPSPageHandle& page);

// Fills `buffer` with one plane of a rectangle whose left edge is a multiple of 32, in rows of whole words.
XPSErrorCode XPSRenderBandPlane(const XPSPageHandle& page, const PixelBox& box, ColorFormat format, DLPlaneId planeId,
                                MutableBytes buffer);

// The same for the 32-bit pixels and the tags together, from one replay of the band. The pixels are set only where the
// tags are not 0; elsewhere they stay as they were.
XPSErrorCode XPSRenderBandWithTags(const XPSPageHandle& page, const PixelBox& box, MutableBytes pixels,
                                   MutableBytes tags);
// The same for a reader that is told which cells of the box were written, and which hold one pixel and tag throughout
// and were not (see DLReach::Spared).
XPSErrorCode XPSRenderBandCells(const XPSPageHandle& page, const PixelBox& box, MutableBytes pixels, MutableBytes tags,
                                DLReach& cells);

}  // namespace inkcount
