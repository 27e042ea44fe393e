// Playing a recorded display list into another target.
#pragma once

#include "xpsrip/dl/recorder.h"
#include "xpsrip/dl/renderer.h"
#include "xpsrip/dl/status.h"

namespace inkcount {

// Turns the answers that a replay may go on from into kOk.
using DLStatusFilter = DLStatus (*)(DLStatus status);

constexpr DLStatus DLStatusOk(DLStatus status) { return status == DLStatus::kContinue ? DLStatus::kOk : status; }
// Also passes over an empty clip stack and an empty clip.
constexpr DLStatus DLStatusOkClip(DLStatus status) {
  return status == DLStatus::kClipStackEmpty ? DLStatus::kOk : DLStatusOk(status);
}

// Calls the list's operations on the target, up to the first failure, which is the result. Groups still open are then
// ended, and a finished list ends with the target's DLFinish. Groups without marks never reach the target. The list
// stays as it is.
DLStatus DLReplay(const DLRecorder& list, DLRenderer& target, DLStatusFilter filter = DLStatusOk);

}  // namespace inkcount
