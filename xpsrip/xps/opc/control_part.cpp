// Feeding a control part to its parser in order.
#include "xpsrip/xps/opc/control_part.h"

#include "xpsrip/base/scope_guard.h"
#include "xpsrip/xps/opc/content_types.h"
#include "xpsrip/xps/package/directory.h"
#include "xpsrip/xps/package/pieces.h"

namespace inkcount {

using enum XPSErrorCode;

// Feeds one control part, whole or in pieces, to a parser in the right order. Offer and Adopt put
// parts into the queue, Drain lets only the outermost call work on it, and ParseQueued creates the
// parser when first needed and finishes it once nothing more is expected. They share nextPiece_,
// which holds a number while more is expected and is emptied by the last piece, a whole part, a
// repeated piece, a failure or ReadToEnd. Init must come before any of them, as it sets the names
// they use.
XPSErrorCode XPSRequireAttributes(XPSJob& job, std::initializer_list<XPSRequiredAttribute> attributes) {
  XPSErrorCode status = kOk;
  for (const XPSRequiredAttribute& attribute : attributes) {
    if (!attribute.value) status = XPSReportError(job, kInvalidAttribute, "%s", attribute.messageIfMissing);
  }
  return status;
}

std::string_view XPSLogicalPartName(const XPSInputPart& part) {
  const std::optional<XPSPieceName> piece = XPSParsePieceName(part.name());
  return piece ? piece->part : part.name().view();
}

XPSControlPartReader::XPSControlPartReader(XPSJob& job, const XPSControlPartKind& kind,
                                           XPSRelationshipSet* relationships)
    : job_(job),
      kind_(kind),
      relationships_(relationships),
      partName_(job.pool),
      baseName_(job.pool),
      waiting_(job.pool),
      queue_(job.pool) {}

bool XPSControlPartReader::Init(std::string_view partName, std::string_view baseName) {
  return baseName_.Assign(baseName) && partName_.Assign(partName);
}

XPSErrorCode XPSControlPartReader::Offer(Ref<XPSInputPart>& part) {
  const std::optional<XPSPieceName> piece = XPSParsePieceName(part->name());
  if (!piece) {
    // A whole part is welcome only while nothing has been taken yet, that is, while nextPiece_
    // holds 0. An empty nextPiece_ also compares unequal to 0, and is shown as -1 in the message.
    if (nextPiece_ != 0u) {
      // Takes the part from the caller even though it is refused, and keeps it alive for its name
      // in the message.
      const Ref<XPSInputPart> refused = std::move(part);
      return XPSReportError(job_, kBadContainer, "Expected %s piece %d, received complete %s part \"%s\"",
                            kind_.wholeLabel, nextPiece_ ? static_cast<int>(*nextPiece_) : -1, kind_.wholeLabel,
                            refused->name().c_str());
    }
    // Emptied before the part is queued, so that the same Drain also finishes the document.
    nextPiece_.reset();
    return Enqueue(std::move(part), std::nullopt);
  }

  // Such a piece stays in `part`, for the caller to deal with.
  if (!nextPiece_ || piece->number < adoptedPieces_) return kOk;
  // With piece 2 awaited and piece 4 waiting, a piece 1 or a second 4 ends the reading, while a
  // piece 3 is put aside.
  if (piece->number < *nextPiece_ || waiting_.find(piece->number)) {
    XPSReportWarning(job_, "Received out of order %s piece %u expected %u - ignoring further %s pieces",
                     kind_.pieceLabel, piece->number, *nextPiece_, kind_.pieceLabel);
    nextPiece_.reset();
    abandoned_ = true;
    // With nextPiece_ empty, this finishes the parser on what has been read so far.
    return Drain(std::nullopt);
  }
  // A piece whose turn it is takes the same way. If 1 is awaited and 2 is waiting, the arrival of
  // 1 queues both and leaves 3 awaited.
  if (!waiting_.Insert(piece->number, std::move(part))) return Fail(XPSReportOutOfMemory(job_));
  while (Ref<XPSInputPart>* next = nextPiece_ ? waiting_.find(*nextPiece_) : nullptr) {
    // Parsed before the push moves the reference away, since the number and the last mark are
    // needed afterwards.
    const XPSPieceName name = *XPSParsePieceName((*next)->name());
    if (!queue_.Push(std::move(*next))) return Fail(XPSReportOutOfMemory(job_));
    waiting_.erase(name.number);
    nextPiece_ = name.last ? std::nullopt : std::optional(name.number + 1);
  }
  return Drain(std::nullopt);
}

XPSErrorCode XPSControlPartReader::Adopt() {
  const Ref<XPSInputPart> part = job_.inputDir->Find(partName_);
  if (!part) return kOk;
  nextPiece_ = part->AsJoined() ? part->AsJoined()->Close() : std::nullopt;
  // Noted before parsing, during which further pieces may arrive and move nextPiece_ on.
  adoptedPieces_ = awaitedPiece();
  if (const XPSErrorCode status = Enqueue(part, kind_.typeWhenFiled); Failed(status)) {
    return XPSReportError(job_, status, "%s", kind_.adoptFailure);
  }
  const XPSErrorCode status = job_.inputDir->Discard(partName_);
  return Failed(status) ? XPSReportError(job_, status, "Error discarding part \"%s\"", partName_.c_str()) : kOk;
}

XPSErrorCode XPSControlPartReader::ReadToEnd(const char* pullFailure) {
  XPSErrorCode status = kOk;
  while (expectsMore() && !Failed(status)) status = job_.inputDir->Pull();
  if (Failed(status)) status = XPSReportError(job_, status, "%s", pullFailure);
  // Also after a failed pull, so that Drain closes the document instead of waiting for more.
  nextPiece_.reset();
  return FirstFailure(status, Drain(std::nullopt));
}

XPSErrorCode XPSControlPartReader::Enqueue(Ref<XPSInputPart> part, std::optional<XPSContentType> requiredType) {
  return queue_.Push(std::move(part)) ? Drain(requiredType) : Fail(XPSReportOutOfMemory(job_));
}

XPSErrorCode XPSControlPartReader::Drain(std::optional<XPSContentType> requiredType) {
  // A nested call leaves its parts in the queue for the outermost loop. With neither a parser nor
  // anything queued, there is no document to finish.
  if (draining_ || (!parser_ && queue_.empty())) return kOk;
  const ScopedValue draining(draining_, true);
  const XPSErrorCode status = ParseQueued(requiredType);
  // Only the outermost call gets here, so the indexes used by ParseQueued stay valid while it
  // runs.
  queue_.clear();
  if (Failed(status) || !expectsMore()) parser_ = nullptr;
  return Failed(status) ? Fail(status) : kOk;
}

XPSErrorCode XPSControlPartReader::ParseQueued(std::optional<XPSContentType> requiredType) {
  if (!parser_) {
    // The check may pull the package. draining_ is already set, so pieces that arrive meanwhile
    // are only queued.
    if (requiredType) RETURN_IF_FAILED(XPSContentTypeCheck(job_, partName_, *requiredType));
    parser_ = MakePooled<XPSParser>(job_.pool, job_, kind_.root, kind_.bindings, relationships_);
    const XPSErrorCode status = parser_ ? parser_->Init(baseName_) : kOutOfMemory;
    if (Failed(status)) return XPSReportError(job_, status, "%s", kind_.createFailure);
  }
  // The queue may grow meanwhile.
  for (size_t i = 0; i < queue_.size(); ++i) RETURN_IF_FAILED(parser_->ParseStream(*queue_[i]));
  // A nested Offer may have failed inside a handler; its error is picked up here even if the
  // handler did not pass it on.
  RETURN_IF_FAILED(error_);
  if (expectsMore()) return kOk;

  const XPSErrorCode status = parser_->Finish();
  if (!Failed(status)) return kOk;
  const XPSErrorCode reported = XPSReportError(job_, status, "%s", kind_.finishFailure);
  // An abandoned document is bound to be incomplete; what has been read of it stands.
  return abandoned_ && status != kOutOfMemory ? kOk : reported;
}

XPSErrorCode XPSControlPartReader::Fail(XPSErrorCode status) {
  // From now on no piece is taken, and those who wait on expectsMore stop pulling.
  nextPiece_.reset();
  // To those who ask later, kNotFound would say that what they want is known to be absent.
  return error_ = status == kNotFound ? kBadContainer : status;
}

}  // namespace inkcount
