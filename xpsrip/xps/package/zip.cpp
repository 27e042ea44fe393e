// ZIP records, read across whatever buffers the host stream hands out.
#include "xpsrip/xps/package/zip.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "xpsrip/xps/package/part_name.h"
#include "xpsrip/xps/package/zip_part.h"

namespace inkcount {
namespace {

using enum XPSErrorCode;

// ScanFor looks for these two bytes, which begin all four signatures below, and leaves telling the
// records apart to its matcher.
constexpr std::string_view kRecordMark = "PK";
constexpr std::string_view kCentralHeaderSignature = "PK\1\2";
constexpr std::string_view kLocalHeaderSignature = "PK\3\4";
constexpr std::string_view kEndRecordSignature = "PK\5\6";
// The escapes are octal, so the last byte is 8.
constexpr std::string_view kDescriptorSignature = "PK\7\10";

// The sizes include the signature. What follows a record at a variable length, such as a name, an
// extra field or the archive comment, is not counted.
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kDescriptorSize = 16;
constexpr size_t kZip64DescriptorSize = 24;

constexpr uint16_t kZip64Version = 45;
constexpr uint16_t kHasDescriptorFlag = 8;
constexpr uint32_t kSizeInExtraField = UINT32_MAX;

uint16_t U16(Bytes record, size_t offset) { return LoadLittleEndian<uint16_t>(&record[offset]); }
uint32_t U32(Bytes record, size_t offset) { return LoadLittleEndian<uint32_t>(&record[offset]); }

// Hands the next `count` bytes to `sink`, which answers false when it has no memory for them.
template <typename Sink>
XPSErrorCode Transfer(XPSHostStream& stream, size_t count, Sink sink) {
  // Request may hand out more than is wanted. Only the part that was used is consumed, so the next
  // record's first bytes stay in the stream. An empty buffer means the stream ended before `count`
  // bytes came.
  while (count > 0) {
    Bytes bytes;
    RETURN_IF_FAILED(stream.Request(bytes));
    if (bytes.empty()) return kIoError;
    bytes = bytes.first(std::min(bytes.size(), count));
    if (!sink(bytes)) return kOutOfMemory;
    stream.Consume(bytes.size());
    count -= bytes.size();
  }
  return kOk;
}

bool Ignore(Bytes) { return true; }

XPSErrorCode ReadExactly(XPSHostStream& stream, MutableBytes buffer) {
  return Transfer(stream, buffer.size(), [next = buffer.begin()](Bytes bytes) mutable {
    next = std::copy(bytes.begin(), bytes.end(), next);
    return true;
  });
}

// Reads up to the end of the first record that `matches(record, bytesBeforeIt)`, handing what precedes it to `sink`.
// The window lives on the stack because this also runs when memory has run out.
template <typename Matches, typename Sink>
XPSErrorCode ScanFor(XPSHostStream& stream, MutableBytes record, Matches matches, Sink sink) {
  std::array<uint8_t, 8192> window;
  size_t held = 0;  // The tail of the last round, too short to have been tested.
  uint64_t passed = 0;
  for (;;) {
    Bytes bytes;
    RETURN_IF_FAILED(stream.Request(bytes));
    if (bytes.empty()) return kIoError;
    // `held` is less than a record, so the window has room for fresh bytes in every round.
    const size_t fresh = std::min(bytes.size(), window.size() - held);
    std::copy_n(bytes.data(), fresh, window.data() + held);
    const Bytes filled(window.data(), held + fresh);
    // The number of offsets at which a whole record fits. With a 22-byte record and 100 bytes
    // filled, offsets 0 to 78 can be tested, so `starts` is 79 and 21 bytes are held over. With 10
    // bytes filled it is 0 and all are kept.
    const size_t starts = filled.size() - std::min(filled.size(), record.size() - 1);

    const std::string_view text = AsText(filled);
    for (size_t at = text.find(kRecordMark); at < starts; at = text.find(kRecordMark, at + 1)) {
      if (!matches(filled.subspan(at, record.size()), passed + at)) continue;
      std::copy_n(&filled[at], record.size(), record.begin());
      // The held bytes were consumed in an earlier round, so they are subtracted. With 21 held and
      // a 22-byte record found at 5, just 6 more bytes are consumed, and the stream stands right
      // behind the record.
      stream.Consume(at + record.size() - held);
      return sink(filled.first(at)) ? kOk : kOutOfMemory;
    }
    if (!sink(filled.first(starts))) return kOutOfMemory;
    stream.Consume(fresh);
    // `passed` is the position of the window's start, counted from where the scan began, so
    // `passed + at` is the length of the data before a candidate.
    passed += starts;
    held = filled.size() - starts;
    std::memmove(window.data(), window.data() + starts, held);
  }
}

// Data may contain the signature; only a descriptor that states the data's own length is the real one.
bool IsDescriptor(Bytes record, uint64_t dataSize) {
  // Offset 8 holds the compressed size. In the 24-byte form both sizes have 64 bits, so their
  // upper halves, at 12 and 20, must be zero.
  if (!AsText(record).starts_with(kDescriptorSignature) || U32(record, 8) != dataSize) return false;
  return record.size() == kDescriptorSize || (U32(record, 12) == 0 && U32(record, 20) == 0);
}

// The end record of an archive on a single disk.
bool IsEndRecord(Bytes record, uint64_t) {
  return AsText(record).starts_with(kEndRecordSignature) && U32(record, 4) == 0 && U16(record, 8) == U16(record, 10);
}

}  // namespace

struct XPSInputZip::LocalHeader {
  uint16_t version = 0;
  uint16_t flags = 0;
  XPSZipMethod method = XPSZipMethod::kStored;
  uint32_t compressedSize = 0;
  uint32_t size = 0;
  uint16_t nameLength = 0;
  uint16_t extraLength = 0;
};

XPSInputZip::~XPSInputZip() { static_cast<void>(SkipDirectory()); }

// An I/O error alone does not finish the package. `part` stays null on every failure.
XPSErrorCode XPSInputZip::NextPart(Ref<XPSInputPart>& part) {
  part = nullptr;
  if (state_ == State::kFinished) return kNotFound;
  LocalHeader header;
  RETURN_IF_FAILED(ReadHeader(header));
  // From here on SkipDirectory has something to skip; before the first header it does nothing.
  state_ = State::kReading;
  const XPSErrorCode status = ReadEntry(header, part);
  // There is no finding the next entry from the middle of this one.
  if (status == kOutOfMemory || status == kBadContainer) static_cast<void>(SkipDirectory());
  return status;
}

XPSErrorCode XPSInputZip::ReadHeader(LocalHeader& header) {
  std::array<uint8_t, kLocalHeaderSize> record;
  // The signature is read alone, because the record that follows the last entry is no local header
  // and must not lose 30 bytes to one.
  const MutableBytes signature = std::span(record).first(kLocalHeaderSignature.size());
  XPSErrorCode status = ReadExactly(*stream_, signature);
  if (!Failed(status) && AsText(signature) != kLocalHeaderSignature) {
    status = AsText(signature) == kCentralHeaderSignature ? FirstFailure(SkipDirectory(), kNotFound) : kBadContainer;
    // This has to come after SkipDirectory, which does nothing once the state is kFinished.
    state_ = State::kFinished;
    return status;
  }
  if (!Failed(status)) status = ReadExactly(*stream_, std::span(record).subspan(signature.size()));
  if (Failed(status)) return XPSReportError(log_, status, "Error detecting ZIP local file header");

  header = {.version = U16(record, 4),
            .flags = U16(record, 6),
            .method = static_cast<XPSZipMethod>(U16(record, 8)),
            .compressedSize = U32(record, 18),
            .size = U32(record, 22),
            .nameLength = U16(record, 26),
            .extraLength = U16(record, 28)};
  return kOk;
}

// The header is a copy, in which ReadDescribedData replaces the size by the one found behind the
// data.
XPSErrorCode XPSInputZip::ReadEntry(LocalHeader header, Ref<XPSInputPart>& part) {
  const auto noRecord = [this] {
    return XPSReportError(log_, kOutOfMemory, "Error allocating input stream handle - flushing stream");
  };
  PoolString name(pool_);
  XPSErrorCode status =
      Transfer(*stream_, header.nameLength, [&](Bytes bytes) { return XPSPartNameAppend(AsText(bytes), name); });
  if (status == kOutOfMemory) return noRecord();
  if (!Failed(status)) status = Transfer(*stream_, header.extraLength, Ignore);

  const bool described = (header.flags & kHasDescriptorFlag) != 0;
  // With a descriptor the header's sizes are not used, so they may hold any value.
  if (!described && (header.compressedSize == kSizeInExtraField || header.size == kSizeInExtraField)) {
    return XPSReportError(log_, kBadContainer, "The ZIP64 sizes of %s are not supported", name.c_str());
  }
  PoolVector<uint8_t> data(pool_);
  if (!Failed(status)) {
    status = described ? ReadDescribedData(header, data) : ReadSizedData(header.compressedSize, data);
  }
  if (status == kOutOfMemory) {
    return XPSReportError(log_, status, "Out of memory allocating data buffer for %s - flushing stream", name.c_str());
  }
  if (Failed(status)) return XPSReportError(log_, status, "Error requesting input data");

  Ref<XPSZipInflater> inflater;
  if (header.method == XPSZipMethod::kDeflated) {
    if (!inflater_) inflater_ = MakeRef<XPSZipInflater>(pool_);
    if (!inflater_) return noRecord();
    inflater = inflater_;
  }
  part = MakeRef<XPSZipPart>(pool_, std::move(name), header.method, header.size, std::move(data), log_,
                             std::move(inflater));
  return part ? kOk : noRecord();
}

// The size is only a claim, so the room for it grows with the bytes that really come.
XPSErrorCode XPSInputZip::ReadSizedData(uint32_t size, PoolVector<uint8_t>& data) {
  // If 100000 bytes are declared and come 4096 at a time, the first buffer reserves 16384, the
  // fifth 81920, and the twenty-first the full 100000.
  return Transfer(*stream_, size, [&](Bytes bytes) {
    const size_t needed = data.size() + bytes.size();
    return (needed <= data.capacity() || data.Reserve(std::min<size_t>(size, 4 * needed))) && data.Append(bytes);
  });
}

XPSErrorCode XPSInputZip::ReadDescribedData(LocalHeader& header, PoolVector<uint8_t>& data) {
  const bool zip64 = header.version == kZip64Version;
  std::array<uint8_t, kZip64DescriptorSize> storage;
  const MutableBytes descriptor(storage.data(), zip64 ? kZip64DescriptorSize : kDescriptorSize);
  RETURN_IF_FAILED(ScanFor(*stream_, descriptor, IsDescriptor, [&](Bytes bytes) { return data.Append(bytes); }));
  // The uncompressed size follows the compressed one, whose width decides the offset.
  header.size = U32(descriptor, zip64 ? 16 : 12);
  return data.ShrinkToFit() ? kOk : kOutOfMemory;
}

XPSErrorCode XPSInputZip::SkipDirectory() {
  if (state_ != State::kReading) return kOk;
  // Set before the scan, so that a failed one is not repeated by the destructor.
  state_ = State::kFinished;
  std::array<uint8_t, kEndRecordSize> record;
  XPSErrorCode status = ScanFor(*stream_, record, IsEndRecord, Ignore);
  // Offset 20 holds the length of the archive comment, the last thing in the package.
  if (!Failed(status)) status = Transfer(*stream_, U16(record, 20), Ignore);
  // A package that is cut off before its end record has nothing left to skip, so that counts as
  // success.
  return status == kIoError ? kOk : status;
}

}  // namespace inkcount
