// The real colour set-up of a page that blends in sRGB: its spaces, and a device record for each object class.
#pragma once

#include "tests/dl/fixture.h"
#include "xpsrip/ccm/color_context.h"
#include "xpsrip/dl/pixmap_convert.h"

namespace inkcount {

struct PageColors {
  PageColors(DLContext& context, ColorFormat format) {
    Ref<RMInfo> page;
    EXPECT_EQ(RMInfoInit({&context.pool, format, RMClientKind::kXPS, DLMakeScreen}, {}, RMIntent::kRelativeColorimetric,
                         RMColorantListInit(format), nullptr, page),
              RMStatus::kOk);
    EXPECT_EQ(page->SetSpaceId(RMRole::kSource, RMColorSpaceId::kSRGB), RMStatus::kOk);
    EXPECT_EQ(page->SetSpaceId(RMRole::kBlend, RMColorSpaceId::kSRGB), RMStatus::kOk);
    EXPECT_EQ(page->SetSpaceId(RMRole::kOutput, RMColorSpaceId::kDeviceDefault), RMStatus::kOk);
    EXPECT_EQ(page->Validate(), RMStatus::kOk);
    const auto space = [&](DLSpaceType type, RMRole role, ColorFormat spaceFormat) {
      return DLColorSpaceCreate(context, type, spaceFormat, page->spaceId(role), page->space(role));
    };
    source = space(DLSpaceType::kSource, RMRole::kSource, ColorFormat::kRGB8i24);
    blend = space(DLSpaceType::kBlend, RMRole::kBlend, ColorFormat::kRGB8i24);
    device = space(DLSpaceType::kOutput, RMRole::kOutput, format);

    for (const RMObjectClass kind : {RMObjectClass::kText, RMObjectClass::kGraphics, RMObjectClass::kImage}) {
      const Ref<RMInfo> clone = page->Clone();
      clone->SetAttributes({kind, kind == RMObjectClass::kImage ? 2u : 1u, ToNumber(kind)});
      EXPECT_EQ(clone->Validate(), RMStatus::kOk);
      transforms[ToNumber(kind)] = clone->device();
    }
  }

  const Ref<RMData>& transform(DLObjectKind kind) const { return transforms[ToNumber(kind)]; }

  // What an sRGB gray becomes on the device: alone, or in a run, which goes through a sampled table.
  uint8_t Ink(uint8_t gray, DLObjectKind kind = DLObjectKind::kGraphics, bool inRun = false) const {
    DLColor color{gray, gray, gray, gray, gray, gray};
    DLColor ink{};
    EXPECT_OK(DLColorConvertPixels({*blend, *device, transform(kind).get()}, color.data(), ink.data(), inRun ? 2 : 1));
    return ink[0];
  }

  Ref<DLColorSpace> source;
  Ref<DLColorSpace> blend;
  Ref<DLColorSpace> device;
  DLClassTransforms transforms;
};

}  // namespace inkcount
