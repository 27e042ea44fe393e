// Reading relationship parts into sets, and looking in them.
#include "xpsrip/xps/opc/relationships.h"

#include <algorithm>

#include "xpsrip/xps/opc/opc.h"

namespace inkcount {
namespace {

using enum XPSErrorCode;
using Type = XPSRelationshipType;

// A URI's position is its XPSRelationshipType, so this order must follow the enumerators: the
// print ticket URI stands at index 8, the value of kPrintTicket. A type added before kOther needs
// its URI at the same place here, or every later one is taken for its neighbour.
constexpr std::array<std::string_view, ToNumber(Type::kOther)> kTypeUris = {
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
    "http://schemas.openxmlformats.org/package/2006/relationships/digital-signature/signature",
    "http://schemas.openxmlformats.org/package/2006/relationships/digital-signature/certificate",
    "http://schemas.openxmlformats.org/package/2006/relationships/digital-signature/origin",
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail",
    "http://schemas.microsoft.com/xps/2005/06/signature-definitions",
    "http://schemas.microsoft.com/xps/2005/06/discard-control",
    "http://schemas.microsoft.com/xps/2005/06/documentstructure",
    "http://schemas.microsoft.com/xps/2005/06/printticket",
    "http://schemas.microsoft.com/xps/2005/06/fixedrepresentation",
    "http://schemas.microsoft.com/xps/2005/06/storyfragments",
    "http://schemas.microsoft.com/xps/2005/06/required-resource",
    "http://schemas.microsoft.com/xps/2005/06/restricted-font",
};

// For an unknown URI find_if stops at the end, and that offset equals kOther, so no separate case
// is needed.
Type FindType(std::string_view uri) {
  const auto isUri = [uri](std::string_view known) { return EqualsIgnoringCase(known, uri); };
  return static_cast<Type>(std::find_if(kTypeUris.begin(), kTypeUris.end(), isUri) - kTypeUris.begin());
}

// Rests on the order of the enumerators. It also guards the arrays onlyTargets_ and refusals_,
// which have room just for the types below kRequiredResource; ask it before indexing them.
bool OccursOnce(Type type) { return type < Type::kRequiredResource; }

// "a/b.x" has its relationships in "a/_rels/b.x.rels".
bool NameRelationshipPart(std::string_view source, PoolString& name) {
  // Without a slash rfind gives npos, and adding 1 wraps to 0, so the folder is empty: "b.x"
  // yields "_rels/b.x.rels", and the empty source of the package root yields "_rels/.rels".
  const size_t folderLength = source.rfind('/') + 1;
  return name.Assign(source.substr(0, folderLength)) && name.Append("_rels/") &&
         name.Append(source.substr(folderLength)) && name.Append(".rels");
}

// The relationships of a part do not depend on each other, so a bad one is not filed and the others stand.
class RelationshipElement : public XPSElementOf<XPSElementId::kRelationship> {
  bool failsAlone() const override { return true; }

