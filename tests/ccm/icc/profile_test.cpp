/*
 * Takes ICC profiles from MD5 and header grading through opening and transform building to
 * PostScript output, mostly by damaging good profiles in chosen places. An Edit is a change to a
 * profile's bytes; Edited applies a list of them to a copy, and Open reads the header of the
 * result and offers both to a transform set. The expected status shows which check caught the
 * damage. Other tests look at how transforms are shared, which names come out of a profile and
 * what text is written.
 */
#include <gmock/gmock.h>

#include <functional>
#include <random>

#include "tests/ccm/test_page.h"
#include "tests/support/test_profiles.h"
#include "xpsrip/ccm/built_in_data.h"
#include "xpsrip/ccm/icc/builders.h"
#include "xpsrip/ccm/icc/postscript.h"
#include "xpsrip/ccm/icc/transform_set.h"

namespace inkcount {
namespace {

using testing::AllOf;
using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;
using Edit = std::function<void(ByteVector&)>;

ICCHeader HeaderOf(Bytes profile) { return ICCHeaderRead(RMProfileSource(profile)).value(); }

ICCStatus Open(ICCTransformSet& set, Bytes profile) {
  return set.ICCProfileOpen(RMProfileSource(profile), HeaderOf(profile));
}

// The offset counts from the start of the profile. Capturing by value lets the edit outlive this
// call.
Edit Word(size_t offset, uint32_t value) {
  return [=](ByteVector& p) { StoreWord(p, offset, value); };
}
// The tag is looked up when the edit runs, not when it is made, so an earlier edit in the same
// list that renames a tag decides what this one finds. Offset 0 is the type signature at the head
// of the tag's data.
Edit TagWord(const char (&tag)[5], size_t offset, uint32_t value) {
  return [=, tag = FourCC(tag)](ByteVector& p) { StoreWord(p, TagDataOffset(p, tag) + offset, value); };
}
// Works on the tag's 12-byte table entry: signature at 0, data offset at 4, size at 8.
Edit EntryWord(const char (&tag)[5], size_t offset, uint32_t value) {
  return [=, tag = FourCC(tag)](ByteVector& p) { StoreWord(p, TagEntryOffset(p, tag) + offset, value); };
}
// Renames the entry instead of removing it, so the tag count and all offsets stay valid and only
// the lookup by name fails.
Edit Without(const char (&tag)[5]) { return EntryWord(tag, 0, FourCC("none")); }

ByteVector Edited(Bytes original, const std::vector<Edit>& edits) {
  ByteVector profile(original.begin(), original.end());
  for (const Edit& edit : edits) edit(profile);
  return profile;
}

TEST(MD5, MatchesThePublishedDigests) {
  auto hex = [](const std::string& message) {
    MD5 md5;
    // Feeding the message in two unequal pieces makes the digest carry a partly filled block from
    // one Update to the next: 62 characters go in as 20 and 42.
    md5.Update(AsBytes(message).first(message.size() / 3));
    md5.Update(AsBytes(message).subspan(message.size() / 3));
    std::string text;
    for (uint8_t byte : md5.Finish()) text += {"0123456789abcdef"[byte >> 4], "0123456789abcdef"[byte & 15]};
    return text;
  };
  EXPECT_EQ(hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(hex("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"), "d174ab98d277d9f5a5611c2c9f419d9f");
  EXPECT_EQ(hex(std::string(56, 'a')), "3b0c8ac703f828b04c6c197006d17218");  // the length spills into a new block
}

TEST(Header, ComputedIdIsTheOneItsMakerStored) {
  const ByteVector original = LoadSystemProfile("colord/sRGB.icc");
  const MD5Digest stored = HeaderOf(original).profileId;
  // An all-zero field means that no ID was stored, which would leave nothing to compare with.
  ASSERT_NE(stored, MD5Digest{});
  // Flags and intent do not count.
  const ByteVector bare =
      Edited(original, {Word(84, 0), Word(88, 0), Word(92, 0), Word(96, 0), Word(44, 3), Word(64, 2)});
  // The edits also clear the ID field itself, bytes 84 to 99, which the digest counts as zero in
  // any case.
  EXPECT_EQ(ICCProfileID(RMProfileSource(bare), HeaderOf(bare)), stored);
  // One byte less than the header's size gives no ID at all, not the digest of what is there.
  EXPECT_EQ(ICCProfileID(RMProfileSource(Bytes(bare).first(bare.size() - 1)), HeaderOf(bare)), std::nullopt);
}

TEST(Header, IsGraded) {
  using enum ICCHeaderQuality;
  // A connection space of RGB passes only once the class is a device link, and an unknown intent
  // is tolerated behind an unknown platform. The words at 68, 72 and 76 are the illuminant, for
  // D50 0xF6D6, 0x10000 and 0xD32D: X and Z may be 13 units off, 14 lower the grade, and for Y a
  // single unit does.
  const std::pair<std::vector<Edit>, ICCHeaderQuality> cases[] = {
      {{}, kGood},
      {{Word(0, 0)}, kInvalid},
      {{Word(12, FourCC("what"))}, kInvalid},
      {{Word(16, FourCC("1CLR"))}, kInvalid},
      {{Word(20, FourCC("RGB "))}, kInvalid},
      {{Word(20, FourCC("RGB ")), Word(12, FourCC("link"))}, kGood},
      {{Word(36, 0)}, kInvalid},
      {{Word(64, 7)}, kInvalid},
      {{Word(64, 7), Word(40, FourCC("*nix"))}, kAcceptable},
      {{Word(68, 0xF6C9), Word(76, 0xD33A)}, kGood},
      {{Word(68, 0xF6C8)}, kAcceptable},
      {{Word(72, 0x10001)}, kAcceptable},
      {{Word(76, 0xD33B)}, kAcceptable},
      {{Word(124, 1)}, kAcceptable},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(ICCHeaderValidate(HeaderOf(Edited(kGrayProfile, cases[i].first))), cases[i].second) << i;
  }
}

TEST(ProfileOpen, RefusesForgedAndIncompleteProfiles) {
  using enum ICCStatus;
  const ByteVector matrix = MakeMatrixProfile(0, {2.2});
  const ByteVector table = MakeTableProfile(ICCSpace::kCMYK, ICCSpace::kLab, TableType::kLut16, 3);
  // Several numbers aim at 32-bit arithmetic or at a limit. A curve count of 0x80000001 doubled to
  // bytes wraps to 2, and a tag offset of 0xFFFFFFF8 wraps once the size is added. The word at 8
  // of a table tag packs inputs, outputs and grid points, one byte each: 0x04038000 asks for 128
  // points on 4 axes, or 2^28 nodes. At 48 two 16-bit counts share a word, so 101 means no input
  // entries and 101 output entries.
  const struct {
    const char* what;
    Bytes profile;
    std::vector<Edit> edits;
    ICCStatus expected;
  } cases[] = {
      {"longer than its data", matrix, {Word(0, 1 << 30)}, kReadFailed},
      {"shorter than a header", matrix, {Word(0, 100)}, kReadFailed},
      {"too many tags", matrix, {Word(128, 513)}, kBadTagCount},
      {"tag table beyond the end", matrix, {Word(128, 512)}, kReadFailed},
      {"tag offset wraps", matrix, {EntryWord("rTRC", 4, 0xFFFFFFF8)}, kReadFailed},
      {"intent behind an unknown platform", matrix, {Word(64, 7)}, kBadIntent},
      {"no copyright", matrix, {Without("cprt")}, kUnsupportedProfile},
      {"no green curve", matrix, {Without("gTRC")}, kUnsupportedProfile},
      {"printer with a matrix", matrix, {Word(12, FourCC("prtr"))}, kUnsupportedProfile},
      {"matrix into Lab", matrix, {Word(20, FourCC("Lab "))}, kWrongConnectionSpace},
      {"colorant above 1", matrix, {TagWord("rXYZ", 8, 0x10007)}, kBadXYZ},
      {"function type 5", matrix, {TagWord("rTRC", 8, 5 << 16)}, kBadTagType},
      {"parameters beyond the tag", matrix, {TagWord("rTRC", 8, 4 << 16)}, kReadFailed},
      {"curve count wraps", kGrayProfile, {TagWord("kTRC", 8, 0x80000001)}, kReadFailed},
      {"flat curve", kBlackReferenceProfile, {TagWord("kTRC", 12, 0x80008000)}, kBadCurve},
      {"reserved bytes", kGrayProfile, {TagWord("kTRC", 4, 1)}, kReservedNotZero},
      {"black paper",
       kGrayProfile,
       {TagWord("wtpt", 8, 0), TagWord("wtpt", 12, 0), TagWord("wtpt", 16, 0)},
       kBadWhitePoint},
      {"named colours", table, {Word(12, FourCC("nmcl"))}, kUnsupportedProfile},
      {"no gamut tag", table, {Without("gamt")}, kUnsupportedProfile},
      {"fifteen colorants", table, {Word(16, FourCC("FCLR"))}, kBadDimensions},
      {"sixteen inputs", table, {TagWord("A2B0", 8, 0x10030300)}, kBadDimensions},
      {"grid of one point", table, {TagWord("A2B0", 8, 0x04030100)}, kBadDimensions},
      {"grid beyond the tag", table, {TagWord("A2B0", 8, 0x04038000)}, kReadFailed},
      {"empty input tables", table, {TagWord("A2B0", 48, 101)}, kBadDimensions},
      {"table of another space", table, {Word(16, FourCC("RGB "))}, kMissingTable},
      {"fault under an unused intent", table, {EntryWord("B2A2", 8, 60)}, kReadFailed},
      {"wrong direction", kSRGBProfile, {TagWord("A2B0", 0, FourCC("mBA "))}, kWrongDirection},
      {"misaligned curves", kSRGBProfile, {TagWord("A2B0", 12, 33)}, kMisalignedCurves},
      {"matrix beyond the tag", kSRGBProfile, {TagWord("B2A0", 16, 0xFFFFFFF0)}, kReadFailed},
      {"pipelines under version 2", kSRGBProfile, {Word(8, 0x02100000)}, kOk},
  };
  for (const auto& c : cases) {
    // A new pool and set for each case, so that nothing from a refused profile reaches the next
    // one.
    TestPool pool;
    ICCTransformSet set(pool);
    EXPECT_EQ(Open(set, Edited(c.profile, c.edits)), c.expected) << c.what;
  }
}

// The sanitizers are the judge here, together with the pool's leak check.
TEST(ProfileOpen, CutProfilesAreRefusedAndScrambledOnesAreHarmless) {
  // One original for each way of building a transform: curves with a matrix, 8-bit tables, 16-bit
  // tables and a pipeline.
  const ByteVector originals[] = {
      MakeMatrixProfile(3, {2.4, 0.95, 0.05, 0.08, 0.04}),
      MakeTableProfile(ICCSpace::kRGB, ICCSpace::kLab, TableType::kLut8, 2),
      MakeTableProfile(ICCSpace::kRGB, ICCSpace::kXYZ, TableType::kLut16, 2),
      MakeTableProfile(ICCSpace::kRGB, ICCSpace::kLab, TableType::kPipeline, 2),
  };
  TestPool pool;
  std::mt19937 random(1);
  for (const ByteVector& original : originals) {
    // Cuts run from nothing at all up to a profile that lacks at least five bytes, in steps of 7
    // to keep the test short.
    for (size_t size = 0; size + 4 < original.size(); size += 7) {
      ByteVector cut(original.begin(), original.begin() + size);
      TestPage test(pool, ColorFormat::kRGB8i32);
      ASSERT_EQ(InstallProfile(*test.page, RMRole::kSource, cut), RMStatus::kInvalidProfile) << size;
    }
    for (int round = 0; round < 2000; ++round) {
      ByteVector profile = original;
      // The table starts at 132, after the 128-byte header and the count. Byte 131 is the low byte
      // of that count, enough for these small profiles.
      const size_t entry = 132 + 12 * (random() % profile[131]);
      // Of eight rounds, six aim at the tag's data, one at its table entry and one at the header.
      // The offset is read before any byte changes, so it is still a true one.
      const size_t near = round % 4 ? LoadBigEndian<uint32_t>(&profile[entry + 4]) : round % 8 ? entry : 0;
      // Changes up to two bytes among the 72 that follow, wrapping at the end of the profile. A
      // third of the new values are zero, which random bytes would seldom give.
      for (int i = 0; i < 2; ++i) profile[(near + random() % 72) % profile.size()] = random() % 3 ? random() : 0;

      TestPage test(pool, ColorFormat::kRGB8i32);
      const RMRole role = round % 3 ? RMRole::kSource : RMRole::kOutput;
      const RMStatus status = InstallProfile(*test.page, role, profile);
      ASSERT_THAT(status, testing::AnyOf(RMStatus::kOk, RMStatus::kInvalidProfile));
      if (Failed(status)) continue;
      ASSERT_EQ(test.page->SetIntent(role, round % 2 ? RMIntent::kAbsoluteColorimetric : RMIntent::kPerceptual),
                RMStatus::kOk);
      // Components far outside 0 to 1 push lookups against both ends. The colour is ignored, but
      // the conversion still has to report success.
      ConvertColor(*test.page, {-8, 0.5f, 8});
    }
  }
}

TEST(ProfileOpen, BuildsOnlyWhatIsAskedForAndSharesIt) {
  TestPool pool;
  ICCTransformSet set(pool);
  ASSERT_EQ(set.ICCProfileOpen(RMProfileSource::Permanent(kSWOPInputProfile), HeaderOf(kSWOPInputProfile)),
            ICCStatus::kOk);
  // Opening checks the profile without holding any pool memory; transforms are built when first
  // asked for.
  EXPECT_EQ(pool.inUse(), 0u);

  const ICCTransform *perceptual, *relative, *absolute;
  ASSERT_EQ(set.GetTransform(ICCDirection::kToPCS, ICCIntent::kRelative, relative), ICCStatus::kOk);
  ASSERT_EQ(set.GetTransform(ICCDirection::kToPCS, ICCIntent::kPerceptual, perceptual), ICCStatus::kOk);
  // Two intents, one allocation: the second request finds the transform that the first one built,
  // as the equal pointers below confirm.
  EXPECT_EQ(pool.attempts(), 1u);
  ASSERT_EQ(set.GetTransform(ICCDirection::kToPCS, ICCIntent::kAbsolute, absolute), ICCStatus::kOk);
  EXPECT_EQ(relative, perceptual);
  EXPECT_NE(relative, absolute);
}

TEST(ProfileOpen, InputProfileMayLackTheWayBack) {
  TestPool pool;
  ICCTransformSet set(pool);
  ASSERT_EQ(Open(set, Edited(kSWOPInputProfile, {Word(12, FourCC("scnr")), Without("B2A0")})), ICCStatus::kOk);
  const ICCTransform* transform;
  ASSERT_EQ(set.GetTransform(ICCDirection::kFromPCS, ICCIntent::kPerceptual, transform), ICCStatus::kOk);
  // Success with a null transform is how a missing direction is reported, so a caller has to test
  // the pointer as well as the status.
  EXPECT_EQ(transform, nullptr);
}

TEST(NamedColors, AreReadWithinTheirTag) {
  // Not const, because the profile keeps reading these bytes in place: the edit at the end of the
  // test reaches it without a second ICCTagTableRead.
  ByteVector bytes = LoadSystemProfile("colord/x11-colors.icc");
  ICCProfile profile;
  ASSERT_EQ(profile.ICCTagTableRead(HeaderOf(bytes), bytes), ICCStatus::kOk);
  ICCTransform transform(profile.header(), ICCDirection::kToPCS);
  ASSERT_EQ(ICCBuildNamedColorTransform(profile, transform), ICCStatus::kOk);
  int whites = 0;
  for (size_t i = 0; i < transform.namedColors.size(); ++i) {
    const ICCNamedColorTable::Color color = transform.namedColors[i];
    if (color.name != "White") continue;
    EXPECT_GT(color.connectionValues[0], 0xFF00);
    ++whites;
  }
  EXPECT_EQ(whites, 1);

  // The word at 16 is the number of device values per colour. In 32 bits a record of 38 + 2 *
  // 0xFFFFFFFF bytes wraps to 36, which would seem to fit the tag.
  TagWord("ncl2", 16, 0xFFFFFFFF)(bytes);
  EXPECT_EQ(ICCBuildNamedColorTransform(profile, transform), ICCStatus::kReadFailed);
}

TEST(NamedColors, ColorantsComeWithATableProfileUnlessTheirListIsDamaged) {
  // The gamut tag is required but never read, so the black point can stand in for it and leave its room to the list.
  const ByteVector named =
      Edited(kSWOPInputProfile, {EntryWord("gamt", 0, FourCC("clrt")), EntryWord("bkpt", 0, FourCC("gamt"))});
  // The list has its count at 8 and records of 38 bytes from 12 on, so the second name is at 50
  // and two records end at 88. With 87 bytes only the first is whole and only its name comes out.
  // A count of 5 yields no names, although two records would fit.
  const auto colorants = [&](uint32_t count, uint32_t tagSize) {
    const ByteVector bytes =
        Edited(named, {TagWord("clrt", 8, count), TagWord("clrt", 12, FourCC("Cyan")), TagWord("clrt", 16, 0),
                       TagWord("clrt", 50, FourCC("Red\0")), EntryWord("clrt", 8, tagSize)});
    TestPool pool;
    ICCTransformSet set(pool);
    const ICCTransform* transform = nullptr;
    // EXPECT and not ASSERT, whose bare return does not compile in a function that returns a
    // value; the loop below therefore has to allow for a null transform.
    EXPECT_EQ(Open(set, bytes), ICCStatus::kOk);
    EXPECT_EQ(set.GetTransform(ICCDirection::kToPCS, ICCIntent::kPerceptual, transform), ICCStatus::kOk);
    std::vector<std::string> names;
    for (size_t i = 0; transform && i < transform->namedColors.size(); ++i) {
      names.emplace_back(transform->namedColors[i].name);
    }
    return names;
  };
  EXPECT_THAT(colorants(2, 88), testing::ElementsAre("Cyan", "Red"));
  EXPECT_THAT(colorants(4, 87), testing::ElementsAre("Cyan"));
  EXPECT_THAT(colorants(5, 88), testing::IsEmpty());
}

// The text is copied out of the pool string, as pool and string both end with this call.
std::pair<ICCStatus, std::string> PostScript(Bytes bytes, ICCPostScriptKind kind) {
  TestPool pool;
  ICCProfile profile;
  EXPECT_EQ(profile.ICCTagTableRead(HeaderOf(bytes), bytes), ICCStatus::kOk);
  PoolString text(pool);
  const ICCStatus status = ICCWritePostScript(profile, kind, ICCIntent::kRelative, text);
  return {status, text.c_str()};
}

TEST(PostScript, WritesEachFormWithBalancedBrackets) {
  using enum ICCPostScriptKind;
  // Curves of exponent 1 are written as empty procedures, which is what the {} {} {} below looks
  // for.
  const ByteVector matrix = MakeMatrixProfile(0, {1.0});
  // A rendering dictionary needs an output profile: the gray one qualifies once its class is
  // printer, while the plain matrix profile is turned down at the end of this test.
  const ByteVector grayPrinter = Edited(kGrayProfile, {Word(12, FourCC("prtr"))});
  const ByteVector xyzTable = MakeTableProfile(ICCSpace::kRGB, ICCSpace::kXYZ, TableType::kLut16, 3);
  const struct {
    Bytes profile;
    ICCPostScriptKind kind;
    const char *start, *inside;
  } cases[] = {
      {kGrayProfile, kColorSpaceArray, "[ /CIEBasedA << ", " /MatrixA [0.964203 1.000000 0.824905]\n /DecodeA  {dup"},
      {matrix, kColorSpaceArray, "[ /CIEBasedABC << ", " /DecodeABC [\n{} {} {} ]\n /MatrixABC [0.4360"},
      {xyzTable, kColorSpaceArray, "[ /CIEBasedDEF << ", " /Table [3 3 3 [<"},
      {kSWOPInputProfile, kColorSpaceArray, "[ /CIEBasedDEFG << ", " /Table [9 9 9 9 [[<FE8080"},
      {grayPrinter, kRenderingDictionary, "<<\n/ColorRenderingType 1\n", "/MatrixPQR[0.40024 -0.22630 0.00000 "},
      {xyzTable, kRenderingDictionary, "<<\n/ColorRenderingType 1\n", " /RenderTable [3 3 3 [<"},
      {kSWOPInputProfile, kRenderingDictionary, "<<\n/ColorRenderingType 1\n", ">\n]\n4\n{<\n000102"},
  };
  for (const auto& c : cases) {
    const auto [status, text] = PostScript(c.profile, c.kind);
    EXPECT_EQ(status, ICCStatus::kOk) << c.inside;
    EXPECT_TRUE(
        testing::Value(text, AllOf(StartsWith(c.start), HasSubstr(c.inside), HasSubstr("(RelativeColorimetric)"),
                                   EndsWith(c.kind == kColorSpaceArray ? " >>]" : ">> setcolorrendering\n"))))
        << c.inside << " in " << text.substr(0, 300);
    // Compares counts only, not nesting. Hex strings and the double brackets of dictionaries both
    // add to the count of angle brackets.
    for (const char* pair : {"[]", "{}", "<>"}) {
      EXPECT_EQ(std::count(text.begin(), text.end(), pair[0]), std::count(text.begin(), text.end(), pair[1]))
          << c.inside;
    }
  }

  EXPECT_EQ(PostScript(kBlackReferenceProfile, kColorSpaceArray).first, ICCStatus::kWrongConnectionSpace);
  EXPECT_EQ(PostScript(kSCMYProfile, kRenderingDictionary).first, ICCStatus::kNoWriter);
  EXPECT_EQ(PostScript(matrix, kRenderingDictionary).first, ICCStatus::kClassNotAllowed);
}

}  // namespace
}  // namespace inkcount
