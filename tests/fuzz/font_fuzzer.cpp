// The input is a font, deflated as packages hold them, which is drawn as hinted bitmaps, emboldened, turned, and so
// large that it goes as outlines.
#include "tests/fuzz/harness.h"
#include "tests/support/test_fonts.h"

using namespace inkcount;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string body;
  for (const char* run : {
           R"(FontRenderingEmSize="10" UnicodeString="AB &#x1F600;&#xAC00;")",
           R"(FontRenderingEmSize="24" Indices="0;1;2;3;4" StyleSimulations="BoldItalicSimulation")",
           R"(FontRenderingEmSize="16" Indices="1;2" IsSideways="true" RenderTransform="0.8,0.6,-0.6,0.8,20,0")",
           R"(FontRenderingEmSize="1500" Indices="2" StyleSimulations="BoldSimulation")",
       }) {
    body += R"(<Glyphs FontUri="/font" Fill="#000000" OriginX="5" OriginY="40" )" + std::string(run) + "/>";
  }
  const std::string font = InputText(data, size);
  XpsBuilder xps;
  xps.AddResource("/font", kFontContentType, font).AddPage(body, kSamplePageSide, kSamplePageSide);
  Exercise(xps.Build(), font, 1);
  return 0;
}
