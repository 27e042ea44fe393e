// What a status code means at the places where work could go on after it. The answer, an action, is a code too: kOk to
// go on, or one of kRecover to kRecoveryFailed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "xpsrip/xps/core/error.h"

namespace inkcount {

// Of the table's eight contexts the job consults two.
enum class XPSSeverityContext : int32_t {
  kSequence = 2,
  kParse = 4,  // PrintTickets, documents and pages.
};

class XPSSeverityTable {
 public:
  XPSSeverityTable();

  // kInternalError for a context or code outside the table.
  XPSErrorCode Lookup(XPSSeverityContext context, XPSErrorCode code) const;

 private:
  static constexpr size_t kContexts = 8;
  static constexpr size_t kCodes = 49;

  std::array<std::array<XPSErrorCode, kCodes>, kContexts> actions_;
};

}  // namespace inkcount
