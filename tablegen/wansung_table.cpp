// Generates the table of xpsrip/freetype2/wansung.h from ICU's copy of code page 949, best-fit replacements included.

#include <unicode/ucnv.h>

#include <cstdio>
#include <vector>

#include "tablegen/source_writer.h"

namespace {

// The one- or two-byte code of `character`, or 0 when the code page has none.
unsigned Encode(UConverter* converter, UChar character) {
  char bytes[4];
  UErrorCode error = U_ZERO_ERROR;
  const int length = ucnv_fromUChars(converter, bytes, sizeof bytes, &character, 1, &error);
  unsigned code = 0;
  for (int i = 0; U_SUCCESS(error) && i < length; ++i) code = code << 8 | static_cast<unsigned char>(bytes[i]);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  UErrorCode error = U_ZERO_ERROR;
  const icu::LocalUConverterPointer converter(ucnv_open("windows-949-2000", &error));
  ucnv_setFromUCallBack(converter.getAlias(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
  if (argc != 2 || U_FAILURE(error)) {
    std::fprintf(stderr, "usage: %s OUTPUT (needs ICU's code page 949: %s)\n", argv[0], u_errorName(error));
    return EXIT_FAILURE;
  }
  ucnv_setFallback(converter.getAlias(), true);

  std::vector<unsigned> codes(0x10000);
  for (size_t i = 0; i < codes.size(); ++i) codes[i] = Encode(converter.getAlias(), static_cast<UChar>(i));
  inkcount::SourceWriter out("xpsrip/freetype2/wansung.h");
  out.Define("const uint16_t kUnicodeToWansung[]", codes);
  return out.Save(argv[1]);
}
