// Collecting pieces, and reading them as one stream.
#include "xpsrip/xps/package/pieces.h"

#include <algorithm>

#include "xpsrip/pm/work_costs.h"
#include "xpsrip/xps/package/directory.h"

namespace inkcount {

using enum XPSErrorCode;

// Opens pieces one at a time as the reader reaches them, and keeps each open until its bytes are
// consumed and Request has moved beyond it. Its reference to the joined part keeps the pieces
// alive.
class XPSInputJoinedPart::Stream final : public XPSInputStream {
 public:
  explicit Stream(XPSInputJoinedPart& part) : part_(&part), open_(part.directory_.pool()) {}

  XPSErrorCode Request(Bytes& bytes) override {
    bytes = {};
    for (;; ++reading_) {
      CloseConsumedPieces();
      if (reading_ == open_.size()) RETURN_IF_FAILED(OpenNextPiece());
      if (reading_ == open_.size()) return kOk;
      const XPSErrorCode status = open_[reading_].stream->Request(bytes);
      // Counted before the status is looked at, since a failure may come with good bytes that the
      // caller will consume.
      open_[reading_].pending += bytes.size();
      // Success without bytes is the end of this piece, and the loop goes on to the next.
      if (Failed(status) || !bytes.empty()) return status;
    }
  }

  // Takes from the oldest piece first: with 10 and 5 bytes pending, consuming 12 takes 10 and then
  // 2. No piece is closed here, because the bytes must stay valid until the next Request.
  XPSErrorCode Consume(size_t count) override {
    for (OpenPiece& piece : open_) {
      const size_t share = std::min(count, piece.pending);
      RETURN_IF_FAILED(piece.stream->Consume(share));
      piece.pending -= share;
      count -= share;
    }
    return count == 0 ? kOk : kInvalidValue;
  }

  void Rewind() override {
    for (OpenPiece& piece : open_) {
      piece.stream->Rewind();
      piece.pending = 0;
    }
    reading_ = 0;
  }

 private:
  struct OpenPiece {
    Ref<XPSInputStream> stream;
    size_t pending = 0;  // Bytes requested and not consumed.
  };

  // Nothing pending does not suffice to close a piece, as this is also so right after Rewind. Only
  // when reading_ has passed the front piece has it given all its bytes. Each removal shifts the
  // rest down, and reading_ with them.
  void CloseConsumedPieces() {
    for (; reading_ > 0 && open_.front().pending == 0; --reading_) open_.erase(open_.begin());
  }

  // Opens nothing at the end of the part.
  XPSErrorCode OpenNextPiece() {
    XPSInputPart* piece = nullptr;
    RETURN_IF_FAILED(part_->Get(nextPiece_, piece));
    if (!piece) return kOk;
    OpenPiece opened;
    RETURN_IF_FAILED(piece->Open(opened.stream));
    if (!open_.Push(std::move(opened))) return kOutOfMemory;
    // Advances only when the piece is open and stored, so after a failure the next Request tries
    // the same piece again.
    ++nextPiece_;
    return kOk;
  }

  Ref<XPSInputJoinedPart> part_;
  PoolVector<OpenPiece> open_;  // From the first piece not wholly consumed to the one before nextPiece_.
  size_t reading_ = 0;          // Index into open_.
  uint32_t nextPiece_ = 0;
};

XPSInputJoinedPart::XPSInputJoinedPart(PoolString name, XPSInputDirectory& directory)
    : XPSInputPart(std::move(name)), directory_(directory), pieces_(directory.pool()) {}

// Asks for the pieces in turn and so may pull the package until the last one has come. If one
// cannot be had, the size counts as unknown.
uint32_t XPSInputJoinedPart::Size() {
  uint64_t size = 0;
  for (uint32_t number = 0;; ++number) {
    XPSInputPart* piece = nullptr;
    if (Failed(Get(number, piece))) return 0;
    if (!piece) return SaturateCast<uint32_t>(size);
    size += piece->Size();
  }
}

XPSErrorCode XPSInputJoinedPart::Open(Ref<XPSInputStream>& stream) {
  stream = MakeRef<Stream>(directory_.pool(), *this);
  return stream ? kOk : kOutOfMemory;
}

// Get hands out pieces without a reference, but only to someone who holds this part.
void XPSInputJoinedPart::Compact() {
  if (refCount() != 1) return;
  for (const auto& entry : pieces_) entry.value->Compact();
}

XPSErrorCode XPSInputJoinedPart::Store(const XPSPieceName& name, Ref<XPSInputPart> piece) {
  const char* pieceName = piece->name().c_str();
  if (name.number == XPSPieceName::kTooLarge) {
    return XPSReportError(directory_.log(), kLimitExceeded, "Piece number of \"%s\" is too large", pieceName);
  }
  if (const Ref<XPSInputPart>* earlier = pieces_.find(name.number)) {
    return XPSReportError(directory_.log(), kBadContainer, "Found duplicate part name \"%s\" and \"%s\"", pieceName,
                          (*earlier)->name().c_str());
  }
  if (!pieces_.Insert(name.number, std::move(piece))) return kOutOfMemory;
  // One past the highest number so far, not how many pieces there are: after 0 and 2 it is 3, and
  // piece 1 is still awaited.
  count_ = std::max(count_, name.number + 1);
  hasLast_ = hasLast_ || name.last;
  return kOk;
}

// Null with kOk means the end of the part, which is known only once the last piece has been seen.
// A number missing below count_ is pulled for until it comes or Pull fails, so at the end of the
// package the caller gets kNotFound.
XPSErrorCode XPSInputJoinedPart::Get(uint32_t number, XPSInputPart*& piece) {
  for (;;) {
    directory_.pool().work().Charge(cost::kPiece);
    const Ref<XPSInputPart>* stored = pieces_.find(number);
    piece = stored ? stored->get() : nullptr;
    if (piece || (hasLast_ && number >= count_)) return kOk;
    RETURN_IF_FAILED(directory_.Pull());
  }
}

// Ends the part at the pieces that have come, after which Get no longer pulls for numbers from
// count_ on. Gives that count, or nothing if the end was known already.
std::optional<uint32_t> XPSInputJoinedPart::Close() {
  return std::exchange(hasLast_, true) ? std::nullopt : std::optional(count_);
}

// On success `part` tells the directory what to file: a part that is no piece stays as it is, the
// first piece is replaced by a new joined part, and a further piece leaves null because the joined
// part already filed has taken it.
XPSErrorCode XPSInputPieceCollect(XPSInputDirectory& directory, Ref<XPSInputPart>& part) {
  const std::optional<XPSPieceName> name = XPSParsePieceName(part->name());
  if (!name) return kOk;
  const Ref<XPSInputPart> piece = std::move(part);
  if (const Ref<XPSInputPart> filed = directory.Find(name->part)) {
    if (filed->AsJoined()) return filed->AsJoined()->Store(*name, piece);
    return XPSReportError(directory.log(), kIncorrectType, "Found piece \"%s\" of the whole part \"%s\"",
                          piece->name().c_str(), filed->name().c_str());
  }
  PoolString joinedName(directory.pool());
  if (!joinedName.Assign(name->part)) return kOutOfMemory;
  auto joined = MakeRef<XPSInputJoinedPart>(directory.pool(), std::move(joinedName), directory);
  if (!joined) return kOutOfMemory;
  // The piece goes in before the joined part is handed over, so a failure here leaves nothing to
  // be filed.
  RETURN_IF_FAILED(joined->Store(*name, piece));
  part = std::move(joined);
  return kOk;
}

}  // namespace inkcount
