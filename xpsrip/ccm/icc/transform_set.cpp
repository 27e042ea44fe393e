/*
 * Opens a profile, proves that its transforms can be built, and later builds and keeps those that
 * are requested. ICCProfileOpen loads the bytes, checks the way into the connection space, and
 * then decides whether the way out is checked too or ruled out through oneWay_. GetTransform
 * relies on that, so it may be called only after a successful open. Its transforms read the bytes
 * held in copy_ or in the permanent data, and stay owned by this object.
 */
#include "xpsrip/ccm/icc/transform_set.h"

#include <utility>

#include "xpsrip/ccm/icc/builders.h"

namespace inkcount {
namespace {

constexpr ICCIntent kIntents[] = {ICCIntent::kPerceptual, ICCIntent::kRelative, ICCIntent::kSaturation,
                                  ICCIntent::kAbsolute};

}  // namespace

ICCStatus ICCTransformSet::Load(const RMProfileSource& source, const ICCHeader& header) {
  // The header's size sets the length of the view and of the copy below, so it must not exceed the
  // real length.
  if (header.size > source.size()) return ICCStatus::kReadFailed;
  if (const Bytes data = source.permanentData(); !data.empty()) {
    return profile_.ICCTagTableRead(header, data.first(header.size));
  }
  if (!copy_.ResizeUninitialized(header.size)) return ICCStatus::kOutOfMemory;
  if (!source.WhileOpen([&] { return source.Read(0, copy_.span()); })) return ICCStatus::kReadFailed;
  return profile_.ICCTagTableRead(header, copy_.span());
}

ICCStatus ICCTransformSet::CheckDirection(ICCDirection direction) const {
  RETURN_IF_FAILED(ICCRequiredTagsCheck(profile_, direction));
  for (ICCIntent intent : kIntents) {
    // Intents that share tags are tried once, under the first of them. The absolute intent is its
    // own equivalent and is always tried.
    if (FirstEquivalent(direction, intent) != intent) continue;
    ICCTransform trial(profile_.header(), direction);
    RETURN_IF_FAILED(ICCBuildTransform(profile_, intent, trial));
  }
  return ICCStatus::kOk;
}

ICCIntent ICCTransformSet::FirstEquivalent(ICCDirection direction, ICCIntent intent) const {
  // Absolute is never merged with another intent, even where the tags are the same.
  if (intent == ICCIntent::kAbsolute) return intent;
  auto tagOf = [&](ICCIntent i) { return ICCTagsForIntent(profile_, direction, i).value_or(Bytes()); };
  const Bytes tag = tagOf(intent);
  for (ICCIntent earlier : kIntents) {
    // Tags are compared by position and length, not content. If no intent has a tag, all compare
    // as empty and kPerceptual stands for the three.
    if (const Bytes other = tagOf(earlier); other.data() == tag.data() && other.size() == tag.size()) return earlier;
  }
  return intent;
}

ICCStatus ICCTransformSet::ICCProfileOpen(const RMProfileSource& source, const ICCHeader& header, Reversal reversal) {
  if (header.intent > ICCIntent::kAbsolute) return ICCStatus::kBadIntent;
  RETURN_IF_FAILED(Load(source, header));
  RETURN_IF_FAILED(CheckDirection(ICCDirection::kToPCS));

  // This follows the first check, so a damaged profile is reported as damaged whatever its class.
  if (header.deviceClass != ICCDeviceClass::kOutput && reversal == Reversal::kRefused) {
    return ICCStatus::kClassNotAllowed;
  }
  // A profile that we would not run backwards is still good as a source.
  oneWay_ = Failed(ICCRequiredTagsCheck(profile_, ICCDirection::kFromPCS)) ||
            (header.deviceClass == ICCDeviceClass::kInput && ICCUsesTables(profile_) && !profile_.Has(ICCTag::kBToA0));
  return oneWay_ ? ICCStatus::kOk : CheckDirection(ICCDirection::kFromPCS);
}

ICCStatus ICCTransformSet::GetTransform(ICCDirection direction, ICCIntent intent, const ICCTransform*& transform) {
  transform = nullptr;
  if (intent > ICCIntent::kAbsolute) return ICCStatus::kBadIntent;
  if (oneWay_ && direction == ICCDirection::kFromPCS) return ICCStatus::kOk;

  // served_ remembers the answer for each intent, so equivalence is worked out only until the
  // first success. If kSaturation shares its tags with kPerceptual, the transform is owned by slot
  // 0 and both served_ entries come to point at it.
  const ICCTransform*& served = served_[ToNumber(direction)][ToNumber(intent)];
  if (!served) {
    PoolPtr<ICCTransform>& owner = transforms_[ToNumber(direction)][ToNumber(FirstEquivalent(direction, intent))];
    if (!owner) {
      auto built = MakePooled<ICCTransform>({copy_.pool(), PMFlag::kEngine}, profile_.header(), direction);
      if (!built) return ICCStatus::kOutOfMemory;
      RETURN_IF_FAILED(ICCBuildTransform(profile_, intent, *built));
      built->Simplify();
      // Stored only once complete, so after a failed build the next call starts afresh.
      owner = std::move(built);
    }
    served = owner.get();
  }
  transform = served;
  return ICCStatus::kOk;
}

}  // namespace inkcount
