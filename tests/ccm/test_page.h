// A page's colour context, set up as the interpreter does it, and short ways to convert through it.
#pragma once

#include <gmock/gmock.h>

#include <cstdint>
#include <vector>

#include "tests/support/test_pool.h"
#include "xpsrip/ccm/convert.h"

namespace inkcount {

using ByteVector = std::vector<uint8_t>;

// Keeps the thresholds it was made from, so the caller's array may go away once the screen exists.
struct TestScreen : RMColorantObject {
  explicit TestScreen(const RMScreenSpec& made)
      : thresholds(made.thresholds.begin(), made.thresholds.end()), spec(made) {
    // The copied spec still refers to the caller's thresholds; without this line it would dangle
    // as soon as they are freed.
    spec.thresholds = thresholds;
  }
  static Ref<RMColorantObject> Make(PMPool& pool, const RMScreenSpec& spec) { return MakeRef<TestScreen>(pool, spec); }

  ByteVector thresholds;
  RMScreenSpec spec;
};

struct TestPage {
  // Leaves `page` null when that fails.
  TestPage(PMPool& pool, ColorFormat format, RMIntent intent = RMIntent::kRelativeColorimetric) {
    status = Init(pool, format, intent, RMColorantListInit(format), nullptr);
  }
  TestPage(PMPool& pool, ColorFormat format, const RMColorantList& list, RMColorHost* host) {
    status = Init(pool, format, RMIntent::kRelativeColorimetric, list, host);
  }

  // Works on a clone, so the page itself keeps its own object class. Gives null when the clone
  // fails.
  Ref<RMInfo> ContextFor(RMObjectClass objectClass) const {
    Ref<RMInfo> context = page->Clone();
    if (context) context->SetAttributes({.objectClass = objectClass});
    return context;
  }

  RMStatus status;
  Ref<RMInfo> page;

 private:
  // The page has to exist before its spaces can be set. The first failure ends the setup and
  // becomes the status, so tests should look at that before they use the page.
  RMStatus Init(PMPool& pool, ColorFormat format, RMIntent intent, const RMColorantList& list, RMColorHost* host) {
    const RMEnvironment environment{&pool, format, RMClientKind::kXPS, TestScreen::Make};
    RETURN_IF_FAILED(RMInfoInit(environment, {.objectClass = RMObjectClass::kPage}, intent, list, host, page));
    RETURN_IF_FAILED(page->SetSpaceId(RMRole::kSource, RMColorSpaceId::kSRGB));
    RETURN_IF_FAILED(page->SetSpaceId(RMRole::kBlend, RMColorSpaceId::kSRGB));
    return page->SetSpaceId(RMRole::kOutput, RMColorSpaceId::kDeviceDefault);
  }
};

// The source is a local object and lasts only for this call.
inline RMStatus InstallProfile(RMInfo& context, RMRole role, Bytes profile) {
  const RMProfileSource source(profile);
  return RMInstallColorSpace(context, role, &source);
}

// From the context's source space into the space of a role, or into Lab.
inline std::vector<float> ConvertColor(RMInfo& context, const std::vector<float>& components,
                                       RMRole role = RMRole::kOutput) {
  // Failures are recorded with EXPECT, so the function goes on and still returns a vector; the
  // test is marked as failed all the same.
  RMColorSpec input, output;
  EXPECT_EQ(context.Validate(), RMStatus::kOk);
  EXPECT_EQ(RMColorSpecSet(input, context.spaceId(RMRole::kSource), &context, RMRole::kSource), RMStatus::kOk);
  // The comparison role does not use the context's own space but stands for Lab.
  const RMColorSpaceId id = role == RMRole::kComparison ? RMColorSpaceId::kLab : context.spaceId(role);
  EXPECT_EQ(RMColorSpecSet(output, id, &context, role), RMStatus::kOk);
  // Nothing checks the length here: the caller must not pass more components than a spec has room
  // for.
  std::copy(components.begin(), components.end(), input.components.begin());
  EXPECT_EQ(RMConvColor(input, output, context), RMStatus::kOk);
  return {output.components.begin(), output.components.begin() + output.count};
}

inline ColorFormat SampleFormat(int components, int bits) { return MakeColorFormat({components, bits}); }

// From the context's source space into bytes of its output space.
template <typename Sample>
RMStatus ConvertPixels(RMInfo& context, const std::vector<Sample>& samples, ByteVector& result) {
  RETURN_IF_FAILED(context.Validate());
  const RMColorSpace &from = *context.space(RMRole::kSource), &to = *context.space(RMRole::kOutput);
  // A pixel that is not complete is dropped: 7 samples of a three-component space convert as 2
  // pixels.
  const size_t count = samples.size() / from.componentCount();
  result.resize(count * to.componentCount());
  return RMConvPixels(*context.device(), from, to,
                      {count, SampleFormat(from.componentCount(), 8 * sizeof(Sample)), samples.data()},
                      {count, SampleFormat(to.componentCount(), 8), result.data()});
}

// For tests that count on success. Those that expect a refusal call ConvertPixels and look at its
// status.
template <typename Sample = uint8_t>
ByteVector Converted(RMInfo& context, const std::vector<Sample>& samples) {
  ByteVector result;
  EXPECT_EQ(ConvertPixels(context, samples, result), RMStatus::kOk);
  return result;
}

// Pointwise also fails when the lengths differ, so a missing component is noticed. The tolerance
// is absolute, and NaN matches nothing.
inline auto Near(const std::vector<float>& expected, float tolerance) {
  return testing::Pointwise(testing::FloatNear(tolerance), expected);
}

}  // namespace inkcount
