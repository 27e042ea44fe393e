// Sends a metafile down the EMF route.
#pragma once

#include <memory>
#include <optional>
#include <span>

#include "host/interface_manager.h"
#include "inkcount/gdi.h"
#include "tests/support/page_raster.h"

namespace inkcount {

using Metafile = std::unique_ptr<GdiMetafile, decltype(&DeleteEnhMetaFile)>;

inline Metafile OpenMetafile(std::span<const uint8_t> bytes) {
  return {SetEnhMetaFileBits(bytes.size(), bytes.data()), DeleteEnhMetaFile};
}

// Nothing for a page that is refused.
inline std::optional<PageRaster> RenderMetafile(std::span<const uint8_t> bytes,
                                                const char* options = "ID_REDUCELEVEL=FULL") {
  const Metafile metafile = OpenMetafile(bytes);
  CInterfaceManager handle(options);
  handle.Initialize(options);
  PageRaster page;
  if (!metafile || handle.DispatchProcess(metafile.get(), page) != CInterfaceManager::Outcome::kRendered)
    return std::nullopt;
  return page;
}

}  // namespace inkcount
