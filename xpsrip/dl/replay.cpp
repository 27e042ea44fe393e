/*
 * Walks a recorded list once and turns its elements back into calls on a target. DLReplay charges
 * the work budget for an element and hands it to a Player, whose Play deals with marks and groups
 * and passes the rest to PlayState or PlayCompositing. The Player's target changes as groups begin
 * and end, and two depths tell the groups opened on it from those skipped for want of marks. A
 * failure that the filter lets stand stops the walk, but Stop still closes what was opened.
 */
#include "xpsrip/dl/replay.h"

#include <utility>

#include "xpsrip/pm/work_costs.h"

namespace inkcount {
namespace {

class Player {
 public:
  explicit Player(DLRenderer& target) : target_(&target) {}

  DLStatus Play(const DLElementReader& element);

  // Ends the groups that are still open, and finishes the target if asked to.
  DLStatus Stop(bool finish) {
    // Skipped groups were never begun on the target, so they are forgotten and EndGroup below
    // closes real ones.
    emptyGroups_ = 0;
    while (target_ && openGroups_ > 0) RETURN_IF_FAILED(EndGroup());
    return target_ && finish ? target_->DLFinish() : DLStatus::kOk;
  }

 private:
  DLStatus PlayState(const DLElementReader& element);
  DLStatus PlayCompositing(const DLElementReader& element);
  DLStatus PlayScreens(const DLElementReader& element);
  DLStatus BeginGroup(const DLElementReader& element);
  DLStatus EndGroup();

