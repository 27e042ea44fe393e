/*
 * Formats each report into a bounded message on the stack, shows it to the callback if there is
 * one, then appends it to memory that the host supplied. Entries lie packed from the start of that
 * memory, oldest first; dropping some moves the rest down, so a pointer from message() holds only
 * until the next Append or Init. Before Init the ring is empty and Append returns at once, though
 * the callback still runs.
 */
#include "xpsrip/xps/core/error.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "xpsrip/base/bytes.h"
#include "xpsrip/base/checked.h"
#include "xpsrip/xps/core/job.h"

namespace inkcount {
namespace {

// Indexed by the code's number, so the order must follow the enum; the assertion below checks only
// the count. Codes 36, 40 and 46 have no text.
constexpr const char* kCodeNames[] = {
    "Warning",
    "Special",
    "End of data",
    "Clipped out",
    "RECOVER",
    "RECOVERED",
    "ABORT",
    "ABANDON_INTERPRETER",
    "ABANDON_JOB",
    "ABANDON_PAGE",
    "ABANDON_ELEMENT",
    "RECOVERY_FAILED",
    "The XPS container is not correct",
    "Unknown or invalid XML tag",
    "No XML namespace provided",
    "Unknown or invalid XML namespace",
    "Unknown, invalid, or missing XML attribute",
    "Unsupported XML attribute",
    "Unknown name",
    "XML structure error",
    "Incorrect data type",
    "Invalid data value",
    "Out of memory",
    "Disk storage full",
    "File name or IO error",
    "Internal limit exceeded",
    "PrintTicket item in wrong context",
    "Error returned from PDI layer",
    "Error returned from IMG layer",
    "Error returned from DL layer",
    "Error returned from RM layer",
    "Undefined",
    "Unexpected internal error",
    "Not found",
    "Unsupported color space",
    "Not a valid JPEG image",
    nullptr,
    "Not a valid PNG image",
    "Not a valid TIFF image",
    "Not a valid WMPHOTO image",
    nullptr,
    "Invalid ICC profile",
    "Font subsystem initialization error",
    "Color subsystem initialization error",
    "RMInfo related error",
    "Invalid or NULL parameter to function",
    nullptr,
    "an empty XML stream was encountered",
};
static_assert(std::size(kCodeNames) == ToNumber(XPSErrorCode::kEmptyXml) + 1);

// An entry of the ring is its length, then the text with one or two zeros to make that length even. A length of 0
// follows the last entry.
using EntryLength = uint16_t;

// The smallest buffer leaves a ring of 360 bytes, enough for the longest report: 300 bytes of text
// and two lengths, 304 in all.
constexpr size_t kMinBufferBytes = 400;
constexpr size_t kReservedBytes = 40;  // A host sizes its buffer for the ring and the log's header.

// Code 22 gives "(22:Out of memory): " if nameFn supplies that name, else "(22) ". Returns what
// snprintf does: the length wanted, not the length written.
int FormatPrefix(std::span<char> out, const XPSErrorLog& log, XPSErrorCode code) {
  const char* name = log.nameFn ? log.nameFn(code) : nullptr;
  if (name) return std::snprintf(out.data(), out.size(), "(%d:%s): ", ToNumber(code), name);
  if (code == XPSErrorCode::kWarning) return std::snprintf(out.data(), out.size(), "(0:Warning) ");
  return std::snprintf(out.data(), out.size(), "(%d) ", ToNumber(code));
}

[[gnu::format(printf, 3, 0)]] void Report(XPSReportPlace place, XPSErrorCode code, const char* format, va_list args) {
  XPSErrorLog& log = place.log;
  char message[XPSErrorLog::kMaxMessageBytes];
  // A long name can make the wanted length exceed the buffer; the clamp keeps the next write
  // inside it, with room for the zero.
  const size_t prefix = std::min<size_t>(FormatPrefix(message, log, code), sizeof message - 1);
  std::vsnprintf(message + prefix, sizeof message - prefix, format, args);

  log.lastSite = place.site;
  // Called before Append, while the sum of both counts is still the number that the new message
  // will get.
  if (log.messageFn) log.messageFn(log.stored() + log.dropped(), log.userData, message);
  log.Append(message);
}

}  // namespace

const char* XPSErrorCodeName(XPSErrorCode code) {
  const size_t index = ToSize(ToNumber(code));
  return index < std::size(kCodeNames) ? kCodeNames[index] : nullptr;
}

XPSErrorCode XPSErrorLog::Init(std::span<char> buffer) {
  if (buffer.size() < kMinBufferBytes) return XPSErrorCode::kInvalidValue;
  const NameFn keptNameFn = nameFn;
  *this = {};
  // Only nameFn outlives the reset; the other callbacks and userData have to be set after Init.
  nameFn = keptNameFn;
  ring_ = buffer.subspan(kReservedBytes);
  std::fill(ring_.begin(), ring_.end(), '\0');
  return XPSErrorCode::kOk;
}

void XPSErrorLog::Append(std::string_view text) {
  // "hello" takes 6 bytes with its zero, so 10 are needed: a length before it and the closing zero
  // length after. Only 8 count as used, since the next entry overwrites the closing length.
  const size_t length = AlignUp(text.size() + 1, 2);
  const size_t needed = length + 2 * sizeof(EntryLength);
  if (needed > ring_.size() || length > UINT16_MAX) return;
  if (const size_t room = ring_.size() - used_; room < needed) DropOldest(needed - room);

  char* entry = ring_.data() + used_;
  // Supplies the text's terminator, its padding and the closing length, none of which the copy
  // writes.
  std::memset(entry, 0, needed);
  StoreUnaligned(entry, static_cast<EntryLength>(length));
  text.copy(entry + sizeof(EntryLength), text.size());
  used_ += sizeof(EntryLength) + length;
  ++stored_;
}

const char* XPSErrorLog::message(uint32_t index) const {
  if (index >= stored_) return nullptr;
  size_t offset = 0;
  while (index-- > 0) offset += EntryBytes(offset);
  return &ring_[offset + sizeof(EntryLength)];
}

size_t XPSErrorLog::EntryBytes(size_t offset) const {
  return sizeof(EntryLength) + LoadUnaligned<EntryLength>(&ring_[offset]);
}

// Drops whole entries until at least `bytes` are free. Append never asks for more than is used, so
// the walk stays within stored entries.
void XPSErrorLog::DropOldest(size_t bytes) {
  size_t offset = 0;
  for (; offset < bytes; offset += EntryBytes(offset)) {
    // Runs before the move, while the text is still in place.
    if (dropFn) dropFn(dropped_, userData, &ring_[offset + sizeof(EntryLength)]);
    ++dropped_;
    --stored_;
  }
  used_ -= offset;
  std::memmove(ring_.data(), ring_.data() + offset, used_);
}

XPSReportPlace::XPSReportPlace(const XPSJob& job, CallSite inSite) : log(job.errorLog), site(inSite) {}

XPSErrorCode XPSReportError(XPSReportPlace place, XPSErrorCode code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Report(place, code, format, args);
  va_end(args);
  return code;
}

void XPSNoteError(XPSReportPlace place, XPSErrorCode code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Report(place, code, format, args);
  va_end(args);
}

void XPSReportWarning(XPSReportPlace place, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Report(place, XPSErrorCode::kWarning, format, args);
  va_end(args);
}

XPSErrorCode XPSReportOutOfMemory(XPSReportPlace place) {
  return XPSReportError(place, XPSErrorCode::kOutOfMemory, "Out of memory");
}

XPSErrorCode XPSReportIfFailed(XPSReportPlace place, XPSErrorCode result, const char* call) {
  // The call's name is an argument, not the format, so a percent sign in it prints as it stands.
  return Failed(result) ? XPSReportError(place, result, "Error from %s", call) : result;
}

}  // namespace inkcount
