// The input is an ICC profile. One page takes its colours and an image from it, the other blends and prints with it.
#include <algorithm>

#include "tests/fuzz/harness.h"
#include "tests/support/test_images.h"
#include "xpsrip/base/bytes.h"
#include "xpsrip/ccm/icc/signature.h"

using namespace inkcount;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kDataSpaceOffset = 16;
  // The colour space is four bytes at offset 16, so a shorter input can't be used. Returning -1
  // tells libFuzzer not to keep it in the corpus.
  if (size < kDataSpaceOffset + 4) return -1;
  const int channels = std::clamp(ICCChannelCount(ICCSpace{LoadBigEndian<uint32_t>(data + kDataSpaceOffset)}), 1, 8);
  // Each value takes four characters, so three channels give ",0.3,1.0,0.0" after the alpha of 1.
  // The list has eight values, hence the upper limit of the clamp.
  const std::string color = "ContextColor /p.icc 1" + std::string(",0.3,1.0,0.0,0.7,0.1,0.5,0.9,0.2", 4 * channels);
  const std::string profile = InputText(data, size);

  XpsBuilder xps;
  xps.AddResource("/p.icc", kProfileContentType, profile);
  // The image has as many channels as the profile for one, three or four; for any other number it
  // has three, so that image and profile disagree.
  xps.AddResource("/i.tif", "image/tiff", EncodeTIFF(MakeNoise(16, 16, channels == 1 || channels == 4 ? channels : 3)));
  const std::string path = R"(<Path Data="M 0,0 H 20 V 20 Z" Stroke="#80206080" Fill=")" + color + "\"/>";
  xps.AddPage(path + ImageMarkup("{ColorConvertedBitmap /i.tif /p.icc}", R"(Data="M 0,0 V 20 H 20 Z")", "0,0,20,20"),
              20, 20);
  // The same path again, now with the profile named by the ticket both as blending space and as
  // that of the device.
  xps.AddPage(path, 20, 20)
      .SetPageTicket(TicketFeature("PageBlendColorSpace", "ICCProfile") +
                     TicketParameter("PageBlendColorSpaceICCProfileURI", "/p.icc") +
                     TicketFeature("PageICMRenderingIntent", "AbsoluteColorimetric") +
                     TicketFeature("PageDeviceColorSpaceUsage", "OverrideDeviceDefault") +
                     TicketParameter("PageDeviceColorSpaceProfileURI", "/p.icc"));
  Exercise(xps.Build({.deflate = false}), profile, 2);
  return 0;
}