  DLRenderer* target_;  // Null once a group has failed to end.
  int openGroups_ = 0;
  // The depth within groups without marks. What is set in there reaches the target all the same, as it would flow
  // back out of a real group; only how the group's marks would have been composited does not.
  int emptyGroups_ = 0;
};

DLStatus Player::Play(const DLElementReader& element) {
  switch (element.opcode()) {
    case DLOpcode::kFiller: return DLStatus::kOk;
    case DLOpcode::kMask: {
      const auto& mask = element.payload<DLMaskElement>();
      return target_->DLFillMask(element.object<DLMask>(mask.object), mask.x, mask.y);
    }
    case DLOpcode::kRect: return target_->DLFillRect(element.payload<PixelBox>());
    case DLOpcode::kTrapezoid: return target_->DLFillTrapezoid(element.payload<DLTrapezoidElement>().View());
    case DLOpcode::kSpan: {
      const auto& span = element.payload<DLSpanElement>();
      return target_->DLFillSpan(span.y, span.x0, span.x1);
    }
    case DLOpcode::kImage: return target_->DLDrawImage(element.object<DLImage>());
    case DLOpcode::kBeginGroup: return BeginGroup(element);
    case DLOpcode::kEndGroup: return EndGroup();
    case DLOpcode::kErase:
    case DLOpcode::kAlpha:
    case DLOpcode::kSoftMask:
    case DLOpcode::kAlphaMode:
    // The target is still the enclosing one here: an alpha would outlast the group, and an erase
    // would fill what lies around it.
    case DLOpcode::kBlendMode: return emptyGroups_ > 0 ? DLStatus::kOk : PlayCompositing(element);
    default: return PlayState(element);
  }
}

DLStatus Player::PlayState(const DLElementReader& element) {
  switch (element.opcode()) {
    case DLOpcode::kColor: return target_->DLSetColor(element.payload<DLColor>());
    case DLOpcode::kColorKeep: return target_->DLSetColorKeep(element.payload<DLColor>());
    case DLOpcode::kShading: return target_->DLSetShading(element.payload<DLShading>());
    case DLOpcode::kPattern: return target_->DLSetPattern(element.object<DLPatternCell>());
    case DLOpcode::kPatternOrigin:
      return target_->DLSetPatternOrigin(element.payload<DLPointElement>().x, element.payload<DLPointElement>().y);
    case DLOpcode::kScreens: return PlayScreens(element);
    case DLOpcode::kColorSpace: return target_->DLSetColorSpace(element.object<DLColorSpace>());
    case DLOpcode::kColorTransform: return target_->DLSetColorTransform(element.object<RMData>());
    case DLOpcode::kObjectTag: {
      const auto& tag = element.payload<DLObjectTagElement>();
      return target_->DLSetObjectTag(tag.kind, tag.mode);
    }
    case DLOpcode::kPushClip: return target_->DLPushClip(element.object<DLClip>());
    case DLOpcode::kPopClip: return target_->DLPopClip();
    case DLOpcode::kROP: return target_->DLSetROP(element.payload<uint8_t>());
    case DLOpcode::kPaintMode: return target_->DLSetPaintMode(element.payload<DLPaintMode>());
    // Whatever Play and the cases above do not name is read as a DLAuxState, so a new state opcode
    // needs its own case first.
    default: return target_->DLSetAuxState(element.payload<DLAuxState>());
  }
}

DLStatus Player::PlayCompositing(const DLElementReader& element) {
  switch (element.opcode()) {
    case DLOpcode::kAlpha: return target_->DLSetAlpha(element.payload<uint8_t>());
    case DLOpcode::kSoftMask: {
      const auto& softMask = element.payload<DLSoftMaskElement>();
      return target_->DLSetSoftMask(DLSoftMaskListOf(element.object<DLImage>(softMask.object)), softMask.outside);
    }
    case DLOpcode::kAlphaMode: return target_->DLSetAlphaMode(element.payload<DLAlphaMode>());
    case DLOpcode::kBlendMode: return target_->DLSetBlendMode(element.payload<DLBlendMode>());
    default: return target_->DLErase();
  }
}

DLStatus Player::PlayScreens(const DLElementReader& element) {
  const auto& recorded = element.payload<DLScreensElement>();
  DLScreenSet screens{recorded.count};
  // The screens lie side by side in the object table: with a count of 4 and object 10, entries 10
  // to 13 become screens 0 to 3.
  for (int i = 0; i < screens.count; ++i) screens.screen[i] = element.object<DLScreen>(recorded.object + i);
  return target_->DLSetScreens(std::move(screens));
}

DLStatus Player::BeginGroup(const DLElementReader& element) {
  const auto& group = element.payload<DLGroupElement>();
  // Inside a skipped group further begins are counted too, so that the ends pair off: two nested
  // ones raise the depth to 2, and their two ends bring it back to 0.
  if (emptyGroups_ > 0 || group.box.empty()) {
    ++emptyGroups_;
    return DLStatus::kOk;
  }
  DLRenderer* inner =
      target_->DLBeginGroup({element.object<DLColorSpace>(group.object), group.knockout, group.isolated, group.box});
  // target_ is not yet replaced, so Stop can still end the groups around the one that failed.
  if (!inner) return DLStatus::kOutOfMemory;
  target_ = inner;
  ++openGroups_;
  return DLStatus::kOk;
}

DLStatus Player::EndGroup() {
  if (emptyGroups_ > 0) {
    --emptyGroups_;
    return DLStatus::kOk;
  }
  // Counted down before the call, so that Stop does not end the same group again if it fails.
  --openGroups_;
  target_ = target_->DLEndGroup();
  return target_ ? DLStatus::kOk : DLStatus::kOutOfMemory;
}

}  // namespace

DLStatus DLReplay(const DLRecorder& list, DLRenderer& target, DLStatusFilter filter) {
  Player player(target);
  DLStatus status = DLStatus::kOk;
  for (DLElementReader element = list.Read(); !element.done() && !Failed(status); element.Next()) {
    status = target.pool().work().Spend(cost::kListElement) ? player.Play(element) : DLStatus::kOutOfMemory;
    if (Failed(status)) status = filter(status);
  }
  // Stop runs after a failure as well, and a finished list then still finishes the target.
  return FirstFailure(status, player.Stop(list.finished()));
}

}  // namespace inkcount
