// Renders an enhanced metafile through the graphics device interface, and tells its text, graphics and images apart.
//
// The interface does not say which record drew a pixel. So the page is played twice more, once with its text alone and
// once with its vector graphics alone, and a pixel is tagged by where those renderings left ink.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "inkcount/gdi.h"

namespace inkcount {

struct PixelFreer {
  void operator()(uint32_t* pixels) const { std::free(pixels); }
};
using PixelBuffer = std::unique_ptr<uint32_t[], PixelFreer>;

// For pixels that will all be written. Null when the memory cannot be had.
PixelBuffer AllocatePixels(size_t count);

// Pixels as in a BitmapDesc, without padding, the bottom row first.
struct EmfRaster {
  int32_t width = 0;
  int32_t height = 0;
  uint32_t* pixels = nullptr;
};

class CEMF2BMPConverter {
 public:
  // Whether the raster and all that rendering it takes stay within 2 GiB.
  static bool Affords(int32_t width, int32_t height, bool tagged);

  // Every pixel is left tagged as an image.
  [[nodiscard]] static bool Convert(const EmfRaster& raster, const GdiMetafile* emf);
  [[nodiscard]] static bool ConvertTagged(const EmfRaster& raster, const GdiMetafile* emf);

 private:
  class Rendering;

  static bool FillWhite(GdiContext* context);
  static bool ObjectTagMerge(const EmfRaster& raster, const Rendering& all, const Rendering& text,
                             const Rendering& graphics);

  static int32_t PlayAllRecordsProc(GdiContext* context, GdiObject** handles, const EmfRecord* record,
                                    int32_t handleCount, void* data);
  static int32_t PlayTextRecordsProc(GdiContext* context, GdiObject** handles, const EmfRecord* record,
                                     int32_t handleCount, void* data);
  static int32_t PlayGraphicsRecordsProc(GdiContext* context, GdiObject** handles, const EmfRecord* record,
                                         int32_t handleCount, void* data);
};

}  // namespace inkcount
