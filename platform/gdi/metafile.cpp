// The exported calls on metafiles.
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "inkcount/gdi.h"
#include "platform/gdi/context.h"
#include "platform/gdi/player.h"

using namespace inkcount;
using namespace inkcount::gdi;

// Owns a copy of the whole file, so the caller's buffer may go once the metafile exists. `header`
// is a separate copy of the leading fields, and its fields from `pixelFormatSize` on stay zero.
struct GdiMetafile {
  Bytes bytes() const { return {storage.get(), size}; }

  EmfHeader header;  // As far as the oldest form goes.
  std::unique_ptr<uint8_t[]> storage;
  size_t size;
};

namespace {

// The structures are copied straight from the file's bytes, so their layout has to match it.
static_assert(sizeof(EmfHeader) == 108 && sizeof(EmfBitmapHeader) == 40);
constexpr size_t kOldestHeaderSize = offsetof(EmfHeader, pixelFormatSize);

// The records up to the closing one; nothing if their sizes do not lead there. A file may lack that record, but only if
// it is as long as its header says.
std::optional<Bytes> RecordChain(const GdiMetafile& metafile) {
  const Bytes bytes = metafile.bytes();
  for (size_t offset = 0; offset < bytes.size();) {
    const std::optional<EmfRecord> record = Load<EmfRecord>(bytes, offset);
    // The lower limit makes each step advance, and multiples of 4 keep the records aligned for the
    // cast in `EnumEnhMetaFile`. Comparing with what remains, not adding to `offset`, cannot
    // overflow.
    if (!record || record->size < sizeof(EmfRecord) || record->size % 4 != 0 || record->size > bytes.size() - offset) {
      return std::nullopt;
    }
    offset += record->size;
    // The closing record is part of the chain; whatever follows it is ignored.
    if (record->type == EMR_EOF) return bytes.first(offset);
  }
  return bytes.size() == metafile.header.fileSize ? std::optional(bytes) : std::nullopt;
}

}  // namespace

GdiMetafile* SetEnhMetaFileBits(uint32_t size, const uint8_t* bytes) {
  if (!bytes || size < kOldestHeaderSize) return nullptr;
  EmfHeader header = {};
  std::memcpy(&header, bytes, kOldestHeaderSize);
  // The last comparison is what lets `GetEnhMetaFileHeader` copy `record.size` bytes from the
  // storage.
  if (header.record.type != EMR_HEADER || header.signature != EMF_SIGNATURE || header.record.size < kOldestHeaderSize ||
      header.record.size > size) {
    return nullptr;
  }
  std::unique_ptr<uint8_t[]> storage(new (std::nothrow) uint8_t[size]);
  if (!storage) return nullptr;
  std::memcpy(storage.get(), bytes, size);
  return new (std::nothrow) GdiMetafile{header, std::move(storage), size};
}

int32_t DeleteEnhMetaFile(GdiMetafile* metafile) {
  if (!metafile) return 0;
  delete metafile;
  return 1;
}

// Without a buffer, tells the size to provide. Otherwise copies from the stored file, so that a
// longer header arrives with its later fields, cut to `size` if that is smaller.
uint32_t GetEnhMetaFileHeader(const GdiMetafile* metafile, uint32_t size, EmfHeader* header) {
  if (!metafile) return 0;
  if (!header) return metafile->header.record.size;
  size = std::min(size, metafile->header.record.size);
  std::memcpy(header, metafile->storage.get(), size);
  return size;
}

int32_t EnumEnhMetaFile(GdiContext* context, const GdiMetafile* metafile, GdiRecordProc proc, void* data,
                        const EmfRect* rect) {
  // A context that is already playing is refused, so a callback cannot start a second playing on
  // it.
  if (!context || context->player || !metafile || !proc || !rect) return 0;
  const std::optional<Bytes> chain = RecordChain(*metafile);
  // One more than the header says, since writers disagree on whether the reserved first handle counts.
  const int32_t handleCount = metafile->header.handleCount + 1;
  const std::unique_ptr<GdiObject*[]> handles(new (std::nothrow) GdiObject*[handleCount]());
  if (!chain || !handles) return 0;

  Player player(metafile->header, *rect, context->surface());
  // `PlayEnhMetaFileRecord` finds the player here. It lives on this stack frame, so the pointer is
  // cleared before returning.
  context->player = &player;
  bool playing = true;
  for (Bytes rest = *chain; playing && !rest.empty();) {
    const auto* record = reinterpret_cast<const EmfRecord*>(rest.data());
    // `RecordChain` has checked the sizes, so this stays within the chain.
    rest = rest.subspan(record->size);
    playing = proc(context, handles.get(), record, handleCount, data) && !player.failed();
  }
  // Runs after an early stop too, for objects that the records left in the table.
  std::for_each_n(handles.get(), handleCount, DeleteObject);
  context->player = nullptr;
  return playing;
}

int32_t PlayEnhMetaFileRecord(GdiContext* context, GdiObject** handles, const EmfRecord* record, uint32_t handleCount) {
  // Works only from within a callback of `EnumEnhMetaFile`, while a player is set.
  if (!context || !context->player || !handles || !record) return 0;
  return context->player->Play(record->type, {reinterpret_cast<const uint8_t*>(record), record->size},
                               {handles, handleCount});
}
