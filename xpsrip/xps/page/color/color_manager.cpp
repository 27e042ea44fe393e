/*
 * Makes a colour the engine's current one, or turns it into Lab values for comparison. To set a
 * colour, its space is bound to a role in the RM context, its alpha goes to the engine, the
 * target's space is chosen, and the components are converted if the spaces differ. XPSSetColor
 * takes all these steps each time; XPSColorSetter and XPSComparer keep their bindings for a run of
 * colours of one kind until something they depend on changes. Lab results are also cached, and the
 * cache is valid for one conversion route at a time.
 */
#include "xpsrip/xps/page/color/color_manager.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "xpsrip/ccm/convert.h"
#include "xpsrip/ccm/icc/pcs.h"
#include "xpsrip/pdi/state/device.h"
#include "xpsrip/pdi/state/transparency.h"
#include "xpsrip/pm/work_costs.h"
#include "xpsrip/xps/page/color/page_colors.h"

namespace inkcount {
namespace {

using enum XPSErrorCode;

// Passes success through, and reports a failure of the colour layer with `message`.
XPSErrorCode Check(XPSReportPlace place, RMStatus status, const char* message) {
  return Failed(status) ? XPSReportError(place, XPSMapRMError(status), "%s", message) : kOk;
}

XPSErrorCode Check(XPSReportPlace place, PDIError status, XPSErrorCode code, const char* message) {
  // Running out of memory keeps its own code whatever the caller passed; other failures take
  // `code`.
  return Failed(status) ? XPSReportError(place, status == PDIError::kOutOfMemory ? kOutOfMemory : code, "%s", message)
                        : kOk;
}

XPSErrorCode XPSRegisterColorSpace(XPSJob& job, RMInfo& context, RMRole role, RMColorSpaceId id) {
  return Check(job, context.SetSpaceId(role, id),
               "Error from XPSRegisterColorSpace in XPSSetColorSpaceFromColorSpec.\n");
}

// Binds `space` as the source if it has so many components, else the default space that has.
XPSErrorCode SetSourceOrDefault(XPSJob& job, RMInfo& context, const RMColorSpace* space, int components) {
  // A profile of four components for a colour of three is passed over without an error, and the
  // source becomes kDeviceRGB instead.
  if (space && space->componentCount() == components) return XPSSetSrcColorSpaceId(job, context, space->id());
  for (RMColorSpaceId id : {RMColorSpaceId::kDeviceGray, RMColorSpaceId::kDeviceRGB, RMColorSpaceId::kDeviceCMYK}) {
    if (RMSpaceComponentCount(id) == components) return XPSSetSrcColorSpaceId(job, context, id);
  }
  XPSNoteError(job, kUnsupportedColorSpace, "Unsupported number of color components: %d", components);
  return XPSReportError(job, kInternalError, "Unable to reset default in XPSSetSrcColorSpaceWithICCStream.\n");
}

// The syntax of colours demands three components, so a tint or a duotone is filled up with zeros.
XPSErrorCode SetSourceProfileOf(XPSJob& job, RMInfo& context, const RMColorSpec& color) {
  constexpr int kLeastInMarkup = 3;
  Ref<RMColorSpace> space;
  RETURN_IF_FAILED(job.xpsCM->SourceSpaceOf(context, color.profileRef, space));
  // In a space of one component the two tests look at components 1 and 2; in a space of two, both
  // look at component 2. With a one-component profile, 0.4, 0, 0 is therefore bound as a single
  // component, while 0.4, 0.2, 0 keeps its count of 3 and gets the three-component default.
  const bool filledUp = space && color.count == kLeastInMarkup && space->componentCount() < kLeastInMarkup &&
                        color.components[space->componentCount()] == 0 && color.components[kLeastInMarkup - 1] == 0;
  return SetSourceOrDefault(job, context, space.get(), filledUp ? space->componentCount() : color.count);
}

XPSErrorCode SetOutputProfile(XPSJob& job, RMInfo& context, int32_t uri, int components) {
  const char* partName = job.xpsCM->uriPool().Get(uri);
  bool usable = false;
  RETURN_IF_FAILED(job.xpsCM->InstallProfilePart(context, RMRole::kOutput, partName ? partName : "", usable));
  // A profile that is unusable or has another number of components is no error: the output falls
  // back to the device's default space.
  if (usable && context.space(RMRole::kOutput)->componentCount() == components) return kOk;
  return XPSRegisterColorSpace(job, context, RMRole::kOutput, RMColorSpaceId::kDeviceDefault);
}

XPSErrorCode BindSpaceOf(XPSJob& job, RMInfo& context, const RMColorSpec& color) {
  using enum RMColorSpaceId;
  const RMRole role = color.spaceType;
  if (RMIsDynamicColorSpace(color.id) || color.id == kLinearGray || color.id == kSRGB || color.id == kScRGB) {
    return XPSRegisterColorSpace(job, context, role, color.id);
  }
  if (color.id != kProfile) {
    return XPSReportError(job, kUnsupportedColorSpace, "Undefined color space in XPSSetColorSpaceFromColorSpec.\n");
  }
  if (role == RMRole::kSource) return SetSourceProfileOf(job, context, color);
  // For a role that is neither source nor output, a profile binds nothing. The caller then reads
  // back whatever space the role already has.
  return role == RMRole::kOutput ? SetOutputProfile(job, context, color.profileRef, color.count) : kOk;
}

// A colour in the device's own profile is given the output space, so that nothing converts it.
XPSErrorCode PassDeviceColorThrough(XPSJob& job, RMInfo& context, RMColorSpec& color) {
  if (color.id != RMColorSpaceId::kProfile || !job.xpsCM->IsDeviceProfile(color.profileRef)) return kOk;
  Ref<RMColorSpace> output;
  RETURN_IF_FAILED(Check(job, RMColorSpaceRetrieve(context, RMRole::kOutput, output),
                         "Error from XPSGetColorSpace in XPSSetColor.\n"));
  // If the counts differ, the colour keeps its profile and is converted like any other.
  if (output->componentCount() == color.count) color.id = output->id();
  return kOk;
}

// Passes success through, and reports a failure of a colour's conversion or of finding its way.
XPSErrorCode ReportConversion(XPSJob& job, RMStatus status) {
  if (!Failed(status)) return kOk;
  return XPSReportError(job, status == RMStatus::kOutOfMemory ? kOutOfMemory : kRmInfoError,
                        "Error from RMConvColor in XPSColorConv.\n");
}

XPSErrorCode ConvertBound(XPSJob& job, RMInfo& context, const RMColorSpec& input, RMColorSpec& output) {
  // The work is paid for before it is done, and a refusal goes back without a report.
  if (!job.pool.work().Spend(cost::kColor)) return kLimitExceeded;
  return ReportConversion(job, RMConvColor(input, output, context));
}

XPSErrorCode SetEngineColor(XPSJob& job, const RMColorSpec& color) {
  // Rounded as converted pixels are, so that a colour filled and the same colour in an image give one byte.
  std::array<uint8_t, kMaxColorChannels> bytes;
  // The count must not exceed kMaxColorChannels, the size of `bytes`; only that many bytes are
  // handed to the engine.
  std::transform(color.components.begin(), color.components.begin() + color.count, bytes.begin(),
                 QuantizeUnit<uint8_t>);
  return Check(job, PDIRsetColor(*job.pdiState, std::span(bytes).first(color.count)), kUnsupportedColorSpace,
               "Error from PDIRsetColor in XPSSetColor.\n");
}

// The steps of setting a colour before its alpha: the colour's space is bound to its role, a source by default.
XPSErrorCode BindToSet(XPSJob& job, RMInfo& context, RMColorSpec& color) {
  if (!RMIsRole(color.spaceType)) color.spaceType = RMRole::kSource;
  // This has to come before the binding, which goes by the id that may be replaced here.
  RETURN_IF_FAILED(PassDeviceColorThrough(job, context, color));
  return XPSSetColorSpaceFromColorSpec(job, context, color);
}

XPSErrorCode TakeAlphaOf(XPSJob& job, const RMColorSpec& color) {
  PDIContext& engine = *job.pdiState;
  // The alpha is multiplied in, not put in place of the old one, so an opacity set earlier by a
  // brush is kept. It also adds up: alpha 0.5 taken twice from a current 1 leaves 0.25, unless the
  // former alpha is restored in between.
  return Check(job, PDIRsetCA(engine, color.alpha * PDIRcurrentCA(engine)), kPdiError,
               "Error from PDIRsetCA in XPSSetColor.\n");
}

// The last step: the bound colour is converted into the space that the target takes, unless it is in it, and set.
XPSErrorCode SetBound(XPSJob& job, RMInfo& context, const RMColorSpec& bound, const DLColorSpace& space) {
  // Equal ids mean that the components already suit the target, so neither a conversion nor its
  // cost arises.
  if (space.id == bound.id) return SetEngineColor(job, bound);
  RMColorSpec converted;
  DLColorSpaceToColorSpec(converted, space);
  RETURN_IF_FAILED(ConvertBound(job, context, bound, converted));
  return SetEngineColor(job, converted);
}

}  // namespace

RMInfo& XPSGetRMInfo(XPSJob& job, RMObjectClass objectClass) { return job.xpsCM->context(objectClass); }

XPSErrorCode XPSSetColor(XPSJob& job, RMInfo& context, const RMColorSpec& color) {
  // The result of Charge is not looked at, so a used-up limit stops a colour only if it needs
  // converting, when ConvertBound calls Spend.
  job.pool.work().Charge(cost::kColor);
  // Binding rewrites the specification, so it works on a copy and the caller's colour stays as it
  // was.
  RMColorSpec bound = color;
  RETURN_IF_FAILED(BindToSet(job, context, bound));
  RETURN_IF_FAILED(TakeAlphaOf(job, color));
  Ref<DLColorSpace> space;
  RETURN_IF_FAILED(XPSSetDLColorSpace(job, context, bound.spaceType, space));
  return SetBound(job, context, bound, *space);
}

bool XPSBoundKind::Take(const RMColorSpec& color, bool bindsAsThen) {
  // The match is made against `kind`, the colour as it came, because binding may have given
  // `bound` another id. For a run of colours in one profile the first call answers false and the
  // later ones true, while `bound` keeps its bound id and only takes the new alpha and components.
  if (bindsAsThen && color.id == kind.id && color.spaceType == kind.spaceType && color.profileRef == kind.profileRef &&
      color.count == kind.count) {
    bound.alpha = color.alpha;
    bound.components = color.components;
    return true;
  }
  // `bound` now holds the raw colour again. After an answer of false the caller has to bind it
  // before use.
  kind = bound = color;
  return false;
}

XPSColorSetter::Prepared XPSColorSetter::Now() const {
  const auto serialOf = [](const auto* object) { return object ? object->serial() : 0; };
  const PDIContext& engine = *job_.pdiState;
  // Serial numbers, with 0 for no object, keep nothing alive and do not depend on addresses, which
  // a later object may be given again.
  return {serialOf(context_.space(colors_.bound.spaceType).get()),
          serialOf(context_.space(RMRole::kOutput).get()),
          serialOf(context_.device().get()),
          serialOf(engine.device.target),
          engine.device.targetFormat,
          PDIRcurrentTransparency(engine)};
}

XPSErrorCode XPSColorSetter::Set(const RMColorSpec& color) {
  job_.pool.work().Charge(cost::kColor);
  // Binding a colour of the same kind again, and preparing the same target for it, would change nothing.
  const bool reused = colors_.Take(color, ready_ && !context_.NeedsUpdate() && Now() == prepared_);
  if (!reused) {
    // Cleared before the first step that can fail. If any step up to the new snapshot fails, the
    // next colour starts from the beginning, even if it is of the same kind.
    ready_ = false;
    RETURN_IF_FAILED(BindToSet(job_, context_, colors_.bound));
  }
  RETURN_IF_FAILED(TakeAlphaOf(job_, color));
  if (!reused) {
    RETURN_IF_FAILED(XPSSetDLColorSpace(job_, context_, colors_.bound.spaceType, space_));
    // The snapshot must follow XPSSetDLColorSpace, which may itself change the target's format.
    // One taken earlier would differ from Now() at the next colour and spoil the reuse.
    prepared_ = Now();
    ready_ = true;
  }
  return SetBound(job_, context_, colors_.bound, *space_);
}

XPSErrorCode XPSSetColorSpaceFromColorSpec(XPSJob& job, RMInfo& context, RMColorSpec& color) {
  // BindToSet fills in a missing role before it calls this; for callers that come here directly it
  // is an error.
  if (!RMIsRole(color.spaceType)) {
    return XPSReportError(job, kInvalidParameter,
                          "rmColorSpec has wrong spaceType in XPSSetColorSpaceFromColorSpec.\n");
  }
  RETURN_IF_FAILED(BindSpaceOf(job, context, color));
  RMColorSpaceId id{};
  // The space bound may not be the one asked for, since a profile can give way to a default. The
  // role is therefore read back, and the colour takes the id of what is really there: kProfile,
  // for one, is replaced by the id of the bound space.
  RETURN_IF_FAILED(XPSGetColorSpace(job, context, color.spaceType, id));
  return Check(job, RMColorSpecSet(color, id, &context, color.spaceType),
               "Error from XPSGetColorSpace in XPSSetColorSpaceFromColorSpec.\n");
}

XPSErrorCode XPSColorConv(XPSJob& job, RMInfo& context, const RMColorSpec& input, RMColorSpec& output) {
  RMColorSpec bound = input;
  RETURN_IF_FAILED(XPSSetColorSpaceFromColorSpec(job, context, bound));
  // `output` comes in saying which space and role are wanted and is bound in place, while `input`
  // is bound through a copy. Both must already have a role.
  RETURN_IF_FAILED(XPSSetColorSpaceFromColorSpec(job, context, output));
  return ConvertBound(job, context, bound, output);
}

XPSErrorCode XPSMakeComparable(XPSJob& job, RMInfo& context, const RMColorSpec& color, XPSComparableColor& comparable) {
  // Each call builds a new comparer, which binds the colour and finds the route afresh. Only the
  // cache, which belongs to the colour manager, carries over, so a run of colours is better served
  // by one XPSComparer.
  return XPSComparer(job, context).MakeComparable(color, comparable);
}

void XPSComparableCache::Follow(const RMColorRoute& route) {
  // On the same route the stored results stay good. Another route raises the generation, which
  // voids every slot at once without touching it; going back to an earlier route does not revive
  // its results.
  if (following_ && route_.SameWay(route)) return;
  route_ = route;
  following_ = true;
  if (++generation_ != 0) return;
  // After so many ways the numbers come round again, and the slots must not take an old one for the new.
  for (Slot& slot : slots_.span()) slot.generation = 0;
  // Zero is left to mark an empty slot, so the numbering resumes at 1.
  generation_ = 1;
}

void XPSComparableCache::Forget() {
  // The slots can stay as they are, for the next Follow takes a new generation that none of them
  // bears.
  route_ = {};
  following_ = false;
}

bool XPSComparableCache::Release() {
  Forget();
  // Lets Keep try an allocation again. The answer tells whether there was any memory to give up.
  allocated_ = false;
  const bool had = static_cast<bool>(slots_);
  slots_.reset();
  return had;
}

XPSComparableCache::Components XPSComparableCache::BitsOf(const RMColorSpec& color) {
  // By their bits: equal values of another sign, or a NaN, need not convert alike.
  return std::bit_cast<Components>(color.components);
}

size_t XPSComparableCache::SlotOf(int count, const Components& components) {
  // The components beyond the count are compared, but seldom differ.
  uint64_t hash = static_cast<uint32_t>(count);
  // Each component is mixed in by an exclusive or and a multiplication, which carries differences
  // towards the high bits.
  for (int c = 0; c < std::clamp(count, 0, kMaxColorChannels); ++c) hash = (hash ^ components[c]) * 0x9E3779B97F4A7C15;
  // The index comes from the high bits, where the mixing is strongest. Clearing the low bits gives
  // the first slot of a set, which needs kWays to be a power of two: were it 4, an index of 13
  // would become 12 and the set would be slots 12 to 15.
  return (hash >> (64 - kSlotBits)) & ~(kWays - 1);
}

bool XPSComparableCache::Find(const RMColorSpec& color, Lab& lab) const {
  if (!following_ || !slots_) return false;
  const Components components = BitsOf(color);
  const size_t first = SlotOf(color.count, components);
  for (size_t way = 0; way < kWays; ++way) {
    const Slot& slot = slots_[first + way];
    // Count and component bits are compared in full, so two colours that share a set cannot be
    // taken for each other. Alpha plays no part: colours that differ in it alone share one result.
    if (slot.generation == generation_ && slot.count == color.count && slot.components == components) {
      lab = slot.lab;
      return true;
    }
  }
  return false;
}

void XPSComparableCache::Keep(PMPool& pool, const RMColorSpec& color, const Lab& lab) {
  if (!following_) return;
  // The allocation is tried once, not for every colour. If it fails, the cache stays off until
  // Release.
  if (!std::exchange(allocated_, true)) {
    // A cache is worth no reclaim, nor a report when it cannot be had.
    if (!slots_.Allocate(pool, size_t{1} << kSlotBits, {PMFlag::kInterpreter, PMFlag::kNoReclaim, PMFlag::kNoNotify})) {
      return;
    }
    // While a route is followed the generation is never 0, so a slot marked with it matches
    // nothing.
    for (Slot& slot : slots_.span()) slot.generation = 0;
  }
  if (!slots_) return;
  const Components components = BitsOf(color);
  const size_t first = SlotOf(color.count, components);
  // Moves the set up by one and drops its oldest entry: with four ways, keeping E turns A B C D
  // into E A B C. The ranges overlap, so the copy runs from the back. Find does not reorder, so
  // age counts from when an entry was stored, not from its last use.
  std::copy_backward(&slots_[first], &slots_[first + kWays - 1], &slots_[first + kWays]);
  slots_[first] = {generation_, color.count, components, lab};
}

XPSComparer::XPSComparer(XPSJob& job, RMInfo& context)
    : job_(job), context_(context), cache_(job.xpsCM ? job.xpsCM->comparables() : nullptr) {}

XPSErrorCode XPSComparer::MakeComparable(const RMColorSpec& color, XPSComparableColor& comparable) {
  // Binding a colour of the same kind again would change nothing while the context binds what the route found.
  if (!colors_.Take(color, ready_ && route_.BindsAlike(context_))) RETURN_IF_FAILED(BindNewKind());
  // Every conversion is paid for, whether its way was found for it or before, and whether it was made before.
  if (!job_.pool.work().Spend(cost::kColor)) return kLimitExceeded;
  if (!ready_) {
    // The route is found once for a kind and serves the colours that follow. ready_ is set only on
    // success, so after a failure the next colour is bound and resolved again.
    RETURN_IF_FAILED(ReportConversion(job_, route_.Resolve(colors_.bound, lab_, context_)));
    ready_ = true;
  }
  XPSComparableCache::Lab lab;
  RETURN_IF_FAILED(LabOfBound(lab));
  // Alpha is not part of the conversion and goes beside the Lab values unchanged.
  comparable = {color.alpha, lab};
  return kOk;
}

XPSErrorCode XPSComparer::BindNewKind() {
  ready_ = false;
  RETURN_IF_FAILED(XPSSetColorSpaceFromColorSpec(job_, context_, colors_.bound));
  // Prepares lab_ as the destination that Resolve and Convert are given.
  return XPSMapRMError(RMColorSpecSet(lab_, RMColorSpaceId::kLab, nullptr, RMRole::kComparison));
}

XPSErrorCode XPSComparer::LabOfBound(XPSComparableCache::Lab& lab) {
  // Another comparer may have led the shared cache along a different route since the last colour,
  // so the route is declared before every look-up and every Keep.
  if (cache_) cache_->Follow(route_);
  if (cache_ && cache_->Find(colors_.bound, lab)) return kOk;
  RETURN_IF_FAILED(ReportConversion(job_, route_.Convert(colors_.bound, lab_)));
  lab = {lab_.components[0], lab_.components[1], lab_.components[2]};
  if (cache_) cache_->Keep(job_.pool, colors_.bound, lab);
  return kOk;
}

bool XPSColorsEquivalent(const XPSComparableColor& a, const XPSComparableColor& b, float tolerance) {
  // The tolerance is in hundredths. At 2, the alphas may differ by up to 0.02, and the Lab values
  // must be less than 0.02 apart. The distance is compared squared, here below 4 / 10000 = 0.0004,
  // which saves the root.
  if (std::abs(a.alpha - b.alpha) > tolerance / 100) return false;
  float squares = 0;
  for (size_t i = 0; i < a.lab.size(); ++i) squares += (a.lab[i] - b.lab[i]) * (a.lab[i] - b.lab[i]);
  return squares < tolerance * tolerance / 10000;
}

XPSErrorCode XPSGetColorSpace(XPSJob& job, RMInfo& context, RMRole role, RMColorSpaceId& id) {
  Ref<RMColorSpace> space;
  RETURN_IF_FAILED(Check(job, RMColorSpaceRetrieve(context, role, space), "Error from XPSGetColorSpace.\n"));
  id = space->id();
  return kOk;
}

XPSErrorCode XPSSetSrcColorSpaceId(XPSJob& job, RMInfo& context, RMColorSpaceId id) {
  return XPSRegisterColorSpace(job, context, RMRole::kSource, id);
}

XPSErrorCode XPSSetSrcColorSpaceWithICCStream(XPSJob& job, RMInfo& context, Bytes profile, int components) {
  job.pool.work().Charge(profile.size() * cost::kProfileByte);
  const RMProfileSource source(profile);
  const RMStatus status = RMInstallColorSpace(context, RMRole::kSource, &source);
  if (status == RMStatus::kOutOfMemory) return XPSReportOutOfMemory(job);
  // A profile that cannot be installed does not fail the call: with no space to offer, the default
  // for `components` becomes the source. Only running out of memory is passed on.
  return SetSourceOrDefault(job, context, Failed(status) ? nullptr : context.space(RMRole::kSource).get(), components);
}

XPSErrorCode XPSSetSrcColorSpaceWithProfileURI(XPSJob& job, RMInfo& context, const char* partName, int components) {
  int32_t uri = XPSURIPool::kNone;
  if (Failed(job.xpsCM->uriPool().Intern(partName, uri))) return XPSReportOutOfMemory(job);
  Ref<RMColorSpace> space;
  RETURN_IF_FAILED(job.xpsCM->SourceSpaceOf(context, uri, space));
  return SetSourceOrDefault(job, context, space.get(), components);
}

bool XPSIsDeviceProfile(const XPSJob& job, const char* partName) {
  return job.xpsCM->IsDeviceProfile(job.xpsCM->uriPool().Find(partName));
}

XPSErrorCode XPSGetDLColorSpaces(XPSJob& job, RMInfo& context, RMRole role, Ref<DLColorSpace>& space) {
  Ref<RMColorSpace> bound;
  RETURN_IF_FAILED(Check(job, RMColorSpaceRetrieve(context, role, bound), "Error in XPSGetDLColorSpaces.\n"));
  space = job.xpsCM->XPSCreateDLXColorSpace(role, bound);
  return space ? kOk : XPSReportOutOfMemory(job);
}

XPSErrorCode XPSSetDLColorSpace(XPSJob& job, RMInfo& context, RMRole role, Ref<DLColorSpace>& chosen) {
  constexpr char kFailure[] = "Error in XPSSetDLColorSpace.\n";
  PDIContext& engine = *job.pdiState;
  // The spaces are read from the context below, so it is validated first.
  RETURN_IF_FAILED(Check(job, context.Validate(), kFailure));

  DLColorSpacesQuery query;
  RETURN_IF_FAILED(XPSGetDLColorSpaces(job, context, role, query.source));
  RETURN_IF_FAILED(Check(job, PDIRqueryColorSpace(engine, query), kDlError,
                         "Error from PDIRqueryColorSpace in XPSSetDLColorSpace.\n"));
  // The engine is shown the colour's own space and may name the one it wants, which then takes
  // precedence.
  if (query.wanted) {
    chosen = query.wanted;
    RETURN_IF_FAILED(Check(job, PDIRsetColorSpace(engine, chosen), kDlError, kFailure));
  } else {
    // Under transparency the target takes the space of the colour's own role; otherwise it takes
    // the output space, into which SetBound then converts. The target's format has to follow the
    // choice, and Now() compares it to notice a change.
    RETURN_IF_FAILED(
        XPSGetDLColorSpaces(job, context, PDIRcurrentTransparency(engine) ? role : RMRole::kOutput, chosen));
    engine.device.targetFormat = chosen->colorFormat;
  }
  return Check(job, PDIRsetColorTransform(engine, context.device()), kDlError, kFailure);
}

XPSErrorCode XPSMapRMError(RMStatus status) {
  // Several statuses share a code, so the cause cannot be read back from the result. Failed
  // conversions do not come through here: ReportConversion gives them kRmInfoError, or
  // kOutOfMemory.
  switch (status) {
    case RMStatus::kOk: return kOk;
    case RMStatus::kOutOfMemory: return kOutOfMemory;
    case RMStatus::kBadArgument:
    case RMStatus::kNoDefaultModule:
    case RMStatus::kUnsupportedPixels:
    case RMStatus::kModuleRefused:
    case RMStatus::kWrongEngine:
    case RMStatus::kNoRoute: return kIncorrectType;
    case RMStatus::kComponentMismatch: return kInvalidValue;
    case RMStatus::kBrokenRing:
    case RMStatus::kAlreadyPresent:
    case RMStatus::kInconsistent:
    case RMStatus::kMissingResource:
    case RMStatus::kUnknownAttribute: return kInternalError;
    case RMStatus::kSpaceNotFound:
    case RMStatus::kNoRenderingRecord: return kNotFound;
    case RMStatus::kInvalidProfile: return kUnsupportedColorSpace;
    default: return kUndefined;
  }
}

XPSErrorCode XPSMapDLError(DLStatus status) {
  switch (status) {
    case DLStatus::kOk: return kOk;
    case DLStatus::kOutOfMemory: return kOutOfMemory;
    case DLStatus::kNoRaster:
    case DLStatus::kListFull: return kWrongContext;
    case DLStatus::kBadArgument:
    case DLStatus::kClipNotChild: return kInvalidParameter;
    // The one status that asks for the interpreter to be abandoned; unlisted ones become the
    // general kDlError.
    case DLStatus::kFatal: return kAbandonInterpreter;
    case DLStatus::kNoScreens:
    // A component mismatch gives kRmError here, but kInvalidValue when it comes from the colour
    // layer through XPSMapRMError.
    case DLStatus::kComponentMismatch: return kRmError;
    case DLStatus::kNotImplemented: return kNotImplemented;
    default: return kDlError;
  }
}

}  // namespace inkcount
