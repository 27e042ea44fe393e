// The choice of a reader for an image part.
#pragma once

#include <optional>
#include <string_view>

#include "xpsrip/xps/image/decoder.h"

namespace inkcount {

// Asks the one reader that the content type names, or failing that the part's extension; with neither, all of them in
// turn. kIncorrectType when none takes the part. The input stands at its start.
XPSErrorCode XPSSelectImageDecoder(XPSImageInput& input, std::optional<std::string_view> contentType,
                                   PoolPtr<XPSImageDecoder>& decoder);

}  // namespace inkcount
