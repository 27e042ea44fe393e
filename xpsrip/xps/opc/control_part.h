// Content types, relationships and discard control come in parts that are parsed as they arrive, whole or piece by
// piece, and are never filed. This is what the three have in common.
//
// Their handlers may pull the package, which may bring the next piece while the parser is still inside this one. So
// pieces go through a queue, and only the outermost call feeds the parser.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "xpsrip/pm/hash_map.h"
#include "xpsrip/xps/markup/parser.h"
#include "xpsrip/xps/opc/content_type.h"

namespace inkcount {

struct XPSControlPartKind {
  XPSElementId root;
  const XPSMarkupBindings& bindings;
  std::optional<XPSContentType> typeWhenFiled = {};  // What Adopt demands of the part.

  // For messages.
  const char* wholeLabel;
  const char* pieceLabel;
  const char* createFailure;
  const char* adoptFailure = "";
  const char* finishFailure;
};

class XPSControlPartReader {
 public:
  XPSControlPartReader(XPSJob& job, const XPSControlPartKind& kind, XPSRelationshipSet* relationships = nullptr);

  // References in the part are resolved against `baseName`. False when memory runs out.
  [[nodiscard]] bool Init(std::string_view partName, std::string_view baseName);

  const PoolString& partName() const { return partName_; }
  bool expectsMore() const { return nextPiece_.has_value(); }
  // Between the first piece and the last: the number of the next. Otherwise 0.
  uint32_t awaitedPiece() const { return nextPiece_.value_or(0); }
  // Whether it gave up because a piece came a second time.
  bool abandoned() const { return abandoned_; }
  // Why the part could not be read to its end, if so.
  XPSErrorCode failure() const { return error_; }

  // For a new part that is this one or a piece of it. Takes it, unless it is a piece whose turn has passed.
  XPSErrorCode Offer(Ref<XPSInputPart>& part);

  // Takes over what the directory holds of the part, if anything.
  XPSErrorCode Adopt();

  // Pulls the package until the part is complete, and ends the document whether it is or not.
  XPSErrorCode ReadToEnd(const char* pullFailure);

 private:
  XPSErrorCode Enqueue(Ref<XPSInputPart> part, std::optional<XPSContentType> requiredType);
  XPSErrorCode Drain(std::optional<XPSContentType> requiredType);
  XPSErrorCode ParseQueued(std::optional<XPSContentType> requiredType);
  XPSErrorCode Fail(XPSErrorCode status);

  XPSJob& job_;
  const XPSControlPartKind& kind_;
  XPSRelationshipSet* relationships_;
  PoolString partName_;
  PoolString baseName_;
  std::optional<uint32_t> nextPiece_ = 0;
  uint32_t adoptedPieces_ = 0;  // Those below belong to the joined part in the directory, also if they come late.
  PoolHashMap<uint32_t, Ref<XPSInputPart>> waiting_;  // By number: the pieces that came ahead of their turn.
  PoolVector<Ref<XPSInputPart>> queue_;
  PoolPtr<XPSParser> parser_;
  bool draining_ = false;
  bool abandoned_ = false;
  XPSErrorCode error_ = XPSErrorCode::kOk;
};

struct XPSRequiredAttribute {
  XPSText value;
  const char* messageIfMissing;
};

// Reports every one that is missing.
XPSErrorCode XPSRequireAttributes(XPSJob& job, std::initializer_list<XPSRequiredAttribute> attributes);

// The name of the part that an entry is, or is a piece of.
std::string_view XPSLogicalPartName(const XPSInputPart& part);

}  // namespace inkcount
