// The colour side of drawing an image: which space its samples are in, and their way into the space that the target
// wants. With transparency that is their own, since they are converted when they are composited.
#pragma once

#include <cstdint>

#include "xpsrip/dl/color_space.h"
#include "xpsrip/pm/buffer.h"
#include "xpsrip/xps/core/job.h"
#include "xpsrip/xps/image/decoder.h"

namespace inkcount {

class RMInfo;

class XPSImageColor {
 public:
  XPSImageColor(XPSJob& job, const XPSImageDecoder& decoder);

  // Binds the image's space and prepares the current target for it. `profileURI` is null when the markup names none.
  XPSErrorCode SetUp(const char* profileURI);

  int targetComponents() const { return target_->componentCount(); }

  // Turns a decoded row into one of 8-bit samples in the target's space.
  XPSErrorCode ConvertRow(const uint8_t* decoded, uint8_t* out);
  // After SetUp: ConvertRow copies each row as it is.
  bool copiesRows() const { return !converts_ && !isPacked() && sourceComponents_ == info_.components; }

 private:
  XPSErrorCode BindSourceSpace(const char* profileURI);
  XPSErrorCode BindEmbeddedProfile();
  XPSErrorCode BindDefaultSpace();
  XPSErrorCode InstallImageScreens();

  bool isPacked() const { return info_.bitsPerComponent == 1; }
  void CopySourceSamples(const uint8_t* decoded, uint8_t* out) const;

  XPSJob& job_;
  const XPSImageInfo& info_;
  Bytes embeddedProfile_;
  RMInfo& context_;

  int sourceComponents_ = 0;  // of the source space; an image may have more channels than that
  Ref<DLColorSpace> target_;
  bool converts_ = false;
  PoolBuffer<uint8_t> scratch_;  // for a row that must be rearranged before it can be converted
};

}  // namespace inkcount
