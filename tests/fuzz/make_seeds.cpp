// Writes the inputs that the targets start from: `make_seeds FOLDER` fills FOLDER/<target>/.
#include <tiff.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "tests/fuzz/harness.h"
#include "tests/support/emf_builder.h"
#include "tests/support/test_fonts.h"
#include "tests/support/test_images.h"
#include "tests/support/test_profiles.h"
#include "xpsrip/base/bytes.h"

namespace inkcount {
namespace {

using Seeds = std::vector<std::string>;
using namespace std::string_literals;

// Gives each entry as the separator, its name, a line break and its data, so {"a", "xy"} becomes
// "\n==a\nxy". The package target splits such text at every separator, so data that held "\n=="
// would come back as two entries.
std::string Listing(const std::vector<ZipEntry>& entries) {
  std::string listing;
  for (const auto& [name, data] : entries) listing += std::string(kListingSeparator) + name + '\n' + data;
  return listing;
}

// Keeps the lowest `bytes` bytes of the value, highest first: BigEndian(0x0102, 4) is 00 00 01 02.
// `bytes` may be 4 at most, since a shift by 32 bits or more is undefined for this type.
std::string BigEndian(uint32_t value, int bytes) {
  std::string text;
  for (int i = bytes - 1; i >= 0; --i) text += static_cast<char>(value >> 8 * i);
  return text;
}

// A TrueType font with a table at its end that the font engine never reads, and so long that the font is inflated in
// steps, up to the end of the tables that it does read. The table is noise, since a part that deflates to much less
// than its size is never read in steps.
std::string FontReadInSteps() {
  // The layout of a TrueType file: a header of 12 bytes with the table count at 4, then one record
  // of 16 bytes per table, with the table's offset at 8 in it.
  constexpr size_t kHeaderBytes = 12, kTableCountAt = 4, kRecordBytes = 16, kOffsetAt = 8;
  constexpr uint32_t kUnreadBytes = 64 * 1024;
  std::string font = TestFont().Build();
  const auto tables = LoadBigEndian<uint16_t>(reinterpret_cast<const uint8_t*>(&font[kTableCountAt]));
  const size_t directoryEnd = kHeaderBytes + tables * kRecordBytes;
  // The new record is put in front of all table data and pushes it back by 16 bytes, so each
  // offset already in the directory has to grow by as much.
  for (size_t offset = kHeaderBytes + kOffsetAt; offset < directoryEnd; offset += kRecordBytes) {
    const auto old = LoadBigEndian<uint32_t>(reinterpret_cast<const uint8_t*>(&font[offset]));
    font.replace(offset, 4, BigEndian(old + kRecordBytes, 4));
  }
  font.replace(kTableCountAt, 2, BigEndian(tables + 1, 2));
  // The replacements above kept the length, so font.size() is still the old one. The noise is
  // appended after the old font and this record, hence its offset is the old size plus 16.
  const std::string record =
      "DSIG" + BigEndian(0, 4) + BigEndian(font.size() + kRecordBytes, 4) + BigEndian(kUnreadBytes, 4);
  std::string unread(kUnreadBytes, '\0');
  // The standard fixes the numbers that this generator yields for a given seed, so the font comes
  // out the same on every run.
  std::mt19937 noise(kUnreadBytes);
  for (char& byte : unread) byte = static_cast<char>(noise());
  // directoryEnd was worked out from the old table count, so it is the place just after the last
  // old record, where the new one belongs.
  return font.insert(directoryEnd, record) + unread;
}

// The builder grows step by step, and each seed is a snapshot: the first five hold one page only,
// and later ones hold all that was added up to then.
Seeds PackageSeeds() {
  const std::string body = R"(<Path Data="M 0,0 H 9 V 9 Z" Fill="#000000"/>)";
  XpsBuilder xps;
  xps.AddPage(body, 20, 20);
  // One small package in five shapes: as a listing, and as archives that differ in whether entries
  // are deflated and in where their sizes are written.
  Seeds seeds = {Listing(xps.Entries()), xps.Build(), xps.Build({.sizes = ZipSizes::kZip64Descriptor}),
                 xps.Build({.deflate = false}), xps.Build({.deflate = false, .sizes = ZipSizes::kDescriptor})};

  xps.AddResource("/a.png", "image/png", EncodePNG(MakeNoise(2, 2))).SetJobTicket(SampleTickets()[3]);
  // The image path is relative to the page /Documents/2/Pages/1.fpage, so it takes three steps up
  // to reach the root. The discard control below names that same page, so this must stay the first
  // page of the second document.
  xps.AddDocument().AddPage(ImageMarkup("../../../a.png", R"(Data="M 0,0 H 9 V 9 Z")", "0,0,20,20"), 20, 20,
                            R"(ContentBox="1,1,9,9" BleedBox="-1,-1,22,22")");
  xps.AddRootRelationship(
      {"http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail", "/a.png"});
  xps.AddRootRelationship({"discard-control", "/d"});
  xps.AddPart("/d", "application/vnd.ms-package.xps-discard-control+xml",
              R"(<DiscardControl xmlns="http://schemas.microsoft.com/xps/2005/06/discard-control">)"
              R"(<Discard SentinelPage="/Documents/2/Pages/1.fpage" Target="/a.png"/></DiscardControl>)");
  std::vector<ZipEntry> entries = xps.Entries(), interleaved;
  // Puts the first pieces of all entries before the second pieces: A and B become A0, B0, A1, B1.
  // A reader has to join pieces that don't follow each other.
  for (const size_t piece : {0, 1}) {
    for (const ZipEntry& entry : entries) interleaved.push_back(SplitIntoPieces(entry, 2)[piece]);
  }
  seeds.insert(seeds.end(), {Listing(entries), Listing({entries.rbegin(), entries.rend()}), Listing(interleaved),
                             MakeZip(interleaved, {.sizes = ZipSizes::kDescriptor})});

  XpsBuilder text;
  // The font goes in through Build() with its default options rather than stored, as it is meant
  // to be inflated in steps.
  text.AddResource("/f.ttf", kFontContentType, FontReadInSteps())
      .AddPage(R"(<Glyphs FontUri="/f.ttf" FontRenderingEmSize="9" OriginY="9" UnicodeString="AB" Fill="#000"/>)", 20,
               20);
  seeds.push_back(text.Build());
  return seeds;
}

// Each body comes three times because the markup target looks at the first character: none of its
// own leaves the page without a ticket, a blank asks for gray and a tab sets the black ticket.
Seeds MarkupSeeds() {
  Seeds seeds;
  for (const std::string& body : SampleBodies()) seeds.insert(seeds.end(), {body, ' ' + body, '\t' + body});
  return seeds;
}

Seeds TicketSeeds() {
  const Seeds& tickets = SampleTickets();
  Seeds seeds = tickets;
  // Slides a window of three over the samples: five tickets would give 0-1-2, 1-2-3 and 2-3-4. The
  // bound is written as a sum because size() - 2 would wrap around for fewer than two tickets. The
  // plain samples stay in too, and the ticket target uses each of those as a job ticket alone.
  for (size_t i = 0; i + 2 < tickets.size(); ++i) {
    seeds.push_back(tickets[i] + kTicketSeparator + tickets[i + 1] + kTicketSeparator + tickets[i + 2]);
  }
  return seeds;
}

// Covers versions 0 and 4, curves with one parameter and with seven, a gray profile from the
// system, and tables of each type with one, three, four and six channels.
Seeds ProfileSeeds() {
  using enum ICCSpace;
  Seeds seeds;
  const auto add = [&](const std::vector<uint8_t>& profile) { seeds.emplace_back(profile.begin(), profile.end()); };
  add(MakeMatrixProfile(0, {2.2}));
  add(MakeMatrixProfile(4, {2.4, 0.9, 0.05, 0.08, 0.04, 0.01, 0.002}));
  add(LoadSystemProfile("Gray.icc"));
  add(MakeTableProfile(kGray, kLab, TableType::kLut8, 3));
  add(MakeTableProfile(kRGB, kXYZ, TableType::kLut16, 3));
  add(MakeTableProfile(kRGB, kLab, TableType::kPipeline, 2));
  add(MakeTableProfile(kCMYK, kLab, TableType::kLut16, 2));
  add(MakeTableProfile(ICCSpace{FourCC("6CLR")}, kXYZ, TableType::kPipeline, 2));
  return seeds;
}

// A bare Compact Font Format font of three glyphs, the last with hints and curves.
std::string CompactFont() {
  // The `s` suffix matters: without it a string would end at its first zero byte. The lengths
  // matter as well: 4 bytes of header, 6 of names, 10 of `top` and twice 2 for the empty lists
  // make the 24 that `top` refers to, so a longer name would move the glyphs away from there.
  const std::string names = "\0\1\1\1\2T"s, noItems = "\0\0"s;
  const std::string top = "\0\1\1\1\6\xA3\x11\x8B\xA3\x12"s;  // The glyphs begin at 24, and nothing is private.
  const std::string glyphs[] = {"\x0E", "\x8B\x16\xF8\x88\xF8\x88\xFC\x88\x06\x0E",
                                "\x8B\xBD\x01\x8B\xBD\x03\xBD\x16\xEF\x8B\xEF\xEF\x8B\xEF\x08\xEF\x27\xEF\x27\x1E\x0E"};
  std::string index = "\0\3\1\1"s, data;
  // Appends the glyph and records where it ends, counted from 1. The glyphs have 1, 10 and 21
  // bytes, so the ends are 2, 12 and 33. Each is stored in one byte, so all glyphs together must
  // stay below 255 bytes.
  for (const std::string& glyph : glyphs) index += static_cast<char>(1 + (data += glyph).size());
  return "\1\0\4\1"s + names + top + noItems + noItems + index + data;
}

Seeds FontSeeds() {
  TestFont holes{.platform = 3, .encoding = 5};
  holes.glyphs[2].contours = {{0, 0, 600, 700}, {500, 100, 100, 600}, {200, 200, 400, 900}};
  return {TestFont().Build(), MakeFontCollection({holes, TestFont()}), TestFont{.encoding = 0}.Build(), CompactFont(),
          FontReadInSteps()};
}

Seeds ImageSeeds() {
  const std::vector<uint8_t> bytes = MakeMatrixProfile(0, {1.8});
  const std::string profile(bytes.begin(), bytes.end());
  const std::string exif = "Exif\0\0II*\0\x08\0\0\0\1\0\x1A\1\5\0\1\0\0\0\x1A\0\0\0\0\0\0\0\x60\0\0\0\1\0\0\0"s;
  // Neither 17 nor 9 is a multiple of 8, so JPEG blocks and rows of one-bit pixels end in a part
  // that is not filled.
  const auto photo = [](int channels, int bits = 8) { return MakePhoto(17, 9, channels, bits); };
  // Resolutions are given in the unit of each format: 3780 pixels per metre are 96 per inch, and
  // 40 per centimetre are 101.6. The palette has two colours but one alpha, which PNG applies to
  // the first, leaving the second opaque.
  return {
      EncodePNG(photo(4, 16), {.interlaced = true, .pixelsPerMetre = 3780, .profile = profile}),
      EncodePNG(MakeNoise(17, 9, 1, 1), {.palette = {0, 0, 0, 200, 90, 0}, .paletteAlphas = {128}}),
      EncodeJPEG(photo(3), {.restartInterval = 1, .markers = {{1, exif}, {2, "ICC_PROFILE\0\1\1"s + profile}}}),
      EncodeJPEG(photo(4), {.progressive = true, .densityUnit = 2, .density = 40}),
      EncodeJPEG(photo(1)),
      EncodeTIFF(photo(3, 16), {.compression = COMPRESSION_LZW, .separatePlanes = true, .mode = "wb"}),
      EncodeTIFF(photo(5), {.compression = COMPRESSION_PACKBITS, .extraSamples = {EXTRASAMPLE_ASSOCALPHA}}),
      EncodeTIFF(photo(3), {.compression = COMPRESSION_JPEG, .rowsPerStrip = 16}),
      EncodeTIFF(MakeNoise(17, 9, 1, 1), {.compression = COMPRESSION_CCITTFAX4}),
      EncodeTIFF(MakeNoise(17, 9, 1, 4)),
      EncodeJXR(photo(4), JXRFormat::kBGRA32, {.orientation = 5, .profile = profile}),
      EncodeJXR(photo(3, 16), JXRFormat::kRGB48Half),
  };
}

// More records than these three kinds are in inputs/emf.
Seeds EmfSeeds() {
  const std::vector<uint8_t> bytes = SampleMetafile();
  return {std::string(bytes.begin(), bytes.end())};
}

// Names the files 0, 1, 2 and so on, so a new run replaces them, though files left from a longer
// list stay. One failure doesn't keep the rest from being written, but it makes the result false.
bool Write(const std::filesystem::path& folder, const Seeds& seeds) {
  std::filesystem::create_directories(folder);
  bool written = true;
  for (size_t i = 0; i < seeds.size(); ++i) {
    // The flush has to come before good(): otherwise an error in writing the last buffered bytes
    // would only show when the stream closes, after the check.
    written &= (std::ofstream(folder / std::to_string(i), std::ios::binary) << seeds[i] << std::flush).good();
  }
  return written;
}

}  // namespace
}  // namespace inkcount

int main(int argc, char** argv) {
  using namespace inkcount;
  if (argc != 2) {
    std::fputs("usage: make_seeds FOLDER\n", stderr);
    return 2;
  }
  // All seeds are built before the first file is written. Each name becomes the folder of the
  // target that starts from it.
  const std::pair<const char*, Seeds> targets[] = {
      {"package", PackageSeeds()}, {"markup", MarkupSeeds()}, {"ticket", TicketSeeds()}, {"profile", ProfileSeeds()},
      {"font", FontSeeds()},       {"image", ImageSeeds()},   {"emf", EmfSeeds()},
  };
  for (const auto& [name, seeds] : targets) {
    if (!Write(std::filesystem::path(argv[1]) / name, seeds)) return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
