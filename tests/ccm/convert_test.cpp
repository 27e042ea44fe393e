/*
 * Checks conversion from a source space, built in or given by a document's profile, to the format
 * of a page. Context binds the source space, ConvertColor then converts one colour in floats and
 * Converted a run of samples, and the results are held against worked values, against formulas or
 * against each other. Conversions that need a link keep it for later runs, and the tests observe
 * this through the pool's counters and Reclaim. The last tests cover a route resolved ahead of its
 * colours and the refusal of runs whose format does not fit.
 */
#include "xpsrip/ccm/convert.h"

#include <cmath>
#include <numeric>

#include "tests/ccm/test_page.h"
#include "tests/support/test_profiles.h"
#include "xpsrip/ccm/built_in_data.h"
#include "xpsrip/ccm/endpoint.h"
#include "xpsrip/ccm/icc/pcs.h"

namespace inkcount {
namespace {

using enum RMRole;
using testing::Each;
using testing::ElementsAre;
using Id = RMColorSpaceId;
constexpr RMStatus kOk = RMStatus::kOk;

// The TestPage is a temporary, and the returned Ref keeps the context in use after it is gone. The
// tests declare their pool first, so that it is destroyed after the contexts made from it.
Ref<RMInfo> Context(PMPool& pool, ColorFormat format, Id source, RMObjectClass objectClass = RMObjectClass::kImage) {
  Ref<RMInfo> context = TestPage(pool, format).ContextFor(objectClass);
  EXPECT_EQ(context->SetSpaceId(kSource, source), kOk);
  return context;
}

// Decodes an sRGB component to linear light, for instance 0.5 to about 0.214. It supplies scRGB
// input whose converted result should be the encoded value again.
float Linear(float v) { return v > 0.04045f ? std::pow((v + 0.055f) / 1.055f, 2.4f) : v / 12.92f; }

// Takes Lab in its unit encoding, where L* is 100 times the first component and a* and b* are 255
// times theirs less 128. The 128 cancels in a difference, so a step of 0.01 in the first component
// counts as 1.
double DeltaE(const std::vector<float>& a, const std::vector<float>& b) {
  return std::hypot(100 * (a[0] - b[0]), 255 * (a[1] - b[1]), 255 * (a[2] - b[2]));
}

TEST(Convert, SRGBOntoTheColorPageIsACopy) {
  TestPool pool;
  const Ref<RMInfo> context = Context(pool, ColorFormat::kRGB8i32, Id::kDeviceRGB);
  EXPECT_THAT(ConvertColor(*context, {1, 0.5f, 0}), ElementsAre(1, 0.5f, 0));
  // Read after the first conversion and compared after two runs: a copy must not leave a link
  // behind in the pool.
  const size_t inUse = pool.inUse();
  EXPECT_THAT(Converted(*context, ByteVector{255, 0, 1, 2, 3, 254}), ElementsAre(255, 0, 1, 2, 3, 254));
  // Sixteen-bit samples are cut to their high byte, not rounded: 0x12FF gives 0x12, though 0x13
  // would be nearer.
  EXPECT_THAT(Converted<uint16_t>(*context, {0x12FF, 0, 0xFFFF, 1, 0x100, 0x8000}),
              ElementsAre(0x12, 0, 255, 0, 1, 128));
  EXPECT_EQ(pool.inUse(), inUse);
}

TEST(Convert, FormulasHaveTheirRoutes) {
  using enum RMEndpoint::Kind;
  const struct {
    RMEndpoint::Kind from, to;
    float in;
    std::vector<float> out;  // empty for no route
  } cases[] = {
      {kLinearGray, kSRGB, 0.5f, {0.7354f, 0.7354f, 0.7354f}},
      {kLinearGray, kScRGB, 0.5f, {0.5f, 0.5f, 0.5f}},
      {kScRGB, kSRGB, 8, {1, 0, 0}},
      {kSRGB, kScRGB, 0.03f, {0.03f / 12.92f, 0, 0}},
      {kSRGB, kScRGB, 1, {0.989f, 0, 0}},
      {kSRGB, kLab, 1, {0.5429f, 0.8189f, 0.7761f}},
      {kScRGB, kLab, -1, {0, 0, 0}},
      {kSRGB, kSRGB, 0.5f, {}},
      {kLab, kSRGB, 0.5f, {}},
      {kSRGB, kLinearGray, 0.5f, {}},
  };
  for (const auto& c : cases) {
    // Only the first component is set and the others are zero, so an RGB input here is a pure red.
    ICCValues values{c.in};
    const RMStatus status = RMEvalTransform({c.from}, {c.to}, values);
    // Without a route the call must fail and leave the values as they were, hence the expected
    // {in, 0, 0}. A kind converted to itself has no route either.
    EXPECT_EQ(status, c.out.empty() ? RMStatus::kBadArgument : kOk);
    EXPECT_THAT(std::span(values).first(3), Near(c.out.empty() ? std::vector<float>{c.in, 0, 0} : c.out, 3e-4f));
  }
}

TEST(Convert, WhiteStaysExactOnEveryDevice) {
  const std::pair<Id, ByteVector> whites[] = {{Id::kDeviceGray, {255}},
                                              {Id::kLinearGray, {255}},
                                              {Id::kSRGB, {255, 255, 255}},
                                              {Id::kScRGB, {255, 255, 255}},
                                              {Id::kDeviceCMYK, {0, 0, 0, 0}}};
  TestPool pool;
  for (ColorFormat format :
       {ColorFormat::kRGB8i32, ColorFormat::kK8, ColorFormat::kGray8, ColorFormat::kCMY8, ColorFormat::kCMYK8}) {
    // The pair is taken by value, so the resize below doubles a copy and the table still holds
    // single pixels for the next format.
    for (auto [id, pixels] : whites) {
      SCOPED_TRACE(testing::Message() << ToNumber(id) << " to " << std::hex << ToNumber(format));
      const Ref<RMInfo> context = Context(pool, format, id);
      // Bare paper is full light in an additive format and no ink in the others.
      const uint8_t paper = IsAdditive(format) ? 255 : 0;
      EXPECT_THAT(Converted(*context, pixels), Each(paper));
      pixels.resize(2 * pixels.size(), pixels[0]);
      EXPECT_THAT(Converted(*context, pixels), Each(paper));
      // The factor 257 widens 255 to exactly 65535 and leaves 0 at 0, so white is still exact at
      // the greater depth.
      EXPECT_THAT(Converted(*context, std::vector<uint16_t>(pixels.size(), pixels[0] * 257)), Each(paper));
    }
  }
}

TEST(Convert, EveryLevelSurvivesTheWayThroughLab) {
  TestPool pool;
  const Ref<RMInfo> gray = Context(pool, ColorFormat::kRGB8i32, Id::kDeviceGray);
  const Ref<RMInfo> linear = Context(pool, ColorFormat::kRGB8i32, Id::kScRGB);
  const Ref<RMInfo> inverse = Context(pool, ColorFormat::kCMY8, Id::kSRGB);
  for (int level = 0; level < 256; ++level) {
    const auto byte = static_cast<uint8_t>(level);
    ASSERT_THAT(Converted(*gray, ByteVector{byte}), Each(level));
    const float v = static_cast<float>(level) / 255;
    // The edges of the cube are where a table is at its worst.
    for (const auto& c : {std::vector<float>{v, 0, 0}, {0, v, 1}, {1, 0, v}, {v, 1, 0}, {0, 0, v}, {1, 1, v}}) {
      // The tolerance is just under half of an 8-bit step, so a result that passes still rounds to
      // its own level.
      ASSERT_THAT(ConvertColor(*linear, {Linear(c[0]), Linear(c[1]), Linear(c[2])}), Near(c, 0.49f / 255));
      ASSERT_THAT(ConvertColor(*inverse, c), Near({1 - c[0], 1 - c[1], 1 - c[2]}, 0.49f / 255));
    }
  }
}

// Every level of every component alone, and of all components together.
ByteVector Ramps(int components) {
  ByteVector pixels;
  // The pass with lit at -1 raises all components together, which for RGB gives the grays. Three
  // components make 4 ramps of 256 pixels, or 3072 bytes.
  for (int lit = -1; lit < components; ++lit) {
    for (int level = 0; level < 256; ++level) {
      for (int c = 0; c < components; ++c) pixels.push_back(lit < 0 || c == lit ? level : 0);
    }
  }
  return pixels;
}

// Converted in runs of `length` pixels; a single pixel left over joins the run before it.
template <typename Sample>
ByteVector ConvertedInRuns(RMInfo& context, const std::vector<Sample>& samples, int components, size_t length) {
  ByteVector result;
  for (auto first = samples.begin(); first != samples.end();) {
    // The samples must make whole pixels: with a fraction of one left over, this would be 0,
    // nothing would be taken and the loop would not end.
    const size_t remaining = (samples.end() - first) / components;
    // The 1024 pixels of the RGB ramps in runs of 3 leave one over after 341 runs. When 4 remain
    // they are taken at once, so that no single pixel gets into a test of longer runs.
    const size_t taken = length > 1 && remaining == length + 1 ? remaining : std::min(length, remaining);
    const ByteVector run = Converted(context, std::vector<Sample>(first, first + taken * components));
    result.insert(result.end(), run.begin(), run.end());
    first += taken * components;
  }
  return result;
}

struct Source {
  const char* name;
  Id id;
  ByteVector profile;  // a document's, or none for the built-in space
};

Ref<RMInfo> SourceContext(PMPool& pool, ColorFormat format, const Source& source) {
  const Ref<RMInfo> context = Context(pool, format, source.id);
  // The profile goes in after the space has been bound. Its channel count must match that of the
  // id, because the tests size their pixels by RMSpaceComponentCount of the id.
  if (!source.profile.empty()) {
    EXPECT_EQ(InstallProfile(*context, kSource, source.profile), kOk);
  }
  return context;
}

TEST(Convert, RunsGiveWhatSinglePixelsGive) {
  const Source sources[] = {
      {"gray", Id::kDeviceGray, {}},
      {"gray profile", Id::kDeviceGray, LoadSystemProfile("Gray-CIE_L.icc")},
      {"sRGB", Id::kSRGB, {}},
      {"scRGB", Id::kScRGB, {}},
      {"RGB profile", Id::kSRGB, LoadSystemProfile("compatibleWithAdobeRGB1998.icc")},
      {"CMYK", Id::kDeviceCMYK, {}},
      {"CMYK profile", Id::kDeviceCMYK, ByteVector(kSWOPPureBlackProfile.begin(), kSWOPPureBlackProfile.end())},
  };
  TestPool pool;
  for (ColorFormat format : {ColorFormat::kRGB8i32, ColorFormat::kK8, ColorFormat::kK1}) {
    for (const auto& source : sources) {
      SCOPED_TRACE(testing::Message() << source.name << " to " << std::hex << ToNumber(format));
      const Ref<RMInfo> context = SourceContext(pool, format, source);
      const int components = RMSpaceComponentCount(source.id);
      // Pixels converted one at a time are the reference for the longer runs.
      const ByteVector pixels = Ramps(components), alone = ConvertedInRuns(*context, pixels, components, 1);
      for (size_t length : {2, 3, 257}) {
        EXPECT_EQ(ConvertedInRuns(*context, pixels, components, length), alone) << "in runs of " << length;
      }
      // The bytes are widened without scaling, so as 16-bit samples they reach only 255 of 65535
      // and test the darkest end of the range.
      const std::vector<uint16_t> deep(pixels.begin(), pixels.end());
      EXPECT_EQ(ConvertedInRuns(*context, deep, components, 1), ConvertedInRuns(*context, deep, components, 257));
    }
  }
}

// Where three channels reach a gray page through curves and a matrix, every byte is what the profile maths give.
TEST(Convert, CurvesAndMatrixOntoGrayAreExact) {
  const Source sources[] = {
      {"scRGB", Id::kScRGB, {}},
      {"RGB profile", Id::kSRGB, LoadSystemProfile("compatibleWithAdobeRGB1998.icc")},
      {"L* RGB profile", Id::kSRGB, LoadSystemProfile("LStar-RGB.icc")},
  };
  // The ramps, a coarse cube and the darkest corner finely, where the curves bend most.
  ByteVector pixels = Ramps(3);
  // A step of 17 spans the whole cube, since 15 * 17 = 255; a step of 3 stays within 0 to 45. Each
  // adds 4096 pixels.
  for (int step : {17, 3}) {
    for (int r = 0; r < 16; ++r) {
      for (int g = 0; g < 16; ++g) {
        for (int b = 0; b < 16; ++b) {
          pixels.insert(pixels.end(), {uint8_t(r * step), uint8_t(g * step), uint8_t(b * step)});
        }
      }
    }
  }
  TestPool pool;
  for (ColorFormat format : {ColorFormat::kGray8, ColorFormat::kK8, ColorFormat::kK1}) {
    for (const auto& source : sources) {
      SCOPED_TRACE(testing::Message() << source.name << " to " << std::hex << ToNumber(format));
      const Ref<RMInfo> context = SourceContext(pool, format, source);
      ByteVector exact;
      for (size_t i = 0; i < pixels.size(); i += 3) {
        const std::vector<float> color = {pixels[i] / 255.0f, pixels[i + 1] / 255.0f, pixels[i + 2] / 255.0f};
        // One byte per pixel is expected for kK1 as well, so conversion ends before pixels become
        // single bits.
        exact.push_back(QuantizeUnit<uint8_t>(ConvertColor(*context, color)[0]));
      }
      EXPECT_EQ(Converted(*context, pixels), exact);
      EXPECT_EQ(ConvertedInRuns(*context, pixels, 3, 1), exact);
    }
  }
}

TEST(Convert, GrayPageTakesInvertedLightness) {
  TestPool pool;
  const Ref<RMInfo> context = Context(pool, ColorFormat::kK8, Id::kSRGB);
  // An sRGB gray of 0.5 has an L* of 53.39, and the page takes the ink that is missing from white:
  // 1 - 0.5339.
  EXPECT_THAT(ConvertColor(*context, {0.5f, 0.5f, 0.5f}), Near({1 - 0.5339f}, 1e-3f));
  // Red ends almost level with middle gray, because only lightness counts: its L* of 54.29 gives
  // (1 - 0.5429) * 255 = 116.6, or 117.
  EXPECT_THAT(Converted(*context, ByteVector{0, 0, 0, 128, 128, 128, 255, 0, 0}), ElementsAre(255, 118, 117));
}

TEST(Convert, PressProfilesMatchTheMeasurementsAndInvertThem) {
  TestPool pool;
  const Ref<RMInfo> inks = Context(pool, ColorFormat::kRGB8i32, Id::kDeviceCMYK);
  // Solid magenta measures XYZ 31.48, 16.52, 14.99 on a paper of 73.68, 76.42, 58.88.
  EXPECT_LT(DeltaE(ConvertColor(*inks, {0, 1, 0, 0}, kComparison), {0.5362f, (128 + 76.5f) / 255, (128 - 6.7f) / 255}),
            1);

  for (RMObjectClass objectClass : {RMObjectClass::kText, RMObjectClass::kImage}) {
    const Ref<RMInfo> press = Context(pool, ColorFormat::kCMYK8, Id::kDeviceCMYK, objectClass);
    double error = 0;
    for (int i = 0; i < 256; ++i) {
      // Two bits of i choose one of 0.05, 0.32, 0.59 and 0.86 for each ink, so 256 steps cover
      // every combination. For i = 27 the inks are 0.86, 0.59, 0.32 and 0.05.
      auto ink = [&](int shift) { return static_cast<float>(i >> shift & 3) * 0.27f + 0.05f; };
      const std::vector<float> original = {ink(0), ink(2), ink(4), ink(6)}, separated = ConvertColor(*press, original);
      // Total ink is limited to 300%, with a little room for float sums. The heaviest original has
      // 4 * 0.86 = 3.44, so the separation has to take ink away.
      EXPECT_LE(std::accumulate(separated.begin(), separated.end(), 0.0), 3.001);
      // Different mixes of ink can print the same colour, so the colours are compared and not the
      // ink amounts. Both go through the same CMYK profile to Lab.
      error += DeltaE(ConvertColor(*inks, original, kComparison), ConvertColor(*inks, separated, kComparison)) / 256;
    }
    RecordProperty(objectClass == RMObjectClass::kText ? "pure" : "process", std::to_string(error));
    EXPECT_LT(error, 2);

    ASSERT_EQ(press->SetSpaceId(kSource, Id::kSRGB), kOk);
    const ByteVector dark = Converted(*press, ByteVector{60, 60, 60});
    // A dark gray is printed with black ink alone in text, while in images some cyan, magenta or
    // yellow must take part.
    EXPECT_EQ(dark[0] + dark[1] + dark[2] == 0, objectClass == RMObjectClass::kText);
  }
}

TEST(Convert, LinksAreKeptPerDepthOutliveTheirSourceAndCanBeReclaimed) {
  TestPool pool;
  const Ref<RMInfo> context = Context(pool, ColorFormat::kRGB8i32, Id::kSRGB);
  const ByteVector profile = LoadSystemProfile("compatibleWithAdobeRGB1998.icc"), pixels = {128, 128, 128, 0, 0, 0};
  ASSERT_EQ(InstallProfile(*context, kSource, profile), kOk);
  Converted(*context, ByteVector{1, 2, 3});
  EXPECT_TRUE(context->Reclaim()) << "a single pixel takes the link that a run takes";
  // Reclaim tells whether it released anything, so a second call straight after the first returns
  // false.
  EXPECT_FALSE(context->Reclaim());

  EXPECT_THAT(Converted(*context, pixels), ElementsAre(129, 129, 129, 0, 0, 0));
  const size_t oneLink = pool.inUse();
  EXPECT_THAT(Converted<uint16_t>(*context, {0x8000, 0x8000, 0x8000, 0, 0, 0}), ElementsAre(129, 129, 129, 0, 0, 0));
  // The 16-bit run gives the same bytes but needs a link of its own, so the pool's use must grow.
  EXPECT_GT(pool.inUse(), oneLink);

  for (Id id : {Id::kScRGB, Id::kDeviceGray, Id::kDeviceCMYK, Id::kSRGB}) {  // until the profile is forgotten
    ASSERT_EQ(context->SetSpaceId(kSource, id), kOk);
    ASSERT_EQ(context->Validate(), kOk);
  }
  ASSERT_EQ(InstallProfile(*context, kSource, profile), kOk);
  // Counted after the profile is installed again, so that only the conversion is measured. No new
  // allocation means that the link was found again, although the profile had been dropped in
  // between.
  const uint64_t allocations = pool.attempts();
  EXPECT_THAT(Converted(*context, pixels), ElementsAre(129, 129, 129, 0, 0, 0));
  EXPECT_EQ(pool.attempts(), allocations);

  // One call releases the links of both depths, as nothing is left for the next.
  EXPECT_TRUE(context->Reclaim());
  EXPECT_FALSE(context->Reclaim());
}

TEST(Convert, LinkCacheIsBounded) {
  TestPool pool;
  const Ref<RMInfo> context = Context(pool, ColorFormat::kK8, Id::kSRGB);
  ByteVector profile(kGrayProfile.begin(), kGrayProfile.end());
  size_t inUseHalfWay = 0;
  for (uint32_t i = 1; i <= 1200; ++i) {
    // Bytes 84 to 99 of an ICC header hold the profile ID. A new number there makes each round a
    // different profile, which needs a link of its own.
    StoreWord(profile, 84, i);
    ASSERT_EQ(InstallProfile(*context, kSource, profile), kOk);
    // The context was bound to an RGB space, yet two bytes are now two pixels: the installed
    // profile decides the number of channels.
    ASSERT_THAT(Converted(*context, ByteVector{0, 255}), ElementsAre(255, 0));
    if (i == 600) inUseHalfWay = pool.inUse();
  }
  // After 600 profiles the cache must already be full, so another 600 may replace links but not
  // add to the memory in use.
  EXPECT_EQ(pool.inUse(), inUseHalfWay);
}

TEST(Convert, ForgedProfileIdCannotPassForAnotherSpace) {
  TestPool pool;
  const Ref<RMInfo> context = Context(pool, ColorFormat::kRGB8i32, Id::kDeviceCMYK);
  // Two CMYK pixels put the link from the built-in CMYK source in the cache, where the second
  // forgery could find it.
  Converted(*context, ByteVector(8));
  // With the ID of the output it would be copied, and with that of the last source take its link.
  for (Bytes victim : {kSRGBProfile, kSWOPInputProfile}) {
    ByteVector forged(kGrayProfile.begin(), kGrayProfile.end());
    std::copy_n(&victim[84], 16, &forged[84]);
    StoreWord(forged, 64, ToNumber(ICCIntent::kRelative));
    ASSERT_EQ(InstallProfile(*context, kSource, forged), kOk);
    // Two gray pixels must become black and white in RGB, which shows that the profile's own
    // content was used and not the meaning of the ID it carries.
    EXPECT_THAT(Converted(*context, ByteVector{0, 255}), ElementsAre(0, 0, 0, 255, 255, 255));
  }
}

// A route found once converts as RMConvColor does, bit for bit, through a profile with a table and through formulas,
// and tells when the context has bound another space to its role since.
TEST(Convert, RouteFoundOnceConvertsAsEachColourAlone) {
  TestPool pool;
  for (Id source : {Id::kDeviceCMYK, Id::kSRGB, Id::kScRGB}) {
    const Ref<RMInfo> context = Context(pool, ColorFormat::kRGB8i32, source);
    ASSERT_EQ(context->Validate(), kOk);
    for (RMRole role : {kComparison, kOutput}) {
      RMColorSpec input, output;
      ASSERT_EQ(RMColorSpecSet(input, context->spaceId(kSource), context.get(), kSource), kOk);
      ASSERT_EQ(RMColorSpecSet(output, role == kComparison ? Id::kLab : context->spaceId(role), context.get(), role),
                kOk);
      RMColorRoute route;
      ASSERT_EQ(route.Resolve(input, output, *context), kOk);
      for (int i = 0; i < 64; ++i) {
        // The strides 3 to 6 share no factor with 17, so within 64 rounds each component passes
        // through all 17 steps from 0 to 1, out of step with the others.
        for (int c = 0; c < input.count; ++c) input.components[c] = static_cast<float>((i * (c + 3) + c) % 17) / 16;
        input.alpha = static_cast<float>(i) / 63;
        // Both results start as copies of the same output, so a difference can come only from the
        // conversion.
        RMColorSpec alone = output, routed = output;
        ASSERT_EQ(RMConvColor(input, alone, *context), kOk);
        ASSERT_EQ(route.Convert(input, routed), kOk);
        EXPECT_EQ(routed.alpha, alone.alpha);
        EXPECT_EQ(routed.components, alone.components) << ToNumber(source) << " " << i;
      }
      EXPECT_TRUE(route.BindsAlike(*context));
    }
    RMColorSpec input, lab;
    ASSERT_EQ(RMColorSpecSet(input, context->spaceId(kSource), context.get(), kSource), kOk);
    // Lab needs no context here, as nothing has to be bound for it.
    ASSERT_EQ(RMColorSpecSet(lab, Id::kLab, nullptr, kComparison), kOk);
    RMColorRoute route;
    ASSERT_EQ(route.Resolve(input, lab, *context), kOk);
    // The new space must differ from the present one: binding sRGB again would change nothing that
    // the route could notice.
    ASSERT_EQ(context->SetSpaceId(kSource, source == Id::kSRGB ? Id::kDeviceCMYK : Id::kSRGB), kOk);
    ASSERT_EQ(context->Validate(), kOk);
    EXPECT_FALSE(route.BindsAlike(*context)) << ToNumber(source);
  }
}

TEST(Convert, RunsOfTheWrongShapeAreRefusedUntouched) {
  TestPool pool;
  const Ref<RMInfo> context = Context(pool, ColorFormat::kK8, Id::kSRGB);
  // Floats outside 0 to 1 are clipped: 9 counts as white and gives no ink, -1 as black and gives
  // 255.
  EXPECT_THAT(Converted<float>(*context, {9, 9, 9, -1, -1, -1, -1, -1, -1}), ElementsAre(0, 255, 255));
  auto convert = [&](ColorFormat from, ColorFormat to) {
    // Two bytes are fewer than two RGB pixels need, so a refusal has to come before any sample is
    // read. The sevens show whether anything was written.
    uint8_t source[2] = {}, target[2] = {7, 7};
    const RMStatus status = RMConvPixels(*context->device(), *context->space(kSource), *context->space(kOutput),
                                         {2, from, source}, {2, to, target});
    EXPECT_THAT(target, Each(7));
    return status;
  };
  EXPECT_EQ(convert(ColorFormat::kGray8, ColorFormat::kK8), RMStatus::kComponentMismatch);
  EXPECT_EQ(convert(ColorFormat::kRGB8, ColorFormat::kCMYK8), RMStatus::kComponentMismatch);
  // The last two have the right number of components for their spaces and are refused for their
  // depth.
  EXPECT_EQ(convert(SampleFormat(3, 4), ColorFormat::kK8), RMStatus::kUnsupportedPixels);
  EXPECT_EQ(convert(ColorFormat::kRGB8, SampleFormat(1, 12)), RMStatus::kUnsupportedPixels);
}

}  // namespace
}  // namespace inkcount
