// A metafile down the whole EMF route: three renderings, the tag merge and the count.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "tests/support/emf_page.h"
#include "xpsrip/base/bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace inkcount;
  std::vector<uint8_t> bytes(data, data + size);

  // A large page only slows the search down. One side may stay long, to reach beyond a single mask.
  constexpr size_t kDeviceOffset = offsetof(EmfHeader, device);
  constexpr int32_t kLongestSide = 20000, kMostPixels = 1 << 17;
  if (size >= kDeviceOffset + sizeof(EmfSize)) {
    auto device = LoadUnaligned<EmfSize>(&bytes[kDeviceOffset]);
    device.width = std::min(device.width, kLongestSide);
    device.height = std::min({device.height, kLongestSide, kMostPixels / std::max(device.width, 1)});
    StoreUnaligned(&bytes[kDeviceOffset], device);
  }

  const Metafile metafile = OpenMetafile(bytes);
  if (!metafile) return 0;
  CInterfaceManager handle("ID_REDUCELEVEL=FULL");
  handle.Initialize("");
  InkCountResult result = {};
  const int32_t coverage = handle.Process(metafile.get(), result);
  if ((coverage >= 0) != (result.pagesAfter == 1)) std::abort();
  return 0;
}