  // The first failure wins: missing attributes are looked for only if the element was good so far,
  // and Add sees only complete relationships.
  XPSErrorCode End(XPSParser& parser, XPSErrorCode status) override {
    if (!Failed(status)) {
      status =
          XPSRequireAttributes(parser.job(), {{attributes.type, "Relationship is missing required Type attribute"},
                                              {attributes.target, "Relationship is missing required Target attribute"},
                                              {attributes.id, "Relationship is missing required Id attribute"}});
    }
    if (!Failed(status)) status = parser.relationships()->Add(attributes);
    // The failure is noted against the type as well, so that a later look-up does not take the
    // relationship for an absent one. The type itself may be what is missing, which Refuse allows
    // for. kEndOfData is passed on without a mark.
    if (Failed(status) && status != kEndOfData) parser.relationships()->Refuse(attributes.type, status);
    return status;
  }
};

constexpr XPSMarkupBindings kBindings = XPSMarkupBindings().Bind<RelationshipElement>();

constexpr XPSControlPartKind kKind = {.root = XPSElementId::kRelationships,
                                      .bindings = kBindings,
                                      .typeWhenFiled = XPSContentType::kRelationships,
                                      .wholeLabel = "Relationships control",
                                      .pieceLabel = "Relationships",
                                      .createFailure = "Failed to create relationships parser",
                                      .adoptFailure = "Error parsing existing relationship stream",
                                      .finishFailure = "Flushing relationships XML stream returned error"};

}  // namespace

// Needs job.opc to be set, since the new set enters itself there. The owner receives the set only
// after Start has succeeded; after a failure the set is released, its destructor takes it out of
// the map again, and the next call begins afresh.
XPSErrorCode XPSRelationshipsStart(XPSJob& job, XPSInputPart* source, XPSRelationshipSet*& set) {
  set = nullptr;
  Ref<RefCounted>& owner = source ? source->relationships : job.opc->rootRelationships;
  if (!owner) {
    Ref<XPSRelationshipSet> started = MakeRef<XPSRelationshipSet>(job.pool, job, !source);
    if (!started) return XPSReportOutOfMemory(job);
    RETURN_IF_FAILED(started->Start(source ? source->name().view() : ""));
    owner = std::move(started);
  }
  // The owner is declared as a plain RefCounted, and the cast holds because this function puts
  // nothing but an XPSRelationshipSet there. Whoever else assigns to it must keep to that.
  set = static_cast<XPSRelationshipSet*>(owner.get());
  return kOk;
}

// Types that may occur more than once are answered with kInternalError, as they have no single
// target. On any failure `target` is cleared, so no earlier text is left in it.
XPSErrorCode XPSRelationshipFind(XPSRelationshipSet& set, Type type, XPSPull pull, XPSText& target) {
  std::string_view found;
  const XPSErrorCode status = OccursOnce(type) ? set.Find(type, pull, found) : kInternalError;
  target = Failed(status) ? XPSText() : XPSText(found.data(), found.size());
  return status;
}

// kOther must be turned away here: it has no index of targets, and Find would follow the null
// pointer that TargetsOf returns for it.
XPSErrorCode XPSRelationshipFind(XPSRelationshipSet& set, Type type, std::string_view target) {
  return OccursOnce(type) || type == Type::kOther ? kInternalError : set.Find(type, XPSPull::kYes, target);
}

XPSErrorCode XPSRelationshipsControlPart(XPSJob& job, Ref<XPSInputPart>& part) {
  // The map is keyed by the name of the relationship part, not of its source. When no set waits
  // for that name, the part is left untouched and the directory goes on to file it.
  XPSRelationshipSet* const* set = job.opc->relationshipSets.find(XPSNameKey{XPSLogicalPartName(*part)});
  // The reference keeps the set should its source be discarded meanwhile.
  return set ? Ref(*set)->Offer(part) : kOk;
}

XPSRelationshipSet::XPSRelationshipSet(XPSJob& job, bool ofRoot)
    : job_(job),
      ofRoot_(ofRoot),
      byId_(job.pool),
      requiredResources_(job.pool),
      restrictedFonts_(job.pool),
      reader_(job, kKind, this) {}

XPSRelationshipSet::~XPSRelationshipSet() {
  if (reader_.awaitedPiece() > 0) {
    XPSReportWarning(job_, "Error collecting remaining relationship pieces of \"%s\" piece %u",
                     reader_.partName().c_str(), reader_.awaitedPiece());
  }
  // Without a packaging record there is no map left to leave.
  if (!job_.opc) return;
  const XPSNameKey key{reader_.partName()};
  XPSRelationshipSet* const* listed = job_.opc->relationshipSets.find(key);
  // A newer set may stand under the same name, since Start replaces the entry of a discarded
  // namesake. Comparing pointers keeps the older set from removing it. The set's own entry has to
  // go, because its key looks at text in reader_.
  if (listed && *listed == this) job_.opc->relationshipSets.erase(key);
}

// The set is entered in the map before Adopt, so parts that arrive from then on can be offered to
// it. Each false result on the way ends in the out-of-memory report below.
XPSErrorCode XPSRelationshipSet::Start(std::string_view sourceName) {
  PoolString name(job_.pool);
  if (NameRelationshipPart(sourceName, name) && reader_.Init(name, sourceName)) {
    // The key must look at the reader's copy of the name. The local `name` ends with this
    // function, while the map entry stays.
    const XPSNameKey key{reader_.partName()};
    job_.opc->relationshipSets.erase(key);  // That of a discarded namesake.
    if (job_.opc->relationshipSets.Insert(key, this)) return reader_.Adopt();
  }
  return XPSReportError(job_, kOutOfMemory, "Failed to allocate relationships for target path \"%.*s\"",
                        SaturateCast<int>(sourceName.size()), sourceName.data());
}

XPSErrorCode XPSRelationshipSet::Add(const XPSRelationshipAttributes& attributes) {
  const Type type = FindType(attributes.type);
  const char* typeUri = attributes.type.c_str();
  // The two types that belong to the root are treated differently elsewhere: a fixed
  // representation is an error and marks its type as refused, whereas discard control is skipped
  // with kOk and leaves no trace in the set.
  if (!ofRoot_ && type == Type::kFixedRepresentation) {
    return XPSReportError(job_, kInvalidTag, "Relationship of type %s is only valid in part \"_rels/.rels\"", typeUri);
  }
  if (!ofRoot_ && type == Type::kDiscardControl) {
    XPSReportWarning(job_, "Ignoring relationship of type %s that is only valid in part \"_rels/.rels\"", typeUri);
    return kOk;
  }
  // The first target stays stored, but the error makes the caller refuse the type, and Find looks
  // at refusals before targets. With two print tickets, a look-up after the second therefore
  // answers kBadContainer instead of choosing the first.
  if (OccursOnce(type) && onlyTargets_[ToNumber(type)]) {
    return XPSReportError(job_, kBadContainer, "Duplicate relationship of type \"%s\" in \"%s\"", typeUri,
                          reader_.partName().c_str());
  }
  if (type == Type::kThumbnail) {
    const XPSErrorCode status = CheckThumbnail(attributes);
    // Passing it over with kOk files nothing, so a look-up finds no thumbnail and a later
    // relationship may still supply one.
    if (status == kNotFound) return kOk;
    RETURN_IF_FAILED(status);
  }
  RETURN_IF_FAILED(File(type, attributes.id, attributes.target));
  // Started only once the relationship is filed. A failure to start is returned like a failure to
  // file, and so marks the type too.
  return type == Type::kDiscardControl ? job_.opc->discardControl.Start(attributes.target) : kOk;
}

XPSErrorCode XPSRelationshipSet::CheckThumbnail(const XPSRelationshipAttributes& attributes) const {
  XPSContentTypeEntry entry;
  if (const XPSErrorCode status = XPSContentTypeLookup(job_, attributes.target, entry); Failed(status)) {
    // Lack of memory says nothing about the thumbnail, so it must not become the kNotFound that
    // makes Add pass over the relationship.
    if (status == kOutOfMemory) return XPSReportOutOfMemory(job_);
    XPSReportWarning(job_, "Failed to look up content type for thumbnail part \"%s\" in relationship \"%s\"",
                     attributes.target.c_str(), reader_.partName().c_str());
    return kNotFound;
  }
  if (entry.type == XPSContentType::kPng || entry.type == XPSContentType::kJpeg) return kOk;
  return XPSReportError(job_, kInvalidValue, "Thumbnail part \"%s\" of invalid type \"%s\" in relationship \"%s\"",
                        attributes.target.c_str(), entry.name, reader_.partName().c_str());
}

void XPSRelationshipSet::Refuse(XPSText typeUri, XPSErrorCode status) {
  const Type type = typeUri ? FindType(typeUri) : Type::kOther;
  // kNotFound would say that there is none.
  if (OccursOnce(type) && !Failed(refusals_[ToNumber(type)])) {
    refusals_[ToNumber(type)] = status == kNotFound ? kBadContainer : status;
  }
}

// Null for the types that occur once, whose targets are in onlyTargets_, and for kOther, which is
// filed by its Id alone.
XPSNameMap<XPSRelationshipSet::Present>* XPSRelationshipSet::TargetsOf(Type type) {
  if (type == Type::kRequiredResource) return &requiredResources_;
  return type == Type::kRestrictedFont ? &restrictedFonts_ : nullptr;
}

XPSErrorCode XPSRelationshipSet::File(Type type, XPSText id, XPSText target) {
  if (byId_.find(XPSNameKey{id})) {
    return XPSReportError(job_, kInvalidAttribute, "Duplicate Id value \"%s\" in \"%s\"", id.c_str(),
                          reader_.partName().c_str());
  }
  const auto noMemory = [this] { return XPSReportError(job_, kOutOfMemory, "Failed to allocate relationship"); };
  Relationship relationship{PoolString(job_.pool), PoolString(job_.pool)};
  if (!relationship.id.Assign(id) || !relationship.target.Assign(target)) return noMemory();
  // Both views are taken before the move below. They stay good because the text of a PoolString
  // keeps its place when the entry moves, and no entry of byId_ is removed while the set lives.
  const XPSNameKey idKey{relationship.id};
  const XPSText stored(relationship.target.c_str(), relationship.target.size());
  if (!byId_.Insert(idKey, std::move(relationship))) return noMemory();

  if (OccursOnce(type)) onlyTargets_[ToNumber(type)] = stored;
  XPSNameMap<Present>* targets = TargetsOf(type);
  // Several relationships with different Ids may name the same target; one entry is enough to
  // answer whether it is there.
  if (targets && !targets->find(XPSNameKey{stored}) && !targets->Insert({stored}, {})) return noMemory();
  return kOk;
}

// Each pull may bring more of this set's part, or a failure, so every check is made again
// afterwards. The loop ends with an answer, when the reader expects nothing more, or when Pull
// fails. At the end of the package Pull gives kNotFound, which here rightly means absent.
XPSErrorCode XPSRelationshipSet::Find(Type type, XPSPull pull, std::string_view& target) {
  for (;;) {
    RETURN_IF_FAILED(reader_.failure());
    // Must come before the stored target, which may be one of two rivals.
    if (OccursOnce(type)) RETURN_IF_FAILED(refusals_[ToNumber(type)]);
    if (OccursOnce(type) && onlyTargets_[ToNumber(type)]) {
      target = onlyTargets_[ToNumber(type)];
      return kOk;
    }
    if (!OccursOnce(type) && TargetsOf(type)->find(XPSNameKey{target})) return kOk;
    if (pull == XPSPull::kNo || !reader_.expectsMore()) return kNotFound;
    RETURN_IF_FAILED(job_.inputDir->Pull());
  }
}

}  // namespace inkcount
