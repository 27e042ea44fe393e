// The input is an image in any of the four formats, which is drawn enlarged, and reduced as a turned tile.
#include "tests/fuzz/harness.h"

using namespace inkcount;

namespace {

const char* ContentTypeOf(std::string_view image) {
  if (image.starts_with("\x89P")) return "image/png";
  if (image.starts_with('\xFF')) return "image/jpeg";
  return image.starts_with("II\xBC") ? "image/vnd.ms-photo" : "image/tiff";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string body =
      ImageMarkup("/image", R"(Data="M 0,0 H 30 V 30 H 0 Z")", "0,0,30,30") +
      ImageMarkup("/image", R"(Data="M 0,0 H 12 V 12 Z" RenderTransform="0.8,0.6,-0.6,0.8,20,20")", "0,0,5,5", "FlipX");
  const std::string image = InputText(data, size);
  XpsBuilder xps;
  xps.AddResource("/image", ContentTypeOf(image), image).AddPage(body, 40, 40);
  Exercise(xps.Build({.deflate = false}), image, 1);
  return 0;
}
