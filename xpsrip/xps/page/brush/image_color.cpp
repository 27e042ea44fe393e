// Chooses an image's colour space and converts its rows.
#include "xpsrip/xps/page/brush/image_color.h"

#include <algorithm>
#include <array>

#include "xpsrip/ccm/convert.h"
#include "xpsrip/pdi/state/device.h"
#include "xpsrip/xps/image/samples.h"
#include "xpsrip/xps/page/color/color_manager.h"

namespace inkcount {
namespace {

// Up to three components count as additive and more do not: 3 gives 24-bit additive pixels, 4
// gives 32-bit ones that are not.
ColorFormat PackedBytes(int components) {
  return MakeColorFormat({components, 8, 8 * components, /*additive=*/components <= 3, /*interleaved=*/true});
}

}  // namespace

// One-bit images are mostly scanned pages, and are treated as text.
XPSImageColor::XPSImageColor(XPSJob& job, const XPSImageDecoder& decoder)
    : job_(job),
      info_(decoder.info()),
      embeddedProfile_(decoder.iccProfile()),
      context_(XPSGetRMInfo(job, isPacked() ? RMObjectClass::kText : RMObjectClass::kImage)) {}

// The source space must be bound first, because target_ is derived from it and everything after
// depends on target_.
XPSErrorCode XPSImageColor::SetUp(const char* profileURI) {
  RETURN_IF_FAILED(BindSourceSpace(profileURI));
  // This also writes target_, so it must come before the next call, which sets target_ again from
  // the image's own context.
  if (isPacked()) RETURN_IF_FAILED(InstallImageScreens());
  RETURN_IF_FAILED(XPSSetDLColorSpace(job_, context_, RMRole::kSource, target_));
  std::array<uint8_t, kIMGMaxComponents> allOnes;
  allOnes.fill(0xFF);
  if (Failed(PDIRsetColor(*job_.pdiState, allOnes))) return XPSErrorCode::kColorInitError;

  const Ref<RMColorSpace>& source = context_.space(RMRole::kSource);
  sourceComponents_ = source->componentCount();
  // Fewer components than channels is fine, as the surplus channels are dropped. More would make
  // CopySourceSamples read beyond each pixel.
  if (sourceComponents_ > info_.components) return XPSErrorCode::kImgError;
  converts_ = target_->spaceRef != source;
  // Other rows are converted straight from the decoder's buffer, and ConvertRow takes an
  // unallocated scratch_ as the sign of that.
  const bool needsScratch = converts_ && (isPacked() || sourceComponents_ < info_.components);
  if (needsScratch && !scratch_.Allocate(job_.pool, SizeProduct(info_.width, sourceComponents_))) {
    return XPSReportOutOfMemory(job_);
  }
  return XPSErrorCode::kOk;
}

// `out` must hold the width times targetComponents() bytes. SetUp must have succeeded before.
XPSErrorCode XPSImageColor::ConvertRow(const uint8_t* decoded, uint8_t* out) {
  if (!converts_) {
    CopySourceSamples(decoded, out);
    return XPSErrorCode::kOk;
  }
  if (scratch_) CopySourceSamples(decoded, scratch_.data());
  const RMInputRun from{info_.width, PackedBytes(sourceComponents_), scratch_ ? scratch_.data() : decoded};
  const RMPixelRun to{info_.width, PackedBytes(target_->componentCount()), out};
  return XPSMapRMError(
      RMConvPixels(*context_.device(), *context_.space(RMRole::kSource), *target_->spaceRef, from, to));
}

void XPSImageColor::CopySourceSamples(const uint8_t* decoded, uint8_t* out) const {
  if (isPacked()) {
    XPSImageExpandBits(decoded, info_.width, out);
  } else if (sourceComponents_ == info_.components) {
    std::copy_n(decoded, info_.rowBytes(), out);
  } else {
    // With 5 channels and 3 components, pixel 2 is read from byte 10 and written at byte 6.
    for (size_t x = 0; x < info_.width; ++x) out = std::copy_n(decoded + x * info_.components, sourceComponents_, out);
  }
}

// A named profile that is not the device's is final: if it fails, the error is returned and the
// embedded one is not tried.
XPSErrorCode XPSImageColor::BindSourceSpace(const char* profileURI) {
  if (profileURI && !XPSIsDeviceProfile(job_, profileURI)) {
    return XPSSetSrcColorSpaceWithProfileURI(job_, context_, profileURI, info_.components);
  }
  const XPSErrorCode embedded = BindEmbeddedProfile();
  // A missing or unusable embedded profile falls back to the default space. Only running out of
  // memory ends the set-up here.
  return embedded == XPSErrorCode::kOk || embedded == XPSErrorCode::kOutOfMemory ? embedded : BindDefaultSpace();
}

XPSErrorCode XPSImageColor::BindEmbeddedProfile() {
  if (embeddedProfile_.empty()) return XPSErrorCode::kNotFound;
  bool matches;
  RETURN_IF_FAILED(XPSMapRMError(RMICCHeaderCheck(RMProfileSource(embeddedProfile_), matches)));
  const XPSErrorCode code = XPSSetSrcColorSpaceWithICCStream(job_, context_, embeddedProfile_, info_.components);
  if (!Failed(code)) return code;
  return XPSReportError(job_, code, "ERROR from XPSSetSrcColorSpaceWithICCStream in XPSSetupEmbeddedProfileAccess.\n");
}

XPSErrorCode XPSImageColor::BindDefaultSpace() {
  using enum RMColorSpaceId;
  // Every count from 4 up to the maximum passes and is taken as CMYK.
  if (info_.components == 2 || info_.components > kIMGMaxComponents) {
    return XPSReportError(job_, XPSErrorCode::kUnsupportedColorSpace, "Unsupported image color format");
  }
  // The extended range matters only to images of three components.
  const RMColorSpaceId rgb = info_.extendedRange ? kScRGB : kDeviceRGB;
  return XPSSetSrcColorSpaceId(job_, context_,
                               info_.components == 1   ? kDeviceGray
                               : info_.components == 3 ? rgb
                                                       : kDeviceCMYK);
}

// On an opaque one-bit page every image is screened, but the screens come only with the colour context of images.
XPSErrorCode XPSImageColor::InstallImageScreens() {
  // Does nothing with transparency or on deeper pages. Otherwise the image context is used here,
  // since a one-bit image's own context_ is the one for text.
  const PDIContext& engine = *job_.pdiState;
  if (engine.transparency || BitsPerComponent(engine.device.pageFormat) != 1) return XPSErrorCode::kOk;
  return XPSSetDLColorSpace(job_, XPSGetRMInfo(job_, RMObjectClass::kImage), RMRole::kSource, target_);
}

}  // namespace inkcount
