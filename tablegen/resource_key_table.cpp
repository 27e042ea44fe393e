// Generates the character classes of xpsrip/xps/page/resources/resource_key.h.
//
// Resource keys are defined over Unicode 4.1, so that the set of valid documents does not grow with the build machine's
// ICU: later characters are left out, and those that have changed their category since then are put back.

#include <unicode/uchar.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "tablegen/source_writer.h"

namespace {

constexpr std::string_view kNowhere = "kNowhere", kAfterFirst = "kAfterFirst", kAnywhere = "kAnywhere";

struct Reclassified {
  UChar32 first, last;
  std::string_view placeInVersion41;
};
constexpr Reclassified kReclassified[] = {
    {0x02EC, 0x02EC, kNowhere},  {0x0374, 0x0374, kNowhere},    {0x17B4, 0x17B5, kNowhere},
    {0x1885, 0x1886, kAnywhere}, {0x19B0, 0x19C0, kAfterFirst}, {0x19C8, 0x19C9, kAfterFirst},
    {0x1D62, 0x1D6A, kAnywhere}, {0x2071, 0x2071, kAnywhere},   {0x207F, 0x207F, kAnywhere},
    {0x2132, 0x2132, kNowhere},
};

bool AssignedInVersion41(UChar32 character) {
  UVersionInfo age;
  u_charAge(character, age);
  return age[0] != 0 && (age[0] < 4 || (age[0] == 4 && age[1] <= 1));
}

std::string_view PlaceInKey(UChar32 character) {
  if (character == '_') return kAnywhere;
  if (!AssignedInVersion41(character)) return kNowhere;
  for (const Reclassified& range : kReclassified) {
    if (character >= range.first && character <= range.last) return range.placeInVersion41;
  }
  const uint32_t category = U_GET_GC_MASK(character);
  if (category & (U_GC_LC_MASK | U_GC_LO_MASK | U_GC_NL_MASK)) return kAnywhere;
  if (category & (U_GC_LM_MASK | U_GC_MN_MASK | U_GC_MC_MASK | U_GC_ND_MASK)) return kAfterFirst;
  return kNowhere;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
    return EXIT_FAILURE;
  }
  inkcount::SourceWriter out("xpsrip/xps/page/resources/resource_key.h");
  out << "constexpr XPSKeyCharacterRun kRuns[] = {\n";
  std::string_view previous;
  for (UChar32 character = 0; character <= UCHAR_MAX_VALUE; ++character) {
    const std::string_view place = PlaceInKey(character);
    if (place != previous) out << "{" << std::to_string(character) << ", XPSKeyCharacterPlace::" << place << "},\n";
    previous = place;
  }
  out << "};\nconstinit const std::span<const XPSKeyCharacterRun> kXPSKeyCharacterRuns = kRuns;\n\n";
  return out.Save(argv[1]);
}
