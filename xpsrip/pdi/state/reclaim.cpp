// The engine's reclaim handlers.
#include "xpsrip/pdi/state/reclaim.h"

#include <array>
#include <utility>

#include "xpsrip/pdi/state/workspace.h"

namespace inkcount {
namespace {

// The requests that a display list knows, in the order in which they are made.
constexpr std::array<uint32_t, 3> kMildRequests{2, 1, 32};
constexpr std::array<uint32_t, 1> kPreparingRequest{0x10008};
constexpr std::array<uint32_t, 1> kFirmRequest{4};
constexpr std::array<uint32_t, 3> kStrongRequests{0x20008, 128, 32};
constexpr std::array<uint32_t, 1> kLastRequest{16};

// Makes every request, and tells whether any freed something.
bool AskPage(const PDIContext& context, std::span<const uint32_t> requests, PMFlags flags) {
  const Ref<DLRenderer> page = context.pageDL;
  if (!page) return false;
  bool freed = false;
  for (uint32_t request : requests) freed |= !Failed(page->DLReclaimMemory(request, static_cast<int>(flags.bits())));
  return freed;
}

bool ReclaimBuffers(void* argument, PMFlags) {
  PDIContext& context = *static_cast<PDIContext*>(argument);
  const bool hadWorkspace = std::exchange(context.workspace, nullptr) != nullptr;
  return context.path.Reclaim() || hadWorkspace;
}

bool ReclaimStage1(void* argument, PMFlags flags) {
  PDIContext& context = *static_cast<PDIContext*>(argument);
  const bool firstTime = std::exchange(context.reclaimStage, PDIReclaimStage::kLow) == PDIReclaimStage::kNone;
  const bool freed = AskPage(context, kMildRequests, flags);
  if (freed && firstTime) return true;
  AskPage(context, kPreparingRequest, flags);
  return AskPage(context, kFirmRequest, flags) || freed;
}

bool ReclaimStage2(void* argument, PMFlags flags) {
  PDIContext& context = *static_cast<PDIContext*>(argument);
  context.reclaimStage = PDIReclaimStage::kMedium;
  return AskPage(context, kStrongRequests, flags);
}

bool ReclaimStage3(void* argument, PMFlags flags) {
  PDIContext& context = *static_cast<PDIContext*>(argument);
  context.reclaimStage = PDIReclaimStage::kHigh;
  const bool freed = AskPage(context, kLastRequest, flags);
  context.reclaimStage = PDIReclaimStage::kNone;
  return freed;
}

constexpr std::array<std::pair<PMSlot, PMReclaimFn>, 4> kHandlers{{
    {PMSlot::kPathStore, ReclaimBuffers},
    {PMSlot::kDisplayListLow, ReclaimStage1},
    {PMSlot::kDisplayListMedium, ReclaimStage2},
    {PMSlot::kDisplayListHigh, ReclaimStage3},
}};

}  // namespace

void PDIReclaimRegister(PDIContext& context) {
  for (const auto& [slot, handler] : kHandlers) PMRegisterReclaim(context.pool, slot, handler, &context);
}

void PDIReclaimUnregister(PDIContext& context) {
  for (const auto& [slot, handler] : kHandlers) PMUnregisterReclaim(context.pool, slot);
}

}  // namespace inkcount
