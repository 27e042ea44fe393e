/*
 * Turns a page's ticket options into colour settings, and builds from these the contexts that say
 * which source, blend and output space a mark uses. Configure reads the options, settles the pixel
 * format with the host and tells the engine; it rebuilds the contexts only if the settings differ
 * from the last ones or the host asks for it. The page's context is completed first and then
 * cloned for text, graphics and images, so context() needs a rebuild that succeeded. The engine
 * and the memory pool come back in through the two callbacks that the constructor registers.
 */
#include "xpsrip/xps/page/color/page_colors.h"

#include <algorithm>

#include "xpsrip/pdi/state/device.h"
#include "xpsrip/pdi/state/transparency.h"
#include "xpsrip/xps/core/host.h"
#include "xpsrip/xps/opc/content_types.h"
#include "xpsrip/xps/package/directory.h"
#include "xpsrip/xps/page/color/color_manager.h"

namespace inkcount {
namespace {

using enum XPSErrorCode;
using Option = XPSTicketOption;

RMIntent IntentFor(Option intent) {
  switch (intent) {
    case Option::kAbsoluteColorimetric: return RMIntent::kAbsoluteColorimetric;
    case Option::kBusinessGraphics: return RMIntent::kSaturation;
    case Option::kRelativeColorimetric: return RMIntent::kRelativeColorimetric;
    default: return RMIntent::kPerceptual;
  }
}

// High gloss counts as glossy and satin as matte. A type without a case, an unset one included, is
// taken for plain paper.
uint32_t MediaClassFor(Option mediaType) {
  enum MediaClass : uint32_t { kPlain = 1, kSemiGloss, kGlossy, kMatte, kFilm, kAutomatic };
  switch (mediaType) {
    case Option::kPhotographicSemiGloss: return kSemiGloss;
    case Option::kPhotographic:
    case Option::kPhotographicGlossy:
    case Option::kPhotographicHighGloss: return kGlossy;
    case Option::kPhotographicMatte:
    case Option::kPhotographicSatin: return kMatte;
    case Option::kBackPrintFilm:
    case Option::kPhotographicFilm:
    case Option::kTransparency: return kFilm;
    case Option::kAutoSelect: return kAutomatic;
    default: return kPlain;
  }
}

// `format` carries the proposal to the host and the host's answer back. An unset colour option is
// treated as colour. A host that leaves the 16 components in place gets no page, as
// XPSCheckColorFormat lets only 1, 3 or 4 through.
XPSErrorCode NegotiateFormat(XPSJob& job, Option outputColor, ColorFormat& format) {
  // No device has 16 components: the host must say which colour format it wants.
  constexpr ColorFormat kAnyColor = MakeColorFormat({.components = 16, .additive = true});
  switch (outputColor) {
    case Option::kUnset:
    case Option::kColor: format = kAnyColor; break;
    case Option::kGrayscale: format = ColorFormat::kK8; break;
    case Option::kMonochrome: format = ColorFormat::kK1; break;
    default:
      XPSNoteError(job, kInternalError, "Missing case for OutputColor.kind %d", ToNumber(outputColor));
      return kAbort;
  }
  RETURN_IF_FAILED(job.host->OnQueryPixelFormat(format));
  if (format == ColorFormat::kNone) {
    return XPSReportError(job, kInvalidParameter, "colorFormatIllegal input in XPSSetPageColorFormat.\n");
  }
  const int bits = BitsPerComponent(format);
  if (bits == 1 || bits == 2 || bits == 4 || bits == 8) return kOk;
  XPSNoteError(job, kInternalError, "Unsupported bit depth: %d", bits);
  return kAbort;
}

// Runs at the start of a rebuild only. Settings are stored after a rebuild that succeeded, so a
// page that skips the rebuild has a format that passed here before.
XPSErrorCode XPSCheckColorFormat(ColorFormat format) {
  const int components = ComponentCount(format);
  return components == 1 || components == 3 || components == 4 ? kOk : kUnsupportedColorSpace;
}

XPSErrorCode ReadProfileOptions(const XPSJob& job, const XPSTicketPage& page, XPSColorSettings& settings) {
  using DeviceUsage = XPSColorSettings::DeviceUsage;
  // `has` both tests a URI and notes its absence, so it must be called only where the option needs
  // the URI. An override without one is an error; a match without one leaves `matches` false,
  // `has` is not reached, and the settings keep their default usage.
  bool lacksURI = false;
  const auto has = [&](const Ref<XPSTicketText>& uri) {
    lacksURI |= !uri;
    return static_cast<bool>(uri);
  };

  // With no profile to match, the default is all there is.
  const bool matches = page.deviceColorSpaceUsage == Option::kMatchToDefault && page.deviceProfileURI;
  if ((matches || page.deviceColorSpaceUsage == Option::kOverrideDeviceDefault) && has(page.deviceProfileURI)) {
    settings.deviceUsage = matches ? DeviceUsage::kMatchToDefault : DeviceUsage::kOverride;
    settings.deviceProfile = {page.deviceProfileURI};
  }
  if (page.blendColorSpace == Option::kScRGB) settings.blendSpace = RMColorSpaceId::kScRGB;
  if (page.blendColorSpace == Option::kICCProfile && has(page.blendProfileURI)) {
    settings.blendSpace = RMColorSpaceId::kProfile;
    settings.blendProfile = {page.blendProfileURI};
  }
  // A source profile must be named too, although every colour and image says for itself which space it is in.
  if (page.sourceColorProfile == Option::kCMYK || page.sourceColorProfile == Option::kRGB) has(page.sourceProfileURI);
  // The missing URIs are gathered into one result, and the job decides what a fault in the
  // ticket's structure leads to. If that is not a failure, the page goes on with the defaults for
  // whatever lacked its URI.
  return lacksURI ? job.ActionFor(kXmlStructure) : kOk;
}

XPSErrorCode XPSGetICCProfileData(XPSJob& job, const char* partName, PoolVector<uint8_t>& data) {
  Ref<XPSInputPart> part;
  if (const XPSErrorCode status = job.inputDir->Request(partName, part); Failed(status)) {
    return XPSReportError(job, status, "Error from XPSInputDirectoryRequest in XPSGetICCProfileData.\n");
  }
  // The part's declared type is checked before its data is read, so a part of another type costs
  // no memory for its contents.
  RETURN_IF_FAILED(XPSContentTypeCheck(job, partName, XPSContentType::kIccProfile));
  const XPSErrorCode status = part->ReadAll(data);
  if (status == kOutOfMemory) {
    return XPSReportError(job, status, "Allocate error for profile data in XPSGetICCProfileData.\n");
  }
  return Failed(status) ? XPSReportError(job, status, "Error consuming input data in XPSGetICCProfileData.\n") : kOk;
}

// A ticket stands in no folder of its own, so its references start at the root.
XPSErrorCode ResolveProfile(const XPSColorSettings::ProfileURI& profile, PoolString& partName) {
  // The resolver only says yes or no. A count of failed allocations that has risen meanwhile tells
  // a lack of memory from a bad reference, which matters because MatchDeviceProfile's caller
  // forgives the one and not the other.
  const uint64_t failures = partName.pool().failures();
  if (XPSPartNameResolve("", profile.text(), partName)) return kOk;
  return partName.pool().failures() == failures ? kNotFound : kOutOfMemory;
}

// Paints the page white in the blend space of the graphics context. The constant alpha must be 1
// beforehand, since XPSSetColor multiplies it by the colour's; XPSInitContext sees to that.
XPSErrorCode XPSErasePage(XPSJob& job) {
  RMInfo& context = XPSGetRMInfo(job, RMObjectClass::kGraphics);
  Ref<RMColorSpace> blend;
  RMColorSpec white;
  RETURN_IF_FAILED(XPSMapRMError(RMColorSpaceRetrieve(context, RMRole::kBlend, blend)));
  if (const RMStatus status = RMColorSpecSet(white, blend->id(), &context, RMRole::kBlend); Failed(status)) {
    return XPSReportError(job, XPSMapRMError(status), "Invalid blend space (%d) in XPSErasePage.\n",
                          ToNumber(blend->id()));
  }
  // White is no ink at all or full light: 0, 0, 0, 0 in CMYK, but 1, 1, 1 in RGB and 1 in gray.
  // The whole array is filled, so the number of channels does not matter.
  const bool isInk = blend->dataSpace() == ICCSpace::kCMYK || blend->dataSpace() == ICCSpace::kCMY;
  white.components.fill(isInk ? 0 : 1);
  if (const XPSErrorCode status = XPSSetColor(job, context, white); Failed(status)) {
    return XPSReportError(job, status, "Error from XPSSetColor in XPSErasePage.\n");
  }
  return Failed(PDIRerasepage(*job.pdiState)) ? kPdiError : kOk;
}

// The engine asks here for the three spaces of a context. The first failure ends the row, so on an
// error the later ones are left as they came. Five failures have a status of their own, and the
// others share the default. `hostData` must hold the job.
DLStatus XPSDLColorSpaceProc(PDIContext& engine, RMInfo* colorContext, PDIColorSpaces& spaces) {
  XPSJob& job = *static_cast<XPSJob*>(engine.hostData);
  // A screened device has a record for each class of objects, but none for the page as such.
  RMInfo& context = colorContext ? *colorContext : XPSGetRMInfo(job, RMObjectClass::kGraphics);
  XPSErrorCode status = XPSGetDLColorSpaces(job, context, RMRole::kSource, spaces.source);
  if (!Failed(status)) status = XPSGetDLColorSpaces(job, context, RMRole::kBlend, spaces.blend);
  if (!Failed(status)) status = XPSGetDLColorSpaces(job, context, RMRole::kOutput, spaces.output);
  switch (status) {
    case kOk: return DLStatus::kOk;
    case kOutOfMemory: return DLStatus::kOutOfMemory;
    case kDlError: return DLStatus::kGroupsOpen;
    case kInternalError: return DLStatus::kFatal;
    case kColorInitError: return DLStatus::kNoScreens;
    case kNotImplemented: return DLStatus::kNotImplemented;
    default: return DLStatus::kClipNotChild;
  }
}

}  // namespace

XPSColMgr::XPSColMgr(XPSJob& job) : job_(job), uriPool_(job.pool), sourceSpaces_(job.pool) {
  job.xpsCM = this;
  job.pdiState->colorSpaceCallback = XPSDLColorSpaceProc;
  PMRegisterReclaim(job.pool, PMSlot::kColorManager, XPSColMgrMemoryReclaim, this);
}

XPSColMgr::~XPSColMgr() {
  // Done before the members are destroyed, so that the pool cannot call the reclaim on a manager
  // that is half gone.
  PMUnregisterReclaim(job_.pool, PMSlot::kColorManager);
  job_.xpsCM = nullptr;
}

XPSErrorCode XPSColMgr::XPSSetPageRenderInfo(XPSTicketPage& page) {
  const XPSErrorCode status = Configure(page);
  return Failed(status) ? XPSReportError(job_, status, "Error in XPSSetPageRenderInfo\n") : kOk;
}

// The engine's settings and the rounded width are applied for every page that gets this far, even
// if the contexts are kept: transparency and width belong to the page and are not among the
// settings compared below.
XPSErrorCode XPSColMgr::Configure(XPSTicketPage& page) {
  constexpr uint32_t kWidthMultiple = 32;  // A row of any depth is then made of whole words.
  XPSColorSettings settings;
  settings.intent = IntentFor(page.renderingIntent);
  settings.mediaClass = MediaClassFor(page.mediaType.id);
  settings.resolution = {static_cast<float>(page.resolutionX), static_cast<float>(page.resolutionY)};
  RETURN_IF_FAILED(ReadProfileOptions(job_, page, settings));
  RETURN_IF_FAILED(NegotiateFormat(job_, page.outputColor, settings.pageColorFormat));

  PDIContext& engine = *job_.pdiState;
  PDIRsetTransparency(engine, !page.opaque);
  PDIresolution(engine, settings.resolution.x, settings.resolution.y);
  PDIcolorformat(engine, settings.pageColorFormat);
  // A width of 2481 becomes 2496, which is 78 times 32; at one bit per pixel a row is then 312
  // bytes, or 78 words of 32 bits.
  page.media.deviceWidth = AlignUp(page.media.deviceWidth, kWidthMultiple);

  // The host is asked only when the settings are alike, as a difference forces the rebuild anyway.
  bool rebuild = settings != settings_;
  if (!rebuild) RETURN_IF_FAILED(job_.host->OnQueryRebuildColor(rebuild));
  if (!rebuild) return kOk;

  // The old contexts go before the new ones are made, so the two sets do not need memory at the
  // same time. The price is that a failed rebuild has nothing to fall back on: what was half built
  // is cleared too, and the page is abandoned whatever the cause.
  XPSColMgrTerm();
  if (const XPSErrorCode status = XPSColMgrInit(settings); Failed(status)) {
    XPSNoteError(job_, status, "XPSColMgrInit did not initialize properly.");
    XPSColMgrTerm();
    return kAbandonPage;
  }
  // Stored only now, after success. A failure leaves the defaults from XPSColMgrTerm, so the
  // failed settings are not taken for ones already in force.
  settings_ = settings;
  return kOk;
}

// The order counts: the roles are bound on the page's context, and the clones come last so that
// they start out with those spaces.
XPSErrorCode XPSColMgr::XPSColMgrInit(const XPSColorSettings& settings) {
  RETURN_IF_FAILED(XPSCheckColorFormat(settings.pageColorFormat));
  RETURN_IF_FAILED(XPSCreatePageRMInfo(settings));
  RETURN_IF_FAILED(XPSMapRMError(pageRMInfo_->SetSpaceId(RMRole::kSource, RMColorSpaceId::kSRGB)));
  RETURN_IF_FAILED(XPSSetPageBlendColorSpace(settings));
  RETURN_IF_FAILED(XPSSetPageDeviceColorSpaceProfileURI(settings));
  return CloneClassContexts();
}

// Drops everything that holds on to spaces of the old contexts, and does no harm when nothing was
// set up. The cache of comparable colours forgets its contents but keeps its memory for the next
// page. Until the next successful rebuild there is no context to hand out.
void XPSColMgr::XPSColMgrTerm() {
  settings_ = {};
  dlSpaces_ = {};
  sourceSpaces_.clear();
  if (comparables_) comparables_->Forget();
  matchedDeviceProfile_ = XPSURIPool::kNone;
  classRMInfos_ = {};
  pageRMInfo_.reset();
}

XPSErrorCode XPSColMgr::XPSCreatePageRMInfo(const XPSColorSettings& settings) {
  RMColorantList list = RMColorantListInit(settings.pageColorFormat);
  RETURN_IF_FAILED(job_.host->OnQueryColorantList(list));

  RMAttributes attributes{.objectClass = RMObjectClass::kPage, .mediaClass = settings.mediaClass};
  const int classX = RMResolutionClass(settings.resolution.x), classY = RMResolutionClass(settings.resolution.y);
  // The classes are set as a pair: if either resolution has class 0, both attributes keep their
  // defaults.
  if (classX != 0 && classY != 0) {
    attributes.resolutionClassX = classX;
    attributes.resolutionClassY = classY;
  }
  const RMEnvironment environment{&job_.pool, settings.pageColorFormat, job_.pdiState->clientKind, DLMakeScreen};
  return XPSMapRMError(RMInfoInit(environment, attributes, settings.intent, list, this, pageRMInfo_));
}

// Unlike the device's profile, a blend profile that cannot be used has no substitute here, and the
// rebuild fails.
XPSErrorCode XPSColMgr::XPSSetPageBlendColorSpace(const XPSColorSettings& settings) {
  if (settings.blendSpace != RMColorSpaceId::kProfile) {
    return XPSMapRMError(pageRMInfo_->SetSpaceId(RMRole::kBlend, settings.blendSpace));
  }
  PoolString partName(job_.pool);
  bool usable = false;
  RETURN_IF_FAILED(ResolveProfile(settings.blendProfile, partName));
  RETURN_IF_FAILED(InstallProfilePart(*pageRMInfo_, RMRole::kBlend, partName.c_str(), usable));
  if (usable) return kOk;
  return XPSReportError(job_, kUnsupportedColorSpace,
                        "Error from XPSRegisterColorSpace in XPSSetPageBlendColorSpace.\n");
}

// An override that cannot be resolved or read fails the rebuild, while one that was read but
// refused gives a warning and falls through to the device's default. A match ends at that default
// as well: it merely records which part describes it.
XPSErrorCode XPSColMgr::XPSSetPageDeviceColorSpaceProfileURI(const XPSColorSettings& settings) {
  if (settings.deviceUsage == XPSColorSettings::DeviceUsage::kOverride) {
    PoolString partName(job_.pool);
    bool usable = false;
    RETURN_IF_FAILED(ResolveProfile(settings.deviceProfile, partName));
    RETURN_IF_FAILED(InstallProfilePart(*pageRMInfo_, RMRole::kOutput, partName.c_str(), usable));
    if (usable) return kOk;
    XPSReportWarning(job_, "Profile invalid for device; replaced with default.\n");
  } else if (settings.deviceUsage == XPSColorSettings::DeviceUsage::kMatchToDefault) {
    // Whatever else is wrong with the profile, the page merely does without it.
    if (MatchDeviceProfile(settings) == kOutOfMemory) return kOutOfMemory;
  }
  return XPSMapRMError(pageRMInfo_->SetSpaceId(RMRole::kOutput, RMColorSpaceId::kDeviceDefault));
}

XPSErrorCode XPSColMgr::MatchDeviceProfile(const XPSColorSettings& settings) {
  PoolString partName(job_.pool);
  PoolVector<uint8_t> profile(job_.pool);
  RETURN_IF_FAILED(ResolveProfile(settings.deviceProfile, partName));
  RETURN_IF_FAILED(XPSGetICCProfileData(job_, partName.c_str(), profile));
  bool matches = false;
  const RMStatus status =
      RMICCHeaderCheck(RMProfileSource(profile.span()), matches, RMColorSpaceId::kNone, settings.pageColorFormat);
  if (Failed(status)) return XPSReportError(job_, XPSMapRMError(status), "Error validating ICC header information\n");
  // A profile that does not match is no error; `matchedDeviceProfile_` then stays at none, as
  // XPSColMgrTerm left it.
  return matches ? uriPool_.Intern(partName, matchedDeviceProfile_) : kOk;
}

// The rows must stand in the order of the object classes from kText on, because context() computes
// its index from that. Running out of memory may leave some clones missing; Configure then clears
// them all.
XPSErrorCode XPSColMgr::CloneClassContexts() {
  // The group and the type choose the rendering record: text and graphics share a group, images have their own.
  constexpr RMAttributes kClasses[] = {
      {.objectClass = RMObjectClass::kText, .objectGroup = 1, .objectType = 1},
      {.objectClass = RMObjectClass::kGraphics, .objectGroup = 1, .objectType = 2},
      {.objectClass = RMObjectClass::kImage, .objectGroup = 2, .objectType = 3},
  };
  for (size_t i = 0; i < classRMInfos_.size(); ++i) {
    classRMInfos_[i] = pageRMInfo_->Clone();
    if (!classRMInfos_[i]) return kOutOfMemory;
    RMAttributes attributes = pageRMInfo_->attributes();
    attributes.objectClass = kClasses[i].objectClass;
    attributes.objectGroup = kClasses[i].objectGroup;
    attributes.objectType = kClasses[i].objectType;
    classRMInfos_[i]->SetAttributes(attributes);
  }
  return kOk;
}

// Text gives index 0, graphics 1 and images 2. A class outside these misses the array and gets the
// page's context.
RMInfo& XPSColMgr::context(RMObjectClass objectClass) const {
  const size_t index = ToSize(ToNumber(objectClass) - ToNumber(RMObjectClass::kText));
  return index < classRMInfos_.size() ? *classRMInfos_[index] : *pageRMInfo_;
}

// On the first use, installing the profile also binds it as the context's source; a space already
// known is returned without touching the context, so the caller cannot count on the binding.
XPSErrorCode XPSColMgr::SourceSpaceOf(RMInfo& context, int32_t uri, Ref<RMColorSpace>& space) {
  if (const Ref<RMColorSpace>* known = sourceSpaces_.find(uri)) {
    space = *known;
    return kOk;
  }
  const char* partName = uriPool_.Get(uri);
  bool usable = false;
  RETURN_IF_FAILED(InstallProfilePart(context, RMRole::kSource, partName ? partName : "", usable));
  // A refused profile is kept as a null space, so that later uses do not read and refuse it again.
  // A part that could not be read returned above and is tried anew.
  space = usable ? context.space(RMRole::kSource) : nullptr;
  return sourceSpaces_.Insert(uri, space) ? kOk : XPSReportOutOfMemory(job_);
}

// Two answers: the return value tells of failures to read or a lack of memory, `usable` whether
// the profile was accepted. A refused one gives kOk with `usable` false, and the caller chooses
// the substitute.
XPSErrorCode XPSColMgr::InstallProfilePart(RMInfo& context, RMRole role, const char* partName, bool& usable) {
  PoolVector<uint8_t> profile(job_.pool);
  RETURN_IF_FAILED(XPSGetICCProfileData(job_, partName, profile));
  const RMProfileSource source(profile.span());
  const RMStatus status = RMInstallColorSpace(context, role, &source);
  usable = !Failed(status);
  return status == RMStatus::kOutOfMemory ? XPSReportOutOfMemory(job_) : kOk;
}

// Keeps the latest view for each of the three types, and makes a new one only when the space
// differs from that view's. Output has index 2, blend 1, and any other role 0, as a source. A view
// that could not be made is tried again at the next call.
Ref<DLColorSpace> XPSColMgr::XPSCreateDLXColorSpace(RMRole role, const Ref<RMColorSpace>& space) {
  constexpr DLSpaceType kTypes[] = {DLSpaceType::kSource, DLSpaceType::kBlend, DLSpaceType::kOutput};
  const size_t index = role == RMRole::kOutput ? 2 : role == RMRole::kBlend;
  Ref<DLColorSpace>& latest = dlSpaces_[index];
  if (!latest || latest->spaceRef != space) {
    const ColorFormat format = RMFormatFromICCSpace(space->dataSpace(), 8);
    latest = DLColorSpaceCreate(*job_.pdiState, kTypes[index], format, space->id(), space);
  }
  return latest;
}

RMStatus XPSColMgr::QueryColorantFormats(std::span<RMRequest> requests) {
  return Failed(job_.host->OnQueryColorantFormats(requests)) ? RMStatus::kModuleRefused : RMStatus::kOk;
}

RMStatus XPSColMgr::ReleaseColorantFormats(std::span<RMRequest> requests) {
  return Failed(job_.host->OnReleaseColorantFormats(requests)) ? RMStatus::kModuleRefused : RMStatus::kOk;
}

// Tries the page's context first, and gives up the cache of comparable colours only if that freed
// nothing. Both may be absent, as the callback is registered before any page is set up.
bool XPSColMgr::XPSColMgrMemoryReclaim(void* manager, PMFlags) {
  auto& self = *static_cast<XPSColMgr*>(manager);
  const Ref<RMInfo>& context = self.pageRMInfo_;
  return (context && context->Reclaim()) || (self.comparables_ && self.comparables_->Release());
}

// May return null, which the caller must allow for; the next call tries again.
XPSComparableCache* XPSColMgr::comparables() {
  // A cache is worth no reclaim, nor a report when it cannot be had.
  if (!comparables_) {
    comparables_ =
        MakePooled<XPSComparableCache>({job_.pool, {PMFlag::kInterpreter, PMFlag::kNoReclaim, PMFlag::kNoNotify}});
  }
  return comparables_.get();
}

// With `erase`, the page's contexts must be set up, as the white is painted through them. The
// constant alpha is reset first: a leftover 0.5 would make the white half transparent.
bool XPSInitContext(PDIContext& context, DLRenderer& target, bool erase) {
  if (Failed(target.DLSetPaintMode(DLPaintMode::kCovering))) return false;
  if (!erase) return true;
  XPSJob& job = *static_cast<XPSJob*>(context.hostData);
  const XPSErrorCode status = Failed(PDIRsetCA(context, 1)) ? kPdiError : XPSErasePage(job);
  if (!Failed(status)) return true;
  XPSNoteError(job, status, "XPSInitContext - Erase Page (XPSErasePage) failed.");
  return false;
}

}  // namespace inkcount
