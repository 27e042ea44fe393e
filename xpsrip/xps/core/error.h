// The interpreter's status codes and the job's error log. A failure is reported once, where it arises, and its code is
// then passed up: `return XPSReportError(job, XPSErrorCode::kNotFound, "%s not found in input stream", name)`.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "xpsrip/base/call_site.h"
#include "xpsrip/base/status.h"

namespace inkcount {

enum class [[nodiscard]] XPSErrorCode : int32_t;
enum class XPSErrorCode : int32_t {
  kOk = 0,

  // Severities and actions.
  kWarning = 0,
  kSpecial = 1,
  kEndOfData = 2,
  kClippedOut = 3,
  kRecover = 4,
  kRecovered = 5,
  kAbort = 6,
  kAbandonInterpreter = 7,
  kAbandonJob = 8,
  kAbandonPage = 9,
  kAbandonElement = 10,
  kRecoveryFailed = 11,

  // Failures.
  kBadContainer = 12,
  kInvalidTag = 13,
  kNoNamespace = 14,
  kInvalidNamespace = 15,
  kInvalidAttribute = 16,
  kUnsupportedAttribute = 17,
  kUnknownName = 18,
  kXmlStructure = 19,
  kIncorrectType = 20,
  kInvalidValue = 21,
  kOutOfMemory = 22,
  kDiskFull = 23,
  kIoError = 24,
  kLimitExceeded = 25,
  kWrongContext = 26,
  kPdiError = 27,
  kImgError = 28,
  kDlError = 29,
  kRmError = 30,
  kUndefined = 31,
  kInternalError = 32,
  kNotFound = 33,
  kUnsupportedColorSpace = 34,
  kInvalidJpeg = 35,
  kUnmappedJpeg = 36,  // A JPEG failure that has no code, and no text, of its own.
  kInvalidPng = 37,
  kInvalidTiff = 38,
  kInvalidJpegXr = 39,
  kUnmappedJpegXr = 40,  // Likewise for the JPEG XR codec.
  kInvalidProfile = 41,
  kFontInitError = 42,
  kColorInitError = 43,
  kRmInfoError = 44,
  kInvalidParameter = 45,
  kNeedsTransparency = 46,
  kEmptyXml = 47,
  kNotImplemented = 48,
};

// Null for a code without a text.
const char* XPSErrorCodeName(XPSErrorCode code);

// The latest messages of a job, in a ring over memory that the host owns, so that even lack of memory can be reported.
class XPSErrorLog {
 public:
  using MessageFn = void (*)(uint32_t number, void* userData, const char* text);
  using NameFn = const char* (*)(XPSErrorCode code);

  static constexpr size_t kMaxMessageBytes = 300;  // With the terminating zero.

  // Until then the log keeps nothing, but still calls messageFn. kInvalidValue for a buffer below 400 bytes.
  XPSErrorCode Init(std::span<char> buffer);

  // Pushes out as many of the oldest messages as it must; a text longer than the whole ring is not kept.
  void Append(std::string_view text);

  uint32_t stored() const { return stored_; }
  uint32_t dropped() const { return dropped_; }
  // Counted from the oldest that is still stored.
  const char* message(uint32_t index) const;

  MessageFn messageFn = nullptr;  // Sees every report.
  MessageFn dropFn = nullptr;     // Sees every message that is pushed out.
  NameFn nameFn = nullptr;
  void* userData = nullptr;
  CallSite lastSite;  // Of the latest report; it is no part of the message.

 private:
  size_t EntryBytes(size_t offset) const;
  void DropOldest(size_t bytes);

  std::span<char> ring_;
  size_t used_ = 0;
  uint32_t stored_ = 0;
  uint32_t dropped_ = 0;
};

struct XPSJob;

// Where a report goes and where it comes from. Made implicitly from a log or from a job.
struct XPSReportPlace {
  XPSReportPlace(XPSErrorLog& inLog, CallSite inSite = CallSite::Here()) : log(inLog), site(inSite) {}
  XPSReportPlace(const XPSJob& job, CallSite inSite = CallSite::Here());

  XPSErrorLog& log;
  CallSite site;
};

// Logs "(code:name): message" and returns the code.
[[gnu::format(printf, 3, 4)]] XPSErrorCode XPSReportError(XPSReportPlace place, XPSErrorCode code, const char* format,
                                                          ...);

// The same for a report whose code is not what the caller answers.
[[gnu::format(printf, 3, 4)]] void XPSNoteError(XPSReportPlace place, XPSErrorCode code, const char* format, ...);

// A report with code 0, after which the work goes on.
[[gnu::format(printf, 2, 3)]] void XPSReportWarning(XPSReportPlace place, const char* format, ...);

XPSErrorCode XPSReportOutOfMemory(XPSReportPlace place);

// Passes success through, and reports a failure as "Error from <call>" under its own code.
XPSErrorCode XPSReportIfFailed(XPSReportPlace place, XPSErrorCode result, const char* call);

}  // namespace inkcount
