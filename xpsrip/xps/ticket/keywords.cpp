// The keyword tables.
#include "xpsrip/xps/ticket/keywords.h"

#include <span>
#include <string_view>

namespace inkcount {
namespace {

using Feature = XPSTicketFeature;
using Option = XPSTicketOption;
using Parameter = XPSTicketParameter;
using Property = XPSTicketProperty;
using ValueType = XPSTicketValueType;
using Value = XPSTicketValue;

// These three give the namespace column of the tables. As constants they share names with
// enumerators such as Option::kStandard and Value::kStandard, which do not clash because the
// tables always write those with their type in front.
constexpr XPSNamespace kStandard = XPSNamespace::kPrintSchemaKeywords;
// Four rows use this one: the features JobAssumeStreamOrder and PagePrintAllTextAsBlack, and the
// options WellOrdered and NotWellOrdered. The same words in the standard namespace are not found.
constexpr XPSNamespace kKit = XPSNamespace::kExtension;
// Keeps vendor keywords apart from standard ones with the same spelling. "On" is Option::kOn under
// kStandard but Option::kVendorOn here, and code that handles one does not handle the other unless
// it says so.
constexpr XPSNamespace kVendor = XPSNamespace::kPrinterVendor;

// One row of a table, read in both directions: namespace and name to id when a ticket is parsed,
// id to name when a name has to be shown. The type of the id also selects the table, through
// TableOf.
template <typename Id>
struct XPSTicketKeyword {
  // The namespace itself and not a prefix, so whatever prefix a ticket declares for it makes no
  // difference here.
  XPSNamespace ns;
  XPSText name;
  // Each id has one row in its table. With a second row for the same id, XPSTicketKeywordName
  // would give only the name that comes first.
  Id id;
};

// A new row is not enough for a new feature. LevelOf must name its level unless that is the page,
// and the functions that apply options need a case for it: a page feature without one would fall
// into the default of PageOption and be read as PageBorderless, and a document feature into that
// of DocumentOption and be read as DocumentDarkenText. The Job, Document or Page at the front of a
// name decides nothing, as the level comes from the id.
constexpr XPSTicketKeyword<Feature> XPSTicketFeatureKeywords[] = {
    {kStandard, "JobCollateAllDocuments", Feature::kJobCollateAllDocuments},
    {kStandard, "JobDuplexAllDocumentsContiguously", Feature::kJobDuplexAllDocumentsContiguously},
    {kStandard, "JobInputBin", Feature::kJobInputBin},
    {kStandard, "JobNUpAllDocumentsContiguously", Feature::kJobNUpAllDocumentsContiguously},
    {kStandard, "JobPageOrder", Feature::kJobPageOrder},
    {kKit, "JobAssumeStreamOrder", Feature::kJobAssumeStreamOrder},
    {kStandard, "DocumentCollate", Feature::kDocumentCollate},
    {kStandard, "DocumentDuplex", Feature::kDocumentDuplex},
    {kStandard, "DocumentNUp", Feature::kDocumentNUp},
    {kStandard, "PageBorderless", Feature::kPageBorderless},
    {kStandard, "PageMediaSize", Feature::kPageMediaSize},
    {kStandard, "PageMediaType", Feature::kPageMediaType},
    {kStandard, "PageOrientation", Feature::kPageOrientation},
    {kStandard, "PageOutputColor", Feature::kPageOutputColor},
    {kStandard, "PagePhotoPrintingIntent", Feature::kPagePhotoPrintingIntent},
    {kStandard, "PageResolution", Feature::kPageResolution},
    {kStandard, "PageScaling", Feature::kPageScaling},
    {kStandard, "PresentationDirection", Feature::kPresentationDirection},
    {kStandard, "ScaleOffsetAlignment", Feature::kScaleOffsetAlignment},
    {kStandard, "PageTrueTypeFontMode", Feature::kPageTrueTypeFontMode},
    {kStandard, "PageColorManagement", Feature::kPageColorManagement},
    {kStandard, "PageDeviceColorSpaceUsage", Feature::kPageDeviceColorSpaceUsage},
    {kStandard, "PageBlendColorSpace", Feature::kPageBlendColorSpace},
    {kStandard, "PageICMRenderingIntent", Feature::kPageICMRenderingIntent},
    {kStandard, "PageSourceColorProfile", Feature::kPageSourceColorProfile},
    {kKit, "PagePrintAllTextAsBlack", Feature::kPagePrintAllTextAsBlack},
    {kVendor, "DocumentCopiesSetting", Feature::kDocumentCopiesSetting},
    {kVendor, "DocumentDarkenText", Feature::kDocumentDarkenText},
};

// Options of all features share this table, so finding a keyword shows that it is known and not
// that it suits the feature around it. "Landscape" gets its id below JobCollateAllDocuments too;
// it is the list of allowed options, given to XPSTicketReadOption by the reader of the feature,
// that tells the two apart. An option used by several features, such as "None", needs one row
// only. The order is free, because the search compares row by row and does not rely on sorting.
constexpr XPSTicketKeyword<Option> XPSTicketOptionKeywords[] = {
    {kStandard, "ISOA0", Option::kISOA0},
    {kStandard, "ISOA1", Option::kISOA1},
    {kStandard, "ISOA2", Option::kISOA2},
    {kStandard, "ISOA3", Option::kISOA3},
    {kStandard, "ISOA4", Option::kISOA4},
    {kStandard, "ISOA5", Option::kISOA5},
    {kStandard, "ISOA6", Option::kISOA6},
    {kStandard, "NorthAmerica11x17", Option::kNorthAmerica11x17},
    {kStandard, "NorthAmericaTabloid", Option::kNorthAmericaTabloid},
    {kStandard, "ISOB5", Option::kISOB5},
    {kStandard, "NorthAmericaCSheet", Option::kNorthAmericaCSheet},
    {kStandard, "ISOC5Envelope", Option::kISOC5Envelope},
    {kStandard, "CustomMediaSize", Option::kCustomMediaSize},
    {kStandard, "NorthAmericaDSheet", Option::kNorthAmericaDSheet},
    {kStandard, "NorthAmericaESheet", Option::kNorthAmericaESheet},
    {kStandard, "NorthAmericaNumber10Envelope", Option::kNorthAmericaNumber10Envelope},
    {kStandard, "ISODLEnvelope", Option::kISODLEnvelope},
    {kStandard, "ISOB5Envelope", Option::kISOB5Envelope},
    {kStandard, "NorthAmericaExecutive", Option::kNorthAmericaExecutive},
    {kStandard, "JISB4", Option::kJISB4},
    {kStandard, "JISB5", Option::kJISB5},
    {kStandard, "JISB6", Option::kJISB6},
    {kStandard, "JapanHagakiPostcard", Option::kJapanHagakiPostcard},
    {kStandard, "JapanDoubleHagakiPostcard", Option::kJapanDoubleHagakiPostcard},
    {kStandard, "NorthAmericaLegal", Option::kNorthAmericaLegal},
    {kStandard, "NorthAmericaLetter", Option::kNorthAmericaLetter},
    {kStandard, "NorthAmericaMonarchEnvelope", Option::kNorthAmericaMonarchEnvelope},
    {kStandard, "AbsoluteColorimetric", Option::kAbsoluteColorimetric},
    {kStandard, "Archival", Option::kArchival},
    {kStandard, "AutoSelect", Option::kAutoSelect},
    {kStandard, "BackPrintFilm", Option::kBackPrintFilm},
    {kStandard, "Bond", Option::kBond},
    {kStandard, "Borderless", Option::kBorderless},
    {kStandard, "BottomCenter", Option::kBottomCenter},
    {kStandard, "BottomLeft", Option::kBottomLeft},
    {kStandard, "BottomRight", Option::kBottomRight},
    {kStandard, "BusinessGraphics", Option::kBusinessGraphics},
    {kStandard, "CardStock", Option::kCardStock},
    {kStandard, "Center", Option::kCenter},
    {kStandard, "CMYK", Option::kCMYK},
    {kStandard, "Collated", Option::kCollated},
    {kStandard, "Color", Option::kColor},
    {kStandard, "Continuous", Option::kContinuous},
    {kStandard, "Custom", Option::kCustom},
    {kStandard, "CustomSquare", Option::kCustomSquare},
    {kStandard, "Device", Option::kDevice},
    {kStandard, "Driver", Option::kDriver},
    {kStandard, "EnvelopePlain", Option::kEnvelopePlain},
    {kStandard, "EnvelopeWindow", Option::kEnvelopeWindow},
    {kStandard, "Fabric", Option::kFabric},
    {kStandard, "FitApplicationBleedSizeToPageImageableSize", Option::kFitApplicationBleedSizeToPageImageableSize},
    {kStandard, "FitApplicationContentSizeToPageImageableSize", Option::kFitApplicationContentSizeToPageImageableSize},
    {kStandard, "FitApplicationMediaSizeToPageImageableSize", Option::kFitApplicationMediaSizeToPageImageableSize},
    {kStandard, "FitApplicationMediaSizeToPageMediaSize", Option::kFitApplicationMediaSizeToPageMediaSize},
    {kStandard, "Grayscale", Option::kGrayscale},
    {kStandard, "HighResolution", Option::kHighResolution},
    {kStandard, "ICCProfile", Option::kICCProfile},
    {kStandard, "Label", Option::kLabel},
    {kStandard, "Landscape", Option::kLandscape},
    {kStandard, "LeftBottom", Option::kLeftBottom},
    {kStandard, "LeftCenter", Option::kLeftCenter},
    {kStandard, "LeftTop", Option::kLeftTop},
    {kStandard, "Letterhead", Option::kLetterhead},
    {kStandard, "MatchToDefault", Option::kMatchToDefault},
    {kStandard, "Monochrome", Option::kMonochrome},
    {kStandard, "MultiLayerForm", Option::kMultiLayerForm},
    {kStandard, "MultiPartForm", Option::kMultiPartForm},
    {kStandard, "None", Option::kNone},
    {kStandard, "Off", Option::kOff},
    {kStandard, "On", Option::kOn},
    {kStandard, "OneSided", Option::kOneSided},
    {kStandard, "OverrideDeviceDefault", Option::kOverrideDeviceDefault},
    {kStandard, "PhotoBest", Option::kPhotoBest},
    {kStandard, "PhotoDraft", Option::kPhotoDraft},
    {kStandard, "Photographic", Option::kPhotographic},
    {kStandard, "PhotographicFilm", Option::kPhotographicFilm},
    {kStandard, "PhotographicGlossy", Option::kPhotographicGlossy},
    {kStandard, "PhotographicHighGloss", Option::kPhotographicHighGloss},
    {kStandard, "PhotographicMatte", Option::kPhotographicMatte},
    {kStandard, "PhotographicSatin", Option::kPhotographicSatin},
    {kStandard, "PhotographicSemiGloss", Option::kPhotographicSemiGloss},
    {kStandard, "Photographs", Option::kPhotographs},
    {kStandard, "PhotoStandard", Option::kPhotoStandard},
    {kStandard, "Plain", Option::kPlain},
    {kStandard, "Portrait", Option::kPortrait},
    {kStandard, "PrePrinted", Option::kPrePrinted},
    {kStandard, "PrePunched", Option::kPrePunched},
    {kStandard, "PSCustomMediaSize", Option::kPSCustomMediaSize},
    {kStandard, "RelativeColorimetric", Option::kRelativeColorimetric},
    {kStandard, "Reverse", Option::kReverse},
    {kStandard, "ReverseLandscape", Option::kReverseLandscape},
    {kStandard, "ReversePortrait", Option::kReversePortrait},
    {kStandard, "RGB", Option::kRGB},
    {kStandard, "RightBottom", Option::kRightBottom},
    {kStandard, "RightCenter", Option::kRightCenter},
    {kStandard, "RightTop", Option::kRightTop},
    {kStandard, "Screen", Option::kScreen},
    {kStandard, "ScreenPaged", Option::kScreenPaged},
    {kStandard, "scRGB", Option::kScRGB},
    {kStandard, "sRGB", Option::kSRGB},
    {kStandard, "Standard", Option::kStandard},
    {kStandard, "Stationery", Option::kStationery},
    {kStandard, "System", Option::kSystem},
    {kStandard, "TabStockFull", Option::kTabStockFull},
    {kStandard, "TabStockPreCut", Option::kTabStockPreCut},
    {kStandard, "TopCenter", Option::kTopCenter},
    {kStandard, "TopLeft", Option::kTopLeft},
    {kStandard, "TopRight", Option::kTopRight},
    {kStandard, "Transparency", Option::kTransparency},
    {kStandard, "TShirtTransfer", Option::kTShirtTransfer},
    {kStandard, "TwoSidedLongEdge", Option::kTwoSidedLongEdge},
    {kStandard, "TwoSidedShortEdge", Option::kTwoSidedShortEdge},
    {kStandard, "Uncollated", Option::kUncollated},
    {kKit, "WellOrdered", Option::kWellOrdered},
    {kKit, "NotWellOrdered", Option::kNotWellOrdered},
    {kVendor, "FitToPage", Option::kFitToPage},
    {kVendor, "PrinterDefault", Option::kPrinterDefault},
    {kVendor, "CopiesSetting", Option::kCopiesSetting},
    {kVendor, "Off", Option::kVendorOff},
    {kVendor, "On", Option::kVendorOn},
    {kVendor, "Normal", Option::kNormal},
    {kVendor, "Minimum", Option::kMinimum},
    {kVendor, "Maximum", Option::kMaximum},
};

constexpr XPSTicketKeyword<Parameter> XPSTicketParameterKeywords[] = {
    {kStandard, "DocumentCopiesAllPages", Parameter::kDocumentCopiesAllPages},
    {kStandard, "DocumentPageRanges", Parameter::kDocumentPageRanges},
    {kStandard, "JobCopiesAllDocuments", Parameter::kJobCopiesAllDocuments},
    {kStandard, "PageCopies", Parameter::kPageCopies},
    {kStandard, "PageMediaSizeMediaSizeWidth", Parameter::kPageMediaSizeMediaSizeWidth},
    {kStandard, "PageMediaSizeMediaSizeHeight", Parameter::kPageMediaSizeMediaSizeHeight},
    {kStandard, "PageMediaSizePSHeight", Parameter::kPageMediaSizePSHeight},
    {kStandard, "PageMediaSizePSHeightOffset", Parameter::kPageMediaSizePSHeightOffset},
    {kStandard, "PageMediaSizePSOrientation", Parameter::kPageMediaSizePSOrientation},
    {kStandard, "PageMediaSizePSWidth", Parameter::kPageMediaSizePSWidth},
    {kStandard, "PageMediaSizePSWidthOffset", Parameter::kPageMediaSizePSWidthOffset},
    {kStandard, "PageScalingOffsetWidth", Parameter::kPageScalingOffsetWidth},
    {kStandard, "PageScalingOffsetHeight", Parameter::kPageScalingOffsetHeight},
    {kStandard, "PageScalingScale", Parameter::kPageScalingScale},
    {kStandard, "PageScalingScaleWidth", Parameter::kPageScalingScaleWidth},
    {kStandard, "PageScalingScaleHeight", Parameter::kPageScalingScaleHeight},
    {kStandard, "PageDeviceColorSpaceProfileURI", Parameter::kPageDeviceColorSpaceProfileURI},
    {kStandard, "PageBlendColorSpaceICCProfileURI", Parameter::kPageBlendColorSpaceICCProfileURI},
    {kStandard, "PageSourceColorProfileURI", Parameter::kPageSourceColorProfileURI},
    {kVendor, "PageMediaSizeXOffset", Parameter::kPageMediaSizeXOffset},
    {kVendor, "PageMediaSizeYOffset", Parameter::kPageMediaSizeYOffset},
    {kVendor, "PageScalingTargetMediaSizeWidth", Parameter::kPageScalingTargetMediaSizeWidth},
    {kVendor, "PageScalingTargetMediaSizeHeight", Parameter::kPageScalingTargetMediaSizeHeight},
    {kVendor, "PageScalingTargetMediaSizeXOffset", Parameter::kPageScalingTargetMediaSizeXOffset},
    {kVendor, "PageScalingTargetMediaSizeYOffset", Parameter::kPageScalingTargetMediaSizeYOffset},
    {kVendor, "PageScalingTargetMediaSizeId", Parameter::kPageScalingTargetMediaSizeId},
    {kVendor, "PageScalingTargetMediaSizeName", Parameter::kPageScalingTargetMediaSizeName},
    {kVendor, "MonoCopies", Parameter::kMonoCopies},
    {kVendor, "ColorCopies", Parameter::kColorCopies},
};

// Holds top-level properties and those nested in features or options alike. Being listed does not
// make a property acceptable at the top of a ticket: XPSTicketProcessProperty handles
// JobOptimalDestinationProfile there and aborts on any other known one, while an unknown one only
// gets a warning. Adding a row for a property that may stand at the top therefore needs a case
// there as well.
constexpr XPSTicketKeyword<Property> XPSTicketPropertyKeywords[] = {
    {kStandard, "BackCoating", Property::kBackCoating},
    {kStandard, "IdentityOption", Property::kIdentityOption},
    {kStandard, "DeviceBitsPerPixel", Property::kDeviceBitsPerPixel},
    {kStandard, "JobOptimalDestinationProfile", Property::kJobOptimalDestinationProfile},
    {kStandard, "DriverBitsPerPixel", Property::kDriverBitsPerPixel},
    {kStandard, "Profile", Property::kProfile},
    {kStandard, "FrontCoating", Property::kFrontCoating},
    {kStandard, "Path", Property::kPath},
    {kStandard, "Material", Property::kMaterial},
    {kStandard, "MediaSizeWidth", Property::kMediaSizeWidth},
    {kStandard, "MediaSizeHeight", Property::kMediaSizeHeight},
    {kStandard, "OffsetWidth", Property::kOffsetWidth},
    {kStandard, "OffsetHeight", Property::kOffsetHeight},
    {kStandard, "PagesPerSheet", Property::kPagesPerSheet},
    {kStandard, "PrePrinted", Property::kPrePrinted},
    {kStandard, "PrePunched", Property::kPrePunched},
    {kStandard, "PresentationTemplate", Property::kPresentationTemplate},
    {kStandard, "PSHeight", Property::kPSHeight},
    {kStandard, "PSHeightOffset", Property::kPSHeightOffset},
    {kStandard, "PSOrientation", Property::kPSOrientation},
    {kStandard, "PSWidth", Property::kPSWidth},
    {kStandard, "PSWidthOffset", Property::kPSWidthOffset},
    {kStandard, "QualitativeResolution", Property::kQualitativeResolution},
    {kStandard, "Recycled", Property::kRecycled},
    {kStandard, "ResolutionX", Property::kResolutionX},
    {kStandard, "ResolutionY", Property::kResolutionY},
    {kStandard, "Scale", Property::kScale},
    {kStandard, "ScaleWidth", Property::kScaleWidth},
    {kStandard, "ScaleHeight", Property::kScaleHeight},
    {kStandard, "Weight", Property::kWeight},
    {kVendor, "XOffset", Property::kXOffset},
    {kVendor, "YOffset", Property::kYOffset},
    {kVendor, "TargetMediaSizeWidth", Property::kTargetMediaSizeWidth},
    {kVendor, "TargetMediaSizeHeight", Property::kTargetMediaSizeHeight},
    {kVendor, "TargetMediaSizeXOffset", Property::kTargetMediaSizeXOffset},
    {kVendor, "TargetMediaSizeYOffset", Property::kTargetMediaSizeYOffset},
    {kVendor, "TargetMediaSizeId", Property::kTargetMediaSizeId},
    {kVendor, "TargetMediaSizeName", Property::kTargetMediaSizeName},
    {kVendor, "MonoCopies", Property::kMonoCopies},
    {kVendor, "ColorCopies", Property::kColorCopies},
};

// The types come from the XML Schema namespace and not from the print schema, so "string" is found
// only when its prefix is bound to that namespace. Types without a row, "boolean" for one, are
// looked up in vain and give ValueType().
constexpr XPSTicketKeyword<ValueType> XPSTicketValueTypeKeywords[] = {
    {XPSNamespace::kXmlSchema, "string", ValueType::kString},
    {XPSNamespace::kXmlSchema, "integer", ValueType::kInteger},
    {XPSNamespace::kXmlSchema, "decimal", ValueType::kDecimal},
    {XPSNamespace::kXmlSchema, "QName", ValueType::kQName},
};

// Values that are themselves qualified names. Several spellings also occur as options or
// properties: "PrePrinted" is Option::kPrePrinted, Property::kPrePrinted or Value::kPrePrinted,
// depending on the type the caller asks for. All rows are in the standard namespace, so a vendor's
// own value is not found.
constexpr XPSTicketKeyword<Value> XPSTicketQNameValueKeywords[] = {
    {kStandard, "Aluminum", Value::kAluminum},
    {kStandard, "Default", Value::kDefault},
    {kStandard, "Display", Value::kDisplay},
    {kStandard, "Draft", Value::kDraft},
    {kStandard, "DryFilm", Value::kDryFilm},
    {kStandard, "Glossy", Value::kGlossy},
    {kStandard, "High", Value::kHigh},
    {kStandard, "HighGloss", Value::kHighGloss},
    {kStandard, "Letterhead", Value::kLetterhead},
    {kStandard, "Matte", Value::kMatte},
    {kStandard, "None", Value::kNone},
    {kStandard, "Normal", Value::kNormal},
    {kStandard, "Other", Value::kOther},
    {kStandard, "Paper", Value::kPaper},
    {kStandard, "Polyester", Value::kPolyester},
    {kStandard, "PrePrinted", Value::kPrePrinted},
    {kStandard, "PrePunched", Value::kPrePunched},
    {kStandard, "Satin", Value::kSatin},
    {kStandard, "SemiGloss", Value::kSemiGloss},
    {kStandard, "Standard", Value::kStandard},
    {kStandard, "Transparency", Value::kTransparency},
    {kStandard, "WetFilm", Value::kWetFilm},
};

// Overloads that pick a table by the type of their argument; its value is ignored, which is why
// the lookup can pass a bare Id(). They must stay above the two templates: they sit in an unnamed
// namespace, where a lookup by argument type does not find them, so the templates see only those
// already declared. An id type without an overload does not compile, as one enum does not convert
// to another.
constexpr auto TableOf(Feature) { return std::span(XPSTicketFeatureKeywords); }
constexpr auto TableOf(Option) { return std::span(XPSTicketOptionKeywords); }
constexpr auto TableOf(Parameter) { return std::span(XPSTicketParameterKeywords); }
constexpr auto TableOf(Property) { return std::span(XPSTicketPropertyKeywords); }
constexpr auto TableOf(ValueType) { return std::span(XPSTicketValueTypeKeywords); }
constexpr auto TableOf(Value) { return std::span(XPSTicketQNameValueKeywords); }

}  // namespace

// Id appears in the return type alone, so a call has to name it, as in
// XPSTicketKeywordLookup<Feature>(name). That choice also decides which table is searched.
template <typename Id>
Id XPSTicketKeywordLookup(const XPSQName& name) {
  // A plain scan from the top, in which the first match wins. Two rows with the same namespace and
  // name would leave the second one out of reach.
  for (const XPSTicketKeyword<Id>& keyword : TableOf(Id())) {
    // Both parts have to match, and the name exactly, case included: "sRGB" is found and "SRGB" is
    // not. The namespace comes first because it is the cheaper test and spares the text comparison
    // for rows of another namespace.
    if (keyword.ns == name.ns && keyword.name.view() == name.local.view()) return keyword.id;
  }
  // A miss is no error here. It gives the enumerator with the value zero, so no keyword may have
  // an id of that value, or callers could not tell it from a name that was not found.
  return Id();
}

// The reverse of the lookup, but without the namespace: Option::kOff and Option::kVendorOff both
// give "Off", so the name alone does not lead back to the id. The pointer leads into a constant
// table, stays valid for the whole run and must not be freed.
template <typename Id>
const char* XPSTicketKeywordName(Id id) {
  for (const XPSTicketKeyword<Id>& keyword : TableOf(id)) {
    if (keyword.id == id) return keyword.name.c_str();
  }
  // An id without a row, such as the one a failed lookup returns, gives an empty string and not
  // null, so the result can go straight into a "%s".
  return "";
}

// The bodies of both templates are in this source file, so other files can link only to the
// instances made here. An id type needs a table, a TableOf overload and one line in each of these
// two groups; without its line, a call from elsewhere compiles and then fails to link. The
// compiler takes Id from the return type in this group.
template Feature XPSTicketKeywordLookup(const XPSQName&);
template Option XPSTicketKeywordLookup(const XPSQName&);
template Parameter XPSTicketKeywordLookup(const XPSQName&);
template Property XPSTicketKeywordLookup(const XPSQName&);
template ValueType XPSTicketKeywordLookup(const XPSQName&);
template Value XPSTicketKeywordLookup(const XPSQName&);
// In this group Id follows from the parameter, as it does in an ordinary call, so callers need not
// name it.
template const char* XPSTicketKeywordName(Feature);
template const char* XPSTicketKeywordName(Option);
template const char* XPSTicketKeywordName(Parameter);
template const char* XPSTicketKeywordName(Property);
template const char* XPSTicketKeywordName(ValueType);
template const char* XPSTicketKeywordName(Value);

}  // namespace inkcount
