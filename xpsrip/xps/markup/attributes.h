// The parsed attributes of each element, as plain records.
//
// A field tests false when its attribute was absent. Texts live until their element ends: a handler that wants one for
// longer copies it. Objects may be moved out, and property elements store theirs into their owner's record.
#pragma once

#include <cstdint>
#include <optional>

#include "xpsrip/xps/markup/element_id.h"
#include "xpsrip/xps/markup/resource.h"
#include "xpsrip/xps/markup/values.h"

namespace inkcount {

// The base of all records, and the record of an element without attributes.
struct XPSAttributes {};

// What several elements share.

struct XPSKeyedAttributes : XPSAttributes {
  XPSText key;
};

struct XPSDrawableAttributes : XPSKeyedAttributes {
  Ref<XPSResource> renderTransform;
  Ref<XPSResource> clip;
  std::optional<double> opacity;
  Ref<XPSResource> opacityMask;
  XPSText name;
  XPSText navigateUri;
  XPSText lang;
  XPSText automationName;      // Not on Glyphs.
  XPSText automationHelpText;  // Not on Glyphs.
};

struct XPSBrushAttributes : XPSKeyedAttributes {
  std::optional<double> opacity;
};

struct XPSTransformedBrushAttributes : XPSBrushAttributes {
  Ref<XPSResource> transform;
};

struct XPSTileBrushAttributes : XPSTransformedBrushAttributes {
  std::optional<XPSBox> viewbox;
  std::optional<XPSBox> viewport;
  std::optional<XPSST_TileMode> tileMode;
  std::optional<XPSST_ViewUnits> viewboxUnits;
  std::optional<XPSST_ViewUnits> viewportUnits;
};

struct XPSGradientBrushAttributes : XPSTransformedBrushAttributes {
  std::optional<XPSST_ClrIntMode> colorInterpolationMode;
  std::optional<XPSST_SpreadMethod> spreadMethod;
  std::optional<XPSST_MappingMode> mappingMode;
};

struct XPSSegmentAttributes : XPSAttributes {
  std::optional<bool> isStroked;
};

// DocumentReference and ResourceDictionary.
struct XPSSourceAttributes : XPSAttributes {
  XPSText source;
};

// Page content.

struct XPSFixedPageAttributes : XPSAttributes {
  std::optional<double> width;
  std::optional<double> height;
  std::optional<XPSBox> contentBox;
  std::optional<XPSBox> bleedBox;
  XPSText lang;
  XPSText name;
  XPSText opaque;
};

struct XPSCanvasAttributes : XPSDrawableAttributes {
  std::optional<XPSST_EdgeMode> edgeMode;
};

struct XPSPathAttributes : XPSDrawableAttributes {
  Ref<XPSResource> data;
  Ref<XPSResource> fill;
  Ref<XPSResource> stroke;
  XPSText strokeDashArray;
  std::optional<XPSST_DashCap> strokeDashCap;
  std::optional<double> strokeDashOffset;
  std::optional<XPSST_LineCap> strokeEndLineCap;
  std::optional<XPSST_LineCap> strokeStartLineCap;
  std::optional<XPSST_LineJoin> strokeLineJoin;
  std::optional<double> strokeMiterLimit;
  std::optional<double> strokeThickness;
  std::optional<bool> snapsToDevicePixels;
};

struct XPSGlyphsAttributes : XPSDrawableAttributes {
  std::optional<int32_t> bidiLevel;
  XPSText caretStops;
  XPSText deviceFontName;
  Ref<XPSResource> fill;
  std::optional<double> fontRenderingEmSize;
  XPSText fontUri;
  std::optional<double> originX;
  std::optional<double> originY;
  std::optional<bool> isSideways;
  XPSText indices;
  XPSText unicodeString;
  std::optional<XPSST_StyleSimulations> styleSimulations;
};

struct XPSMatrixTransformAttributes : XPSKeyedAttributes {
  std::optional<XPSMatrixValue> matrix;
};

struct XPSPathGeometryAttributes : XPSKeyedAttributes {
  XPSText figures;
  std::optional<XPSST_FillRule> fillRule;
  Ref<XPSResource> transform;
};

struct XPSPathFigureAttributes : XPSAttributes {
  std::optional<bool> isClosed;
  XPSText startPoint;
  std::optional<bool> isFilled;
};

struct XPSArcSegmentAttributes : XPSSegmentAttributes {
  XPSText point;
  XPSText size;
  std::optional<double> rotationAngle;
  std::optional<bool> isLargeArc;
  std::optional<XPSST_SweepDirection> sweepDirection;
};

struct XPSPolySegmentAttributes : XPSSegmentAttributes {
  XPSText points;
};

struct XPSSolidColorBrushAttributes : XPSBrushAttributes {
  XPSText color;
};

struct XPSImageBrushAttributes : XPSTileBrushAttributes {
  std::optional<XPSImageSource> imageSource;
};

struct XPSVisualBrushAttributes : XPSTileBrushAttributes {
  Ref<XPSResource> visual;
};

struct XPSLinearGradientBrushAttributes : XPSGradientBrushAttributes {
  XPSText startPoint;
  XPSText endPoint;
};

struct XPSRadialGradientBrushAttributes : XPSGradientBrushAttributes {
  XPSText center;
  XPSText gradientOrigin;
  std::optional<double> radiusX;
  std::optional<double> radiusY;
};

struct XPSGradientStopAttributes : XPSAttributes {
  XPSText color;
  std::optional<double> offset;
};

// Documents and packaging.

struct XPSPageContentAttributes : XPSSourceAttributes {
  std::optional<double> width;
  std::optional<double> height;
};

struct XPSLinkTargetAttributes : XPSAttributes {
  XPSText name;
};

struct XPSRelationshipAttributes : XPSAttributes {
  std::optional<XPSRelST_TargetMode> targetMode;
  XPSText target;
  XPSText type;
  XPSText id;
};

struct XPSContentTypeAttributes : XPSAttributes {
  XPSText extension;  // Default only.
  XPSText partName;   // Override only.
  XPSText contentType;
};

struct XPSDiscardAttributes : XPSAttributes {
  XPSText sentinelPage;
  XPSText target;
};

// Document structure.

struct XPSOutlineAttributes : XPSAttributes {
  std::optional<int32_t> outlineLevel;
  XPSText outlineTarget;
  XPSText description;
  XPSText lang;
};

struct XPSStoryAttributes : XPSAttributes {
  XPSText storyName;
  XPSText fragmentName;
  std::optional<XPSDSST_FragmentType> fragmentType;
  std::optional<int32_t> page;
};

struct XPSStoryContentAttributes : XPSAttributes {
  XPSText nameReference;
  XPSText marker;
  std::optional<int32_t> rowSpan;
  std::optional<int32_t> columnSpan;
};

// PrintTickets and markup compatibility.

struct XPSPrintTicketAttributes : XPSAttributes {
  XPSText version;
};

struct XPSTicketNodeAttributes : XPSAttributes {
  XPSQName name;  // Of a Value: its xsi:type.
  // These two concern only those who validate or merge tickets.
  XPSText constrained;
  XPSText propagate;
};

struct XPSChoiceAttributes : XPSAttributes {
  std::optional<bool> requirementsMet;  // Whether every namespace that Requires lists is understood.
};

// The record that belongs to an element of page content: a fixed page and what it holds.
template <XPSElementId Id>
auto XPSMakePageAttributes() {
  using enum XPSElementId;
  // clang-format off
  if constexpr (Id == kFixedPage) return XPSFixedPageAttributes();
  else if constexpr (Id == kResourceDictionary) return XPSSourceAttributes();
  else if constexpr (Id == kCanvas) return XPSCanvasAttributes();
  else if constexpr (Id == kPath) return XPSPathAttributes();
  else if constexpr (Id == kGlyphs) return XPSGlyphsAttributes();
  else if constexpr (Id == kMatrixTransform) return XPSMatrixTransformAttributes();
  else if constexpr (Id == kPathGeometry) return XPSPathGeometryAttributes();
  else if constexpr (Id == kPathFigure) return XPSPathFigureAttributes();
  else if constexpr (Id == kArcSegment) return XPSArcSegmentAttributes();
  else if constexpr (Id >= kPolyBezierSegment && Id <= kPolyLineSegment) return XPSPolySegmentAttributes();
  else if constexpr (Id == kSolidColorBrush) return XPSSolidColorBrushAttributes();
  else if constexpr (Id == kImageBrush) return XPSImageBrushAttributes();
  else if constexpr (Id == kVisualBrush) return XPSVisualBrushAttributes();
  else if constexpr (Id == kLinearGradientBrush) return XPSLinearGradientBrushAttributes();
  else if constexpr (Id == kRadialGradientBrush) return XPSRadialGradientBrushAttributes();
  else if constexpr (Id == kGradientStop) return XPSGradientStopAttributes();
  else return XPSAttributes();
  // clang-format on
}

// The same for the elements of documents, packaging, document structure, PrintTickets and markup compatibility.
template <XPSElementId Id>
auto XPSMakeDocumentAttributes() {
  using enum XPSElementId;
  // clang-format off
  if constexpr (Id == kDocumentReference) return XPSSourceAttributes();
  else if constexpr (Id == kPageContent) return XPSPageContentAttributes();
  else if constexpr (Id == kLinkTarget) return XPSLinkTargetAttributes();
  else if constexpr (Id == kRelationship) return XPSRelationshipAttributes();
  else if constexpr (Id == kDefault || Id == kOverride) return XPSContentTypeAttributes();
  else if constexpr (Id == kDiscard) return XPSDiscardAttributes();
  else if constexpr (Id == kDocumentOutline || Id == kOutlineEntry) return XPSOutlineAttributes();
  else if constexpr (Id == kStory || Id == kStoryFragment || Id == kStoryFragmentReference) return XPSStoryAttributes();
  else if constexpr (Id >= kNamedElement && Id <= kTableCellStructure) return XPSStoryContentAttributes();
  else if constexpr (Id == kPrintTicket) return XPSPrintTicketAttributes();
  else if constexpr (Id >= kFeature && Id <= kParameterInit) return XPSTicketNodeAttributes();
  else if constexpr (Id == kChoice) return XPSChoiceAttributes();
  else return XPSAttributes();
  // clang-format on
}

// The record that belongs to an element. Page content comes first among the elements.
template <XPSElementId Id>
auto XPSMakeAttributes() {
  if constexpr (Id <= XPSElementId::kGradientStop) {
    return XPSMakePageAttributes<Id>();
  } else {
    return XPSMakeDocumentAttributes<Id>();
  }
}

template <XPSElementId Id>
using XPSAttributesOf = decltype(XPSMakeAttributes<Id>());

}  // namespace inkcount
