/*
 * Fills the whole table in the constructor, with the same defaults for each context, then softens
 * three codes for kParse alone; Lookup only reads it.
 */
#include "xpsrip/xps/core/severity.h"

#include "xpsrip/base/checked.h"

namespace inkcount {
namespace {

using enum XPSErrorCode;

// Actions stand for themselves, so kAbandonPage stays as it is, while kOutOfMemory becomes
// kRecover.
constexpr XPSErrorCode DefaultAction(XPSErrorCode code) {
  const bool isAction = code == kOk || code == kInternalError || (code >= kRecover && code <= kRecoveryFailed);
  return isAction ? code : kRecover;
}

}  // namespace

XPSSeverityTable::XPSSeverityTable() {
  for (auto& context : actions_) {
    for (size_t code = 0; code < kCodes; ++code) context[code] = DefaultAction(static_cast<XPSErrorCode>(code));
  }
  // A ticket item that is missing or out of place is no reason to stop.
  for (XPSErrorCode code : {kEndOfData, kWrongContext, kNotFound}) {
    // kWarning and kOk are both 0, so callers read this as leave to go on.
    actions_[ToNumber(XPSSeverityContext::kParse)][ToNumber(code)] = kWarning;
  }
}

XPSErrorCode XPSSeverityTable::Lookup(XPSSeverityContext context, XPSErrorCode code) const {
  const size_t row = ToSize(ToNumber(context));
  const size_t column = ToSize(ToNumber(code));
  return row < kContexts && column < kCodes ? actions_[row][column] : kInternalError;
}

}  // namespace inkcount
