// The relationships of a part: from the package root to the document sequence, from a part to its PrintTicket and to
// the resources that it needs. They stand in a part beside their source, which may come before it, after it or never.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "xpsrip/xps/opc/control_part.h"
#include "xpsrip/xps/package/part_name.h"

namespace inkcount {

enum class XPSRelationshipType : uint8_t {
  // At most one of each in a set.
  kCoreProperties,
  kSignature,
  kCertificate,
  kSignatureOrigin,
  kThumbnail,
  kSignatureDefinitions,
  kDiscardControl,
  kDocumentStructure,
  kPrintTicket,
  kFixedRepresentation,
  kStoryFragments,
  // Any number.
  kRequiredResource,
  kRestrictedFont,
  kOther,
};

// What a look-up does while the relationship part has not come, or not all of it.
enum class XPSPull : bool {
  kNo,   // Answers from what has been read.
  kYes,  // Reads on; for a source without relationships, to the end of the package.
};

// The set of `source`, or of the package root for null. It is made on first use and lives as long as its source.
XPSErrorCode XPSRelationshipsStart(XPSJob& job, XPSInputPart* source, XPSRelationshipSet*& set);

// Neither look-up reports. kNotFound means absent; a set that could not be read answers its failure every time, and a
// type of which one relationship could not be filed answers that failure. A thumbnail whose target has no content type
// is not needed, and is passed over with a warning.

// The target of the set's one relationship of `type`. The text lasts as long as the set.
XPSErrorCode XPSRelationshipFind(XPSRelationshipSet& set, XPSRelationshipType type, XPSPull pull, XPSText& target);

// Whether there is a kRequiredResource or kRestrictedFont relationship to `target`. It pulls if it must.
XPSErrorCode XPSRelationshipFind(XPSRelationshipSet& set, XPSRelationshipType type, std::string_view target);

// Takes a new part if it belongs to a set that has been started.
XPSErrorCode XPSRelationshipsControlPart(XPSJob& job, Ref<XPSInputPart>& part);

class XPSRelationshipSet final : public RefCounted {
 public:
  XPSRelationshipSet(XPSJob& job, bool ofRoot);
  // Never pulls: the directory may be going away.
  ~XPSRelationshipSet() override;

  XPSErrorCode Start(std::string_view sourceName);
  XPSErrorCode Offer(Ref<XPSInputPart>& part) { return reader_.Offer(part); }
  XPSErrorCode Add(const XPSRelationshipAttributes& attributes);
  // For a relationship that is not filed. A later look-up of its type answers `status`, for the one that was meant may
  // be this one; the relationships of other types stay as they are.
  void Refuse(XPSText typeUri, XPSErrorCode status);

  // `target` is empty for the types that occur once, and then receives the answer.
  XPSErrorCode Find(XPSRelationshipType type, XPSPull pull, std::string_view& target);

 private:
  struct Relationship {
    PoolString id;
    PoolString target;
  };
  struct Present {};

  static constexpr size_t kOnceOnlyTypes = ToNumber(XPSRelationshipType::kRequiredResource);

  XPSErrorCode CheckThumbnail(const XPSRelationshipAttributes& attributes) const;
  XPSErrorCode File(XPSRelationshipType type, XPSText id, XPSText target);
  XPSNameMap<Present>* TargetsOf(XPSRelationshipType type);

  XPSJob& job_;
  bool ofRoot_;
  XPSNameMap<Relationship> byId_;  // Owns the texts that the three indexes below look at.
  std::array<XPSText, kOnceOnlyTypes> onlyTargets_;
  std::array<XPSErrorCode, kOnceOnlyTypes> refusals_{};
  XPSNameMap<Present> requiredResources_;
  XPSNameMap<Present> restrictedFonts_;
  XPSControlPartReader reader_;
};

}  // namespace inkcount
