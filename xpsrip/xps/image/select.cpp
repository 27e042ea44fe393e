// The image formats, in the order in which their readers are tried.
#include "xpsrip/xps/image/select.h"

#include "xpsrip/base/ascii.h"

namespace inkcount {
namespace {

// Pairs content types and file extensions with readers, and walks that table to open an image
// part. Without a content type, XPSSelectImageDecoder derives one from the part's name. It skips
// the formats that the type rules out and returns the first reader's code that is not kSpecial, be
// it success or failure.
struct ImageFormat {
  std::string_view contentType;
  std::string_view extension;
  XPSImageReader reader;
};

constexpr ImageFormat kFormats[] = {
    {"image/vnd.ms-photo", ".wdp", XPSReadWMPhotoImage},
    {"image/jpeg", ".jpg", XPSReadJPEGImage},
    {"image/png", ".png", XPSReadPNGImage},
    {"image/tiff", ".tif", XPSReadTIFFImage},
};

std::optional<std::string_view> ContentTypeOfName(std::string_view partName) {
  for (const ImageFormat& format : kFormats) {
    if (EndsWithIgnoringCase(partName, format.extension)) return format.contentType;
  }
  return std::nullopt;
}

}  // namespace

XPSErrorCode XPSSelectImageDecoder(XPSImageInput& input, std::optional<std::string_view> contentType,
                                   PoolPtr<XPSImageDecoder>& decoder) {
  if (!contentType) contentType = ContentTypeOfName(input.partName());
  for (const ImageFormat& format : kFormats) {
    if (contentType && !EqualsIgnoringCase(*contentType, format.contentType)) continue;
    if (const XPSErrorCode code = format.reader(input, decoder); code != XPSErrorCode::kSpecial) return code;
    // A reader that declines may already have consumed the input, and the next one has to find it
    // at its start.
    RETURN_IF_FAILED(input.Rewind());
  }
  return XPSErrorCode::kIncorrectType;
}

}  // namespace inkcount
