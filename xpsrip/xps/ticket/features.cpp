// Which level a Feature belongs to, and the features that are a plain choice.
#include "xpsrip/xps/ticket/features.h"

#include "xpsrip/pdi/state/graphics_state.h"
#include "xpsrip/xps/ticket/oem.h"

namespace inkcount {
namespace {

using enum XPSErrorCode;
using enum XPSTicketOption;
using Feature = XPSTicketFeature;
using Kind = XPSTicketNodeKind;

// The lowest level whose ticket may hold the feature.
XPSTicketLevel LevelOf(Feature feature) {
  switch (feature) {
    case Feature::kJobCollateAllDocuments:
    case Feature::kJobDuplexAllDocumentsContiguously:
    case Feature::kJobInputBin:
    case Feature::kJobNUpAllDocumentsContiguously:
    case Feature::kJobPageOrder:
    case Feature::kJobAssumeStreamOrder: return XPSTicketLevel::kJob;
    case Feature::kDocumentCollate:
    case Feature::kDocumentDuplex:
    case Feature::kDocumentNUp:
    case Feature::kDocumentCopiesSetting:
    case Feature::kDocumentDarkenText: return XPSTicketLevel::kDocument;
    // Page features need no case of their own. kUnknown lands here too, so an unknown feature is
    // not reported as being in the wrong context.
    default: return XPSTicketLevel::kPage;
  }
}

// Folds kPrinterDefault and kNone into kOneSided, so the callers need to compare with that one
// value only. A failed read returns before the folding.
XPSErrorCode ReadDuplex(const XPSJob& job, const XPSTicketNode& option, XPSTicketOption& duplex) {
  RETURN_IF_FAILED(XPSTicketReadOption(
      job, option, {kOneSided, kTwoSidedLongEdge, kTwoSidedShortEdge, kPrinterDefault, kNone}, duplex));
  if (duplex == kPrinterDefault || duplex == kNone) duplex = kOneSided;
  return kOk;
}

XPSErrorCode JobOption(const XPSJob& job, Feature feature, const XPSTicketNode& option, XPSTicketJob& section) {
  switch (feature) {
    case Feature::kJobCollateAllDocuments:
      return XPSTicketReadOption(job, option, {kCollated, kUncollated}, section.collateAllDocuments);
    case Feature::kJobAssumeStreamOrder:
      return XPSTicketReadOption(job, option, {kWellOrdered, kNotWellOrdered}, section.assumeStreamOrder);
    case Feature::kJobDuplexAllDocumentsContiguously:
      RETURN_IF_FAILED(ReadDuplex(job, option, section.duplexAllDocuments));
      // A two-sided choice for the whole job drops the duplex already held for documents.
      // DocumentDuplex keeps to the same precedence for choices that come later.
      if (section.duplexAllDocuments != kOneSided) section.document.duplex = kUnset;
      return kOk;
    case Feature::kJobPageOrder:
      RETURN_IF_FAILED(XPSTicketReadOption(job, option, {kStandard, kReverse}, section.pageOrder));
      // The exchange tests the value just read and puts kStandard in its place in one step. With
      // Reverse the section therefore already holds kStandard when the error is reported, and the
      // job can go on in that order.
      if (std::exchange(section.pageOrder, kStandard) == kStandard) return kOk;
      return XPSReportError(job, kInvalidValue, "The JobPageOrder:Reverse option is not supported; using Standard");
    default: return kOk;  // The input bin does not matter to a page.
  }
}

XPSErrorCode DocumentDuplex(const XPSJob& job, const XPSTicketNode& option, XPSTicketDocument& document) {
  XPSTicketOption duplex = kUnset;
  RETURN_IF_FAILED(ReadDuplex(job, option, duplex));
  const XPSTicketOption ofJob = job.ticket->job.duplexAllDocuments;
  // One-sided can always be chosen for a document, but two-sided only where the job has not set a
  // two-sided mode itself. With kTwoSidedLongEdge for the job, a document's kTwoSidedShortEdge is
  // ignored and its kOneSided is stored.
  if (ofJob == kUnset || ofJob == kOneSided || duplex == kOneSided) document.duplex = duplex;
  return kOk;
}

XPSErrorCode CopiesSetting(const XPSJob& job, const XPSTicketNode& option, XPSTicketDocument& document) {
  // Runs for each child of the option. The property that the child is scored by picks both the
  // parameter to read and the field to write, so the two must stay paired; a child scored by any
  // other property is an invalid name.
  const auto readCopies = [&](const XPSTicketNode& child) {
    const bool mono = child.scoredProperty() == XPSTicketProperty::kMonoCopies;
    if (!mono && child.scoredProperty() != XPSTicketProperty::kColorCopies) return XPSTicketInvalidName(job, child);
    std::optional<uint32_t> copies;
    RETURN_IF_FAILED(XPSTicketReadUnsigned(
        job, child, mono ? XPSTicketParameter::kMonoCopies : XPSTicketParameter::kColorCopies, copies));
    // Without a value the count keeps what it had.
    if (copies) (mono ? document.monoCopies : document.colorCopies) = *copies;
    return kOk;
  };
  // Children are read for kCopiesSetting only; another option leaves both counts alone and is no
  // error.
  const XPSErrorCode status = option.option() == kCopiesSetting ? option.ForEachChild(readCopies) : kOk;
  if (document.monoCopies > 0 && document.collate == kCollated) document.collate = kUncollated;
  return status;
}

// kVendorOn and kNormal darken once and kMaximum twice. Everything else gives none, including
// kMinimum and the standard kOn, which is a different id from kVendorOn.
PDIDarkenText DarkeningOf(XPSTicketOption option) {
  if (option == kVendorOn || option == kNormal) return PDIDarkenText::kOnce;
  return option == kMaximum ? PDIDarkenText::kTwice : PDIDarkenText::kNone;
}

XPSErrorCode DocumentOption(const XPSJob& job, Feature feature, const XPSTicketNode& option,
                            XPSTicketDocument& document) {
  switch (feature) {
    case Feature::kDocumentCollate:
      RETURN_IF_FAILED(XPSTicketReadOption(job, option, {kCollated, kUncollated}, document.collate));
      if (document.monoCopies > 0) document.collate = kCollated;
      return kOk;
    case Feature::kDocumentDuplex: return DocumentDuplex(job, option, document);
    case Feature::kDocumentCopiesSetting: return CopiesSetting(job, option, document);
    // Only kDocumentDarkenText gets this far, since ApplyFeature has dealt with kDocumentNUp. A
    // new document feature needs its own case, or it would be read as a darkening choice.
    default:
      document.darkenText = DarkeningOf(option.option());
      // The section alone would not reach a graphics state that already exists, so the setting is
      // passed on at once. Without a state it is just stored.
      if (job.pdiState) PDIRsetDarkenText(*job.pdiState, document.darkenText);
      return kOk;
  }
}

XPSErrorCode PageOption(const XPSJob& job, Feature feature, const XPSTicketNode& option, XPSTicketPage& page) {
  const auto choose = [&](XPSTicketOption& field, std::initializer_list<XPSTicketOption> allowed) {
    return XPSTicketReadOption(job, option, allowed, field);
  };
  switch (feature) {
    case Feature::kPageMediaSize: return XPSTicketReadMediaSize(job, option, page.media);
    case Feature::kPageMediaType: return XPSTicketReadMediaType(job, option, page.mediaType);
    case Feature::kPageOutputColor: return XPSTicketReadOutputColor(job, option, page);
    case Feature::kPageResolution: return XPSTicketReadResolution(job, option, page);
    case Feature::kPageOrientation:
      return choose(page.orientation, {kLandscape, kPortrait, kReverseLandscape, kReversePortrait});
    case Feature::kPagePhotoPrintingIntent:
      // Shares its field with kPageICMRenderingIntent below: if a ticket has both, the one
      // processed later stands.
      return choose(page.renderingIntent, {kNone, kPhotoBest, kPhotoDraft, kPhotoStandard});
    case Feature::kPageICMRenderingIntent:
      return choose(page.renderingIntent,
                    {kAbsoluteColorimetric, kBusinessGraphics, kPhotographs, kRelativeColorimetric});
    case Feature::kPageColorManagement: return choose(page.colorManagement, {kDevice, kDriver, kNone, kSystem});
    case Feature::kPageDeviceColorSpaceUsage:
      return choose(page.deviceColorSpaceUsage, {kMatchToDefault, kOverrideDeviceDefault});
    case Feature::kPageBlendColorSpace: return choose(page.blendColorSpace, {kICCProfile, kScRGB, kSRGB});
    case Feature::kPageSourceColorProfile: return choose(page.sourceColorProfile, {kCMYK, kNone, kRGB});
    // This is kPageBorderless, the one page feature left after the cases above and those that
    // ApplyFeature takes itself. The choice is read into a local because the page keeps a bool; a
    // failed read leaves that bool as it was.
    default: {
      XPSTicketOption borderless = kUnset;
      RETURN_IF_FAILED(choose(borderless, {kBorderless, kNone}));
      page.borderless = borderless == kBorderless;
      return kOk;
    }
  }
}

// Takes the whole Feature rather than its Option, because it is more lenient than the rest: an
// empty feature or an option other than On and Off draws a warning and leaves the page as it was.
// Only a first child that is not an Option fails.
XPSErrorCode PrintAllTextAsBlack(const XPSJob& job, const XPSTicketNode& feature, XPSTicketPage& page) {
  const XPSTicketNode* option = feature.firstChild;
  if (!option) {
    XPSReportWarning(job, "Ignoring empty PagePrintAllTextAsBlack Feature");
    return kOk;
  }
  RETURN_IF_FAILED(XPSTicketExpectChild(job, option, Kind::kOption));
  if (option->option() == kOff || option->option() == kOn) {
    page.printAllTextAsBlack = option->option();
  } else {
    XPSReportWarning(job, "Ignoring invalid PagePrintAllTextAsBlack option \"%s\"", option->name.c_str());
  }
  return kOk;
}

// The level is one that may hold the feature.
XPSErrorCode ApplyFeature(const XPSJob& job, const XPSTicketNode& node, const XPSTicketSections& sections) {
  const Feature feature = node.feature();
  // These cases need no Option or look for it themselves, so they must be settled before the
  // search below, which fails a feature that has none.
  switch (feature) {
    case Feature::kUnknown:
    case Feature::kPageTrueTypeFontMode: return kOk;
    case Feature::kJobNUpAllDocumentsContiguously: return kXmlStructure;
    // N-up for documents is accepted only while the job's own n-up is active; otherwise it is an
    // error of structure.
    case Feature::kDocumentNUp: return job.ticket->job.nUp.active ? kOk : kXmlStructure;
    case Feature::kPageScaling: return XPSTicketReadScaling(job, node, *sections.page);
    case Feature::kPagePrintAllTextAsBlack: return PrintAllTextAsBlack(job, node, *sections.page);
    default: break;
  }
  // Other nodes may stand before the Option, so the first Option is searched for and later ones
  // are not read. If there is none the pointer is null, and the check after the loop must fail,
  // since the option is dereferenced below.
  const XPSTicketNode* option = node.firstChild;
  while (option && option->kind != Kind::kOption) option = option->next;
  RETURN_IF_FAILED(XPSTicketExpectChild(job, option, Kind::kOption));
  switch (LevelOf(feature)) {
    case XPSTicketLevel::kJob: return JobOption(job, feature, *option, *sections.job);
    case XPSTicketLevel::kDocument: return DocumentOption(job, feature, *option, *sections.document);
    default: return PageOption(job, feature, *option, *sections.page);
  }
}

// Reads the Path and Profile properties below the node. A child of the wrong kind is reported and
// remembered in status while the remaining children are still read; the other errors end the loop
// at once, keeping what has been stored so far.
XPSErrorCode DestinationProfile(const XPSJob& job, const XPSTicketNode& property, XPSTicketJob& section) {
  XPSErrorCode status = kOk;
  for (const XPSTicketNode* child = property.firstChild; child; child = child->next) {
    if (child->kind != Kind::kProperty) {
      status = XPSReportError(job, kXmlStructure, "JobOptimalDestinationProfile contains invalid %s sub-element: %s",
                              child->kindName(), child->name.c_str());
      continue;
    }
    if (child->firstChild && child->firstChild->kind != Kind::kValue) {
      return XPSReportError(job, kXmlStructure,
                            "JobOptimalDestinationProfile contains invalid %s sub-element below %s Property",
                            child->firstChild->kindName(), child->name.c_str());
    }
    // A first child of another kind has returned above, so what is left to catch here is a
    // property with no child at all.
    RETURN_IF_FAILED(XPSTicketExpectChild(job, child->firstChild, Kind::kValue));
    const bool isPath = child->property() == XPSTicketProperty::kPath;
    if (!isPath && child->property() != XPSTicketProperty::kProfile) continue;
    RETURN_IF_FAILED(XPSTicketExpectValue(job, *child, XPSTicketValueType::kString));
    if (Failed(XPSTicketStoreText(job.pool, child->text(),
                                  isPath ? section.optimalDestinationPath : section.optimalDestinationProfile))) {
      return XPSReportError(job, kOutOfMemory, "Error processing JobOptimalDestinationProfile %s sub-element: %s",
                            child->kindName(), child->name.c_str());
    }
  }
  return status;
}

}  // namespace

XPSErrorCode XPSTicketStoreText(PMPool& pool, std::string_view text, Ref<XPSTicketText>& field) {
  // The copy is completed before the field is touched, which is what lets a failure leave the old
  // text in place.
  Ref<XPSTicketText> copy = MakeRef<XPSTicketText>(pool, pool);
  if (!copy || !copy->text.Assign(text)) return kOutOfMemory;
  field = std::move(copy);
  return kOk;
}

XPSErrorCode XPSTicketProcessFeature(XPSJob& job, const XPSTicketNode& feature) {
  const XPSTicketSections sections = XPSPrintTicketLevelRecords(*job.ticket);
  const char* name = feature.name.c_str();
  // These two are known only as parts of other features.
  if (feature.feature() == Feature::kPresentationDirection || feature.feature() == Feature::kScaleOffsetAlignment) {
    XPSNoteError(job, kInternalError, "Missing case for a known Feature: %s", name);
    return kAbort;
  }
  // Levels are ordered from job through document to page. A page ticket may not hold
  // DocumentCollate, for example, but a job ticket may hold PageMediaSize.
  if (job.ticket->level > LevelOf(feature.feature())) {
    XPSNoteError(job, kWrongContext, "Ignoring invalid Feature \"%s\" in a %s PrintTicket", name,
                 XPSTicketLevelName(sections));
  } else if (const XPSErrorCode status = ApplyFeature(job, feature, sections); Failed(status)) {
    // ActionFor decides how serious the error is: anything above kRecovered ends the ticket, and
    // the rest goes on as if the feature had been passed over.
    const XPSErrorCode action = job.ActionFor(XPSReportError(job, status, "Error passed up to process_Feature"));
    if (action > kRecovered) return action;
  }
  // Reached by unknown features, refused ones and those with a recovered error as well as by those
  // applied; the flag tells only whether the keyword was known.
  XPSOEMUnknownFeature(job, feature, feature.feature() != Feature::kUnknown);
  return kOk;
}

XPSErrorCode XPSTicketProcessProperty(XPSJob& job, const XPSTicketNode& property) {
  const XPSTicketSections sections = XPSPrintTicketLevelRecords(*job.ticket);
  const char* name = property.name.c_str();
  if (property.property() == XPSTicketProperty::kUnknown) {
    XPSReportWarning(job, "Ignoring unknown Property: %s", name);
    return kOk;
  }
  if (property.property() != XPSTicketProperty::kJobOptimalDestinationProfile) {
    XPSNoteError(job, kInternalError, "Missing case for a known Property: %s", name);
    return kAbort;
  }
  // Only the job level has a job section, so a null pointer means a document or page ticket.
  if (!sections.job) {
    XPSReportWarning(job, "Ignoring invalid Property \"%s\" in a %s PrintTicket", name, XPSTicketLevelName(sections));
    return kOk;
  }
  const XPSErrorCode status = DestinationProfile(job, property, *sections.job);
  return Failed(status) ? XPSReportError(job, status, "Error in a %s PrintTicket Property", name) : kOk;
}

}  // namespace inkcount
