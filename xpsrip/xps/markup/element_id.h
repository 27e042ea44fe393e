// Every element that the parser knows, spelled as in markup with "." written as "_".
#pragma once

#include <cstddef>
#include <cstdint>

namespace inkcount {

enum class XPSElementId : uint8_t {
  // Page content.
  kFixedPage,
  kFixedPage_Resources,
  kResourceDictionary,
  kCanvas,
  kCanvas_Resources,
  kCanvas_RenderTransform,
  kCanvas_Clip,
  kCanvas_OpacityMask,
  kPath,
  kPath_RenderTransform,
  kPath_Clip,
  kPath_OpacityMask,
  kPath_Fill,
  kPath_Stroke,
  kPath_Data,
  kGlyphs,
  kGlyphs_RenderTransform,
  kGlyphs_Clip,
  kGlyphs_OpacityMask,
  kGlyphs_Fill,
  kMatrixTransform,
  kPathGeometry,
  kPathGeometry_Transform,
  kPathFigure,
  kArcSegment,
  kPolyBezierSegment,
  kPolyQuadraticBezierSegment,
  kPolyLineSegment,
  kSolidColorBrush,
  kImageBrush,
  kImageBrush_Transform,
  kVisualBrush,
  kVisualBrush_Transform,
  kVisualBrush_Visual,
  kLinearGradientBrush,
  kLinearGradientBrush_Transform,
  kLinearGradientBrush_GradientStops,
  kRadialGradientBrush,
  kRadialGradientBrush_Transform,
  kRadialGradientBrush_GradientStops,
  kGradientStop,

  // Documents.
  kFixedDocumentSequence,
  kDocumentReference,
  kFixedDocument,
  kPageContent,
  kPageContent_LinkTargets,
  kLinkTarget,

  // Packaging.
  kRelationships,
  kRelationship,
  kTypes,
  kDefault,
  kOverride,
  kDiscardControl,
  kDiscard,
  kCoreProperties,

  // Document structure.
  kDocumentStructure,
  kDocumentStructure_Outline,
  kDocumentOutline,
  kOutlineEntry,
  kStory,
  kStoryFragmentReference,
  kStoryFragments,
  kStoryFragment,
  kStoryBreak,
  kSectionStructure,
  kParagraphStructure,
  kFigureStructure,
  kNamedElement,
  kListStructure,
  kListItemStructure,
  kTableStructure,
  kTableRowGroupStructure,
  kTableRowStructure,
  kTableCellStructure,

  // PrintTickets.
  kPrintTicket,
  kFeature,
  kOption,
  kProperty,
  kScoredProperty,
  kValue,
  kParameterRef,
  kParameterInit,

  // Markup compatibility.
  kAlternateContent,
  kChoice,
  kFallback,
  kProcessContent,  // Stands for every element that an mc:ProcessContent attribute names.
};

inline constexpr size_t kXPSElementCount = static_cast<size_t>(XPSElementId::kProcessContent) + 1;

}  // namespace inkcount
