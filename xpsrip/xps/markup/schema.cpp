// The markup schemas as constant tables: attributes first, then content models, then the elements that join the two.
#include "xpsrip/xps/markup/schema.h"

#include <array>
#include <optional>
#include <type_traits>
#include <utility>

#include "xpsrip/xps/markup/compatibility.h"
#include "xpsrip/xps/markup/parser.h"
#include "xpsrip/xps/markup/value_parsers.h"

namespace inkcount {
namespace {

using enum XPSElementId;
using NS = XPSNamespace;

// ---- The notation. It lets the compiler check that parser, field, record and element fit together.

template <typename Record, typename Value>
Record* OwnerOf(Value Record::*);

template <typename Value>
Value& Slot(Value& field) {
  return field;
}

template <typename Value>
Value& Slot(std::optional<Value>& field) {
  return field.emplace();
}

// `Parse` is a value parser or a member of XPSPageAttributeParsers.
template <auto Field, auto Parse>
struct Attribute {
  using Record = std::remove_pointer_t<decltype(OwnerOf(Field))>;

  static XPSErrorCode ParseField(XPSParser& parser, XPSText text, XPSAttributes& record) {
    auto& field = static_cast<Record&>(record).*Field;
    if constexpr (std::is_member_pointer_v<decltype(Parse)>) {
      const auto parse = parser.bindings().parsers.*Parse;
      return parse ? parse(parser, text, Slot(field)) : XPSErrorCode::kOk;
    } else {
      return Parse(parser, text, Slot(field));
    }
  }

  XPSText name;
  NS ns = NS::kNone;
};

template <typename Record, size_t N>
struct AttributeTable {
  std::array<XPSAttributeDesc, N> rows;
  XPSAttributeSlots slots;
};

constexpr XPSAttributeSlots SlotsOf(std::span<const XPSAttributeDesc> rows) {
  XPSAttributeSlots slots = {};
  for (size_t row = 0; row < rows.size(); ++row) {
    size_t slot = XPSAttributeSlotOf(rows[row].name.view());
    while (slots[slot] != 0) slot = (slot + 1) % kXPSAttributeSlots;
    slots[slot] = static_cast<uint8_t>(row + 1);
  }
  return slots;
}

template <typename Record, typename... Rows>
constexpr AttributeTable<Record, sizeof...(Rows)> Table(Rows... rows) {
  static_assert((std::is_base_of_v<typename Rows::Record, Record> && ...));
  static_assert(sizeof...(Rows) <= 8 * sizeof(XPSAttributeMask) && sizeof...(Rows) <= kXPSAttributeSlots / 2);
  AttributeTable<Record, sizeof...(Rows)> table = {{XPSAttributeDesc{rows.ns, rows.name, Rows::ParseField}...}, {}};
  table.slots = SlotsOf(table.rows);
  return table;
}

template <XPSElementId Id, typename Record, size_t N>
constexpr XPSElementDesc Element(NS ns, XPSText name, const AttributeTable<Record, N>& attributes,
                                 std::span<const XPSContentState> content) {
  static_assert(std::is_base_of_v<Record, XPSAttributesOf<Id>>);
  return {Id, ns, name, {attributes.rows, content, &attributes.slots}};
}

// A transition: `Child` leads to state `Next`.
template <XPSElementId Child, uint8_t Next>
constexpr XPSContentTransition kTo{Child, Next};

// A state in which the element may end, and one in which it may not.
template <XPSContentTransition... Transitions>
constexpr std::array<XPSContentTransition, sizeof...(Transitions)> kTransitions{Transitions...};
template <XPSContentTransition... Transitions>
constexpr XPSContentState kMayEnd{true, kTransitions<Transitions...>};
template <XPSContentTransition... Transitions>
constexpr XPSContentState kNeeds{false, kTransitions<Transitions...>};

// ---- Attributes.

using Page = XPSPageAttributeParsers;
using Drawable = XPSDrawableAttributes;
using Path = XPSPathAttributes;
using Glyphs = XPSGlyphsAttributes;
using Tile = XPSTileBrushAttributes;
using Gradient = XPSGradientBrushAttributes;
using Linear = XPSLinearGradientBrushAttributes;
using Radial = XPSRadialGradientBrushAttributes;
using Arc = XPSArcSegmentAttributes;

template <auto Field>
using String = Attribute<Field, XPSST_StringParse>;
template <auto Field>
using Uri = Attribute<Field, XPSParseURI>;
template <auto Field>
using Identifier = Attribute<Field, XPSST_IdParse>;
template <auto Field>
using Bool = Attribute<Field, XPSST_BoolParse>;
template <auto Field>
using Double = Attribute<Field, XPSST_DoubleParse>;
template <auto Field>
using NonNegDouble = Attribute<Field, XPSST_NonNegDoubleParse>;
template <auto Field>
using MinOneDouble = Attribute<Field, XPSST_MinOneDoubleParse>;
template <auto Field>
using PositiveInt = Attribute<Field, XPSST_PositiveIntParse>;
template <auto Field, typename Values>
using Enum = Attribute<Field, XPSST_EnumParse<Values>>;
template <auto Field>
constexpr Attribute<Field, XPSST_LangParse> kLang{"lang", NS::kXml};

constexpr Attribute<&XPSKeyedAttributes::key, &Page::key> kKey{"Key", NS::kResourceKey};
constexpr Attribute<&Drawable::renderTransform, &Page::rscRefMatrix> kRenderTransform{"RenderTransform"};
constexpr Attribute<&Drawable::clip, &Page::rscRefAbbrGeom> kClip{"Clip"};
constexpr Attribute<&Drawable::opacity, XPSST_UnitDoubleParse> kOpacity{"Opacity"};
constexpr Attribute<&Drawable::opacityMask, &Page::rscRef> kOpacityMask{"OpacityMask"};
constexpr Identifier<&Drawable::name> kName{"Name"};
constexpr Uri<&Drawable::navigateUri> kNavigateUri{"FixedPage.NavigateUri"};
constexpr String<&Drawable::automationName> kAutomationName{"AutomationProperties.Name"};
constexpr String<&Drawable::automationHelpText> kAutomationHelpText{"AutomationProperties.HelpText"};
constexpr Attribute<&XPSBrushAttributes::opacity, XPSST_UnitDoubleParse> kBrushOpacity{"Opacity"};
constexpr Attribute<&XPSTransformedBrushAttributes::transform, &Page::rscRefMatrix> kBrushTransform{"Transform"};
constexpr Bool<&XPSSegmentAttributes::isStroked> kIsStroked{"IsStroked"};
constexpr Uri<&XPSSourceAttributes::source> kSource{"Source"};
constexpr String<&XPSContentTypeAttributes::contentType> kContentType{"ContentType"};
constexpr String<&XPSStoryAttributes::storyName> kStoryName{"StoryName"};
constexpr String<&XPSStoryAttributes::fragmentName> kFragmentName{"FragmentName"};

// clang-format off
template <typename Record, typename Row>
constexpr auto TileBrushTable(Row content) {
  return Table<Record>(
      kBrushOpacity, kKey, kBrushTransform,
      Attribute<&Tile::viewbox, &Page::viewBox>{"Viewbox"},
      Attribute<&Tile::viewport, &Page::viewBox>{"Viewport"},
      Enum<&Tile::tileMode, XPSST_TileMode>{"TileMode"},
      Enum<&Tile::viewboxUnits, XPSST_ViewUnits>{"ViewboxUnits"},
      Enum<&Tile::viewportUnits, XPSST_ViewUnits>{"ViewportUnits"},
      content);
}

template <typename Record, typename... Rows>
constexpr auto GradientBrushTable(Rows... geometry) {
  return Table<Record>(
      kBrushOpacity, kKey,
      Enum<&Gradient::colorInterpolationMode, XPSST_ClrIntMode>{"ColorInterpolationMode"},
      Enum<&Gradient::spreadMethod, XPSST_SpreadMethod>{"SpreadMethod"},
      Enum<&Gradient::mappingMode, XPSST_MappingMode>{"MappingMode"},
      kBrushTransform, geometry...);
}

constexpr auto kNoAttributes = Table<XPSAttributes>();
constexpr auto kSourceAttributes = Table<XPSSourceAttributes>(kSource);
constexpr auto kFixedPageAttributes = Table<XPSFixedPageAttributes>(
    MinOneDouble<&XPSFixedPageAttributes::width>{"Width"},
    MinOneDouble<&XPSFixedPageAttributes::height>{"Height"},
    Attribute<&XPSFixedPageAttributes::contentBox, XPSParseBoxAttribute>{"ContentBox"},
    Attribute<&XPSFixedPageAttributes::bleedBox, XPSParseBoxAttribute>{"BleedBox"},
    kLang<&XPSFixedPageAttributes::lang>,
    Identifier<&XPSFixedPageAttributes::name>{"Name"},
    String<&XPSFixedPageAttributes::opaque>{"Opaque", NS::kIgnorableExtension});
constexpr auto kCanvasAttributes = Table<XPSCanvasAttributes>(
    kRenderTransform, kClip, kOpacity, kOpacityMask, kName,
    Enum<&XPSCanvasAttributes::edgeMode, XPSST_EdgeMode>{"RenderOptions.EdgeMode"},
    kNavigateUri, kLang<&Drawable::lang>, kKey, kAutomationName, kAutomationHelpText);
constexpr auto kPathAttributes = Table<Path>(
    Attribute<&Path::data, &Page::rscRefAbbrGeom>{"Data"},
    Attribute<&Path::fill, &Page::rscRefBrush>{"Fill"},
    kRenderTransform, kClip, kOpacity, kOpacityMask,
    Attribute<&Path::stroke, &Page::rscRefBrush>{"Stroke"},
    String<&Path::strokeDashArray>{"StrokeDashArray"},
    Enum<&Path::strokeDashCap, XPSST_DashCap>{"StrokeDashCap"},
    Double<&Path::strokeDashOffset>{"StrokeDashOffset"},
    Enum<&Path::strokeEndLineCap, XPSST_LineCap>{"StrokeEndLineCap"},
    Enum<&Path::strokeStartLineCap, XPSST_LineCap>{"StrokeStartLineCap"},
    Enum<&Path::strokeLineJoin, XPSST_LineJoin>{"StrokeLineJoin"},
    MinOneDouble<&Path::strokeMiterLimit>{"StrokeMiterLimit"},
    NonNegDouble<&Path::strokeThickness>{"StrokeThickness"},
    kName, kNavigateUri, kLang<&Drawable::lang>, kKey, kAutomationName, kAutomationHelpText,
    Bool<&Path::snapsToDevicePixels>{"SnapsToDevicePixels"});
constexpr auto kGlyphsAttributes = Table<Glyphs>(
    Attribute<&Glyphs::bidiLevel, XPSST_BidiLevelParse>{"BidiLevel"},
    String<&Glyphs::caretStops>{"CaretStops"},
    String<&Glyphs::deviceFontName>{"DeviceFontName"},
    Attribute<&Glyphs::fill, &Page::rscRefBrush>{"Fill"},
    NonNegDouble<&Glyphs::fontRenderingEmSize>{"FontRenderingEmSize"},
    Uri<&Glyphs::fontUri>{"FontUri"},
    Double<&Glyphs::originX>{"OriginX"},
    Double<&Glyphs::originY>{"OriginY"},
    Bool<&Glyphs::isSideways>{"IsSideways"},
    String<&Glyphs::indices>{"Indices"},
    String<&Glyphs::unicodeString>{"UnicodeString"},
    Enum<&Glyphs::styleSimulations, XPSST_StyleSimulations>{"StyleSimulations"},
    kRenderTransform, kClip, kOpacity, kOpacityMask, kName, kNavigateUri, kLang<&Drawable::lang>, kKey);
constexpr auto kMatrixTransformAttributes = Table<XPSMatrixTransformAttributes>(
    Attribute<&XPSMatrixTransformAttributes::matrix, &Page::matrix>{"Matrix"},
    kKey);
constexpr auto kPathGeometryAttributes = Table<XPSPathGeometryAttributes>(
    String<&XPSPathGeometryAttributes::figures>{"Figures"},
    Enum<&XPSPathGeometryAttributes::fillRule, XPSST_FillRule>{"FillRule"},
    Attribute<&XPSPathGeometryAttributes::transform, &Page::rscRefMatrix>{"Transform"},
    kKey);
constexpr auto kPathFigureAttributes = Table<XPSPathFigureAttributes>(
    Bool<&XPSPathFigureAttributes::isClosed>{"IsClosed"},
    String<&XPSPathFigureAttributes::startPoint>{"StartPoint"},
    Bool<&XPSPathFigureAttributes::isFilled>{"IsFilled"});
constexpr auto kArcSegmentAttributes = Table<Arc>(
    String<&Arc::point>{"Point"},
    String<&Arc::size>{"Size"},
    Double<&Arc::rotationAngle>{"RotationAngle"},
    Bool<&Arc::isLargeArc>{"IsLargeArc"},
    Enum<&Arc::sweepDirection, XPSST_SweepDirection>{"SweepDirection"},
    kIsStroked);
constexpr auto kPolySegmentAttributes = Table<XPSPolySegmentAttributes>(
    String<&XPSPolySegmentAttributes::points>{"Points"},
    kIsStroked);
constexpr auto kSolidColorBrushAttributes = Table<XPSSolidColorBrushAttributes>(
    kBrushOpacity, kKey,
    String<&XPSSolidColorBrushAttributes::color>{"Color"});
constexpr auto kImageBrushAttributes = TileBrushTable<XPSImageBrushAttributes>(
    Attribute<&XPSImageBrushAttributes::imageSource, &Page::imageSource>{"ImageSource"});
constexpr auto kVisualBrushAttributes = TileBrushTable<XPSVisualBrushAttributes>(
    Attribute<&XPSVisualBrushAttributes::visual, &Page::rscRef>{"Visual"});
constexpr auto kLinearGradientAttributes = GradientBrushTable<Linear>(
    String<&Linear::startPoint>{"StartPoint"},
    String<&Linear::endPoint>{"EndPoint"});
constexpr auto kRadialGradientAttributes = GradientBrushTable<Radial>(
    String<&Radial::center>{"Center"},
    String<&Radial::gradientOrigin>{"GradientOrigin"},
    NonNegDouble<&Radial::radiusX>{"RadiusX"},
    NonNegDouble<&Radial::radiusY>{"RadiusY"});
constexpr auto kGradientStopAttributes = Table<XPSGradientStopAttributes>(
    String<&XPSGradientStopAttributes::color>{"Color"},
    Double<&XPSGradientStopAttributes::offset>{"Offset"});

constexpr auto kPageContentAttributes = Table<XPSPageContentAttributes>(
    kSource,
    MinOneDouble<&XPSPageContentAttributes::width>{"Width"},
    MinOneDouble<&XPSPageContentAttributes::height>{"Height"});
constexpr auto kLinkTargetAttributes = Table<XPSLinkTargetAttributes>(
    Identifier<&XPSLinkTargetAttributes::name>{"Name"});

constexpr auto kRelationshipAttributes = Table<XPSRelationshipAttributes>(
    Enum<&XPSRelationshipAttributes::targetMode, XPSRelST_TargetMode>{"TargetMode"},
    Uri<&XPSRelationshipAttributes::target>{"Target"},
    Uri<&XPSRelationshipAttributes::type>{"Type"},
    Identifier<&XPSRelationshipAttributes::id>{"Id"});
constexpr auto kDefaultAttributes = Table<XPSContentTypeAttributes>(
    String<&XPSContentTypeAttributes::extension>{"Extension"},
    kContentType);
constexpr auto kOverrideAttributes = Table<XPSContentTypeAttributes>(
    kContentType,
    Uri<&XPSContentTypeAttributes::partName>{"PartName"});
constexpr auto kDiscardAttributes = Table<XPSDiscardAttributes>(
    Uri<&XPSDiscardAttributes::sentinelPage>{"SentinelPage"},
    Uri<&XPSDiscardAttributes::target>{"Target"});

constexpr auto kOutlineAttributes = Table<XPSOutlineAttributes>(kLang<&XPSOutlineAttributes::lang>);
constexpr auto kOutlineEntryAttributes = Table<XPSOutlineAttributes>(
    PositiveInt<&XPSOutlineAttributes::outlineLevel>{"OutlineLevel"},
    Uri<&XPSOutlineAttributes::outlineTarget>{"OutlineTarget"},
    String<&XPSOutlineAttributes::description>{"Description"},
    kLang<&XPSOutlineAttributes::lang>);
constexpr auto kStoryAttributes = Table<XPSStoryAttributes>(kStoryName);
constexpr auto kFragmentReferenceAttributes = Table<XPSStoryAttributes>(
    kFragmentName,
    PositiveInt<&XPSStoryAttributes::page>{"Page"});
constexpr auto kStoryFragmentAttributes = Table<XPSStoryAttributes>(
    kStoryName, kFragmentName,
    Enum<&XPSStoryAttributes::fragmentType, XPSDSST_FragmentType>{"FragmentType"});
constexpr auto kNamedElementAttributes = Table<XPSStoryContentAttributes>(
    String<&XPSStoryContentAttributes::nameReference>{"NameReference"});
constexpr auto kListItemAttributes = Table<XPSStoryContentAttributes>(
    Identifier<&XPSStoryContentAttributes::marker>{"Marker"});
constexpr auto kTableCellAttributes = Table<XPSStoryContentAttributes>(
    PositiveInt<&XPSStoryContentAttributes::rowSpan>{"RowSpan"},
    PositiveInt<&XPSStoryContentAttributes::columnSpan>{"ColumnSpan"});

constexpr auto kPrintTicketAttributes = Table<XPSPrintTicketAttributes>(
    String<&XPSPrintTicketAttributes::version>{"version"});
constexpr auto kTicketName = Table<XPSTicketNodeAttributes>(
    Attribute<&XPSTicketNodeAttributes::name, XPSST_QNameParse>{"name"},
    String<&XPSTicketNodeAttributes::constrained>{"constrained"},
    String<&XPSTicketNodeAttributes::propagate>{"propagate"});
constexpr auto kTicketValueType = Table<XPSTicketNodeAttributes>(
    Attribute<&XPSTicketNodeAttributes::name, XPSST_QNameParse>{"type", NS::kXmlSchemaInstance});
constexpr auto kChoiceAttributes = Table<XPSChoiceAttributes>(
    Attribute<&XPSChoiceAttributes::requirementsMet, XPSST_RequiresParse>{"Requires"});

// ---- Content models. A model is a list of states, numbered from 0; those of common shapes come first.

constexpr XPSContentState kEmpty[] = {kMayEnd<>};
template <XPSElementId... Children>
constexpr XPSContentState kOneOf[] = {kNeeds<kTo<Children, 1>...>, kMayEnd<>};
template <XPSElementId Child>
constexpr XPSContentState kOptional[] = {kMayEnd<kTo<Child, 1>>, kMayEnd<>};
template <XPSElementId... Children>
constexpr XPSContentState kAnyNumberOf[] = {kMayEnd<kTo<Children, 0>...>};
template <XPSElementId... Children>
constexpr XPSContentState kSomeOf[] = {kNeeds<kTo<Children, 1>...>, kMayEnd<kTo<Children, 1>...>};

// State `Self`, in which drawables may come and leave it unchanged.
template <uint8_t Self, XPSContentTransition... Others>
constexpr XPSContentState kDrawablesOr = kMayEnd<kTo<kCanvas, Self>, kTo<kPath, Self>, kTo<kGlyphs, Self>, Others...>;

constexpr auto& kOneTransform = kOneOf<kMatrixTransform>;
constexpr auto& kOneGeometry = kOneOf<kPathGeometry>;
constexpr auto& kOneBrush = kOneOf<kLinearGradientBrush, kRadialGradientBrush, kImageBrush, kVisualBrush, kSolidColorBrush>;
constexpr auto& kResources = kAnyNumberOf<kCanvas, kLinearGradientBrush, kRadialGradientBrush, kPath, kPathGeometry, kGlyphs,
                                          kMatrixTransform, kImageBrush, kVisualBrush, kSolidColorBrush>;
constexpr auto& kSegments = kSomeOf<kArcSegment, kPolyBezierSegment, kPolyQuadraticBezierSegment, kPolyLineSegment>;
constexpr auto& kAnyBlocks = kAnyNumberOf<kParagraphStructure, kFigureStructure, kListStructure, kTableStructure>;
constexpr auto& kSomeBlocks = kSomeOf<kParagraphStructure, kFigureStructure, kListStructure, kTableStructure>;

constexpr XPSContentState kFixedPageContent[] = {
    kDrawablesOr<0, kTo<kFixedPage_Resources, 1>>,
    kDrawablesOr<1>};
constexpr XPSContentState kCanvasContent[] = {
    kDrawablesOr<0, kTo<kCanvas_Resources, 1>, kTo<kCanvas_RenderTransform, 2>, kTo<kCanvas_Clip, 3>, kTo<kCanvas_OpacityMask, 4>>,
    kDrawablesOr<1, kTo<kCanvas_RenderTransform, 2>, kTo<kCanvas_Clip, 3>, kTo<kCanvas_OpacityMask, 4>>,
    kDrawablesOr<2, kTo<kCanvas_Clip, 3>, kTo<kCanvas_OpacityMask, 4>>,
    kDrawablesOr<3, kTo<kCanvas_OpacityMask, 4>>,
    kDrawablesOr<4>};
constexpr XPSContentState kPathContent[] = {
    kMayEnd<kTo<kPath_RenderTransform, 1>, kTo<kPath_Clip, 2>, kTo<kPath_OpacityMask, 3>, kTo<kPath_Fill, 4>,
            kTo<kPath_Stroke, 5>, kTo<kPath_Data, 6>>,
    kMayEnd<kTo<kPath_Clip, 2>, kTo<kPath_OpacityMask, 3>, kTo<kPath_Fill, 4>, kTo<kPath_Stroke, 5>, kTo<kPath_Data, 6>>,
    kMayEnd<kTo<kPath_OpacityMask, 3>, kTo<kPath_Fill, 4>, kTo<kPath_Stroke, 5>, kTo<kPath_Data, 6>>,
    kMayEnd<kTo<kPath_Fill, 4>, kTo<kPath_Stroke, 5>, kTo<kPath_Data, 6>>,
    kMayEnd<kTo<kPath_Stroke, 5>, kTo<kPath_Data, 6>>,
    kMayEnd<kTo<kPath_Data, 6>>,
    kMayEnd<>};
constexpr XPSContentState kGlyphsContent[] = {
    kMayEnd<kTo<kGlyphs_RenderTransform, 1>, kTo<kGlyphs_Clip, 2>, kTo<kGlyphs_OpacityMask, 3>, kTo<kGlyphs_Fill, 4>>,
    kMayEnd<kTo<kGlyphs_Clip, 2>, kTo<kGlyphs_OpacityMask, 3>, kTo<kGlyphs_Fill, 4>>,
    kMayEnd<kTo<kGlyphs_OpacityMask, 3>, kTo<kGlyphs_Fill, 4>>,
    kMayEnd<kTo<kGlyphs_Fill, 4>>,
    kMayEnd<>};
constexpr XPSContentState kPathGeometryContent[] = {
    kMayEnd<kTo<kPathGeometry_Transform, 1>, kTo<kPathFigure, 0>>,
    kMayEnd<kTo<kPathFigure, 1>>};
constexpr XPSContentState kVisualBrushContent[] = {
    kMayEnd<kTo<kVisualBrush_Transform, 1>, kTo<kVisualBrush_Visual, 2>>,
    kMayEnd<kTo<kVisualBrush_Visual, 2>>,
    kMayEnd<>};
template <XPSElementId Transform, XPSElementId Stops>
constexpr XPSContentState kGradientContent[] = {
    kNeeds<kTo<Stops, 2>, kTo<Transform, 1>>,
    kNeeds<kTo<Stops, 2>>,
    kMayEnd<>};
constexpr auto& kLinearContent = kGradientContent<kLinearGradientBrush_Transform, kLinearGradientBrush_GradientStops>;
constexpr auto& kRadialContent = kGradientContent<kRadialGradientBrush_Transform, kRadialGradientBrush_GradientStops>;
constexpr XPSContentState kTwoOrMoreStops[] = {
    kNeeds<kTo<kGradientStop, 1>>,
    kNeeds<kTo<kGradientStop, 2>>,
    kMayEnd<kTo<kGradientStop, 2>>};

constexpr XPSContentState kDocumentStructureContent[] = {
    kMayEnd<kTo<kStory, 0>, kTo<kDocumentStructure_Outline, 1>>,
    kMayEnd<kTo<kStory, 1>>};
// Whether the element may end in a state.
enum class MayEnd : uint8_t { kNo, kYes };
template <MayEnd kEnd, XPSContentTransition... Others>
constexpr XPSContentState kStoryBlocksOr{kEnd == MayEnd::kYes, kTransitions<
    kTo<kSectionStructure, 1>, kTo<kParagraphStructure, 1>, kTo<kFigureStructure, 1>, kTo<kListStructure, 1>,
    kTo<kTableStructure, 1>, Others...>};
constexpr XPSContentState kStoryFragmentContent[] = {
    kStoryBlocksOr<MayEnd::kNo, kTo<kStoryBreak, 2>>,
    kStoryBlocksOr<MayEnd::kYes, kTo<kStoryBreak, 3>>,
    kStoryBlocksOr<MayEnd::kNo>,
    kMayEnd<>};

constexpr XPSContentState kScoredPropertyContent[] = {
    kMayEnd<kTo<kParameterRef, 1>, kTo<kValue, 1>, kTo<kProperty, 0>, kTo<kScoredProperty, 0>>,
    kMayEnd<kTo<kProperty, 1>, kTo<kScoredProperty, 1>>};
constexpr XPSContentState kAlternatives[] = {
    kMayEnd<kTo<kChoice, 0>, kTo<kFallback, 1>>,
    kMayEnd<>};

// ---- Elements.

constexpr NS kXps = NS::kXps;
constexpr NS kDs = NS::kDocumentStructure;
constexpr NS kPsf = NS::kPrintSchemaFramework;
constexpr NS kMc = NS::kCompatibility;

constexpr std::array<XPSElementDesc, kXPSElementCount> kElements = {
    Element<kFixedPage>(kXps, "FixedPage", kFixedPageAttributes, kFixedPageContent),
    Element<kFixedPage_Resources>(kXps, "FixedPage.Resources", kNoAttributes, kOptional<kResourceDictionary>),
    Element<kResourceDictionary>(kXps, "ResourceDictionary", kSourceAttributes, kResources),
    Element<kCanvas>(kXps, "Canvas", kCanvasAttributes, kCanvasContent),
    Element<kCanvas_Resources>(kXps, "Canvas.Resources", kNoAttributes, kOptional<kResourceDictionary>),
    Element<kCanvas_RenderTransform>(kXps, "Canvas.RenderTransform", kNoAttributes, kOneTransform),
    Element<kCanvas_Clip>(kXps, "Canvas.Clip", kNoAttributes, kOneGeometry),
    Element<kCanvas_OpacityMask>(kXps, "Canvas.OpacityMask", kNoAttributes, kOneBrush),
    Element<kPath>(kXps, "Path", kPathAttributes, kPathContent),
    Element<kPath_RenderTransform>(kXps, "Path.RenderTransform", kNoAttributes, kOneTransform),
    Element<kPath_Clip>(kXps, "Path.Clip", kNoAttributes, kOneGeometry),
    Element<kPath_OpacityMask>(kXps, "Path.OpacityMask", kNoAttributes, kOneBrush),
    Element<kPath_Fill>(kXps, "Path.Fill", kNoAttributes, kOneBrush),
    Element<kPath_Stroke>(kXps, "Path.Stroke", kNoAttributes, kOneBrush),
    Element<kPath_Data>(kXps, "Path.Data", kNoAttributes, kOneGeometry),
    Element<kGlyphs>(kXps, "Glyphs", kGlyphsAttributes, kGlyphsContent),
    Element<kGlyphs_RenderTransform>(kXps, "Glyphs.RenderTransform", kNoAttributes, kOneTransform),
    Element<kGlyphs_Clip>(kXps, "Glyphs.Clip", kNoAttributes, kOneGeometry),
    Element<kGlyphs_OpacityMask>(kXps, "Glyphs.OpacityMask", kNoAttributes, kOneBrush),
    Element<kGlyphs_Fill>(kXps, "Glyphs.Fill", kNoAttributes, kOneBrush),
    Element<kMatrixTransform>(kXps, "MatrixTransform", kMatrixTransformAttributes, kEmpty),
    Element<kPathGeometry>(kXps, "PathGeometry", kPathGeometryAttributes, kPathGeometryContent),
    Element<kPathGeometry_Transform>(kXps, "PathGeometry.Transform", kNoAttributes, kOneTransform),
    Element<kPathFigure>(kXps, "PathFigure", kPathFigureAttributes, kSegments),
    Element<kArcSegment>(kXps, "ArcSegment", kArcSegmentAttributes, kEmpty),
    Element<kPolyBezierSegment>(kXps, "PolyBezierSegment", kPolySegmentAttributes, kEmpty),
    Element<kPolyQuadraticBezierSegment>(kXps, "PolyQuadraticBezierSegment", kPolySegmentAttributes, kEmpty),
    Element<kPolyLineSegment>(kXps, "PolyLineSegment", kPolySegmentAttributes, kEmpty),
    Element<kSolidColorBrush>(kXps, "SolidColorBrush", kSolidColorBrushAttributes, kEmpty),
    Element<kImageBrush>(kXps, "ImageBrush", kImageBrushAttributes, kOptional<kImageBrush_Transform>),
    Element<kImageBrush_Transform>(kXps, "ImageBrush.Transform", kNoAttributes, kOneTransform),
    Element<kVisualBrush>(kXps, "VisualBrush", kVisualBrushAttributes, kVisualBrushContent),
    Element<kVisualBrush_Transform>(kXps, "VisualBrush.Transform", kNoAttributes, kOneTransform),
    Element<kVisualBrush_Visual>(kXps, "VisualBrush.Visual", kNoAttributes, kOneOf<kCanvas, kPath, kGlyphs>),
    Element<kLinearGradientBrush>(kXps, "LinearGradientBrush", kLinearGradientAttributes, kLinearContent),
    Element<kLinearGradientBrush_Transform>(kXps, "LinearGradientBrush.Transform", kNoAttributes, kOneTransform),
    Element<kLinearGradientBrush_GradientStops>(kXps, "LinearGradientBrush.GradientStops", kNoAttributes, kTwoOrMoreStops),
    Element<kRadialGradientBrush>(kXps, "RadialGradientBrush", kRadialGradientAttributes, kRadialContent),
    Element<kRadialGradientBrush_Transform>(kXps, "RadialGradientBrush.Transform", kNoAttributes, kOneTransform),
    Element<kRadialGradientBrush_GradientStops>(kXps, "RadialGradientBrush.GradientStops", kNoAttributes, kTwoOrMoreStops),
    Element<kGradientStop>(kXps, "GradientStop", kGradientStopAttributes, kEmpty),

    Element<kFixedDocumentSequence>(kXps, "FixedDocumentSequence", kNoAttributes, kSomeOf<kDocumentReference>),
    Element<kDocumentReference>(kXps, "DocumentReference", kSourceAttributes, kEmpty),
    Element<kFixedDocument>(kXps, "FixedDocument", kNoAttributes, kSomeOf<kPageContent>),
    Element<kPageContent>(kXps, "PageContent", kPageContentAttributes, kOptional<kPageContent_LinkTargets>),
    Element<kPageContent_LinkTargets>(kXps, "PageContent.LinkTargets", kNoAttributes, kSomeOf<kLinkTarget>),
    Element<kLinkTarget>(kXps, "LinkTarget", kLinkTargetAttributes, kEmpty),

    Element<kRelationships>(NS::kRelationships, "Relationships", kNoAttributes, kAnyNumberOf<kRelationship>),
    Element<kRelationship>(NS::kRelationships, "Relationship", kRelationshipAttributes, kEmpty),
    Element<kTypes>(NS::kContentTypes, "Types", kNoAttributes, kAnyNumberOf<kOverride, kDefault>),
    Element<kDefault>(NS::kContentTypes, "Default", kDefaultAttributes, kEmpty),
    Element<kOverride>(NS::kContentTypes, "Override", kOverrideAttributes, kEmpty),
    Element<kDiscardControl>(NS::kDiscardControl, "DiscardControl", kNoAttributes, kAnyNumberOf<kDiscard>),
    Element<kDiscard>(NS::kDiscardControl, "Discard", kDiscardAttributes, kEmpty),
    Element<kCoreProperties>(NS::kCoreProperties, "coreProperties", kNoAttributes, kEmpty),

    Element<kDocumentStructure>(kDs, "DocumentStructure", kNoAttributes, kDocumentStructureContent),
    Element<kDocumentStructure_Outline>(kDs, "DocumentStructure.Outline", kNoAttributes, kOneOf<kDocumentOutline>),
    Element<kDocumentOutline>(kDs, "DocumentOutline", kOutlineAttributes, kSomeOf<kOutlineEntry>),
    Element<kOutlineEntry>(kDs, "OutlineEntry", kOutlineEntryAttributes, kEmpty),
    Element<kStory>(kDs, "Story", kStoryAttributes, kSomeOf<kStoryFragmentReference>),
    Element<kStoryFragmentReference>(kDs, "StoryFragmentReference", kFragmentReferenceAttributes, kEmpty),
    Element<kStoryFragments>(kDs, "StoryFragments", kNoAttributes, kSomeOf<kStoryFragment>),
    Element<kStoryFragment>(kDs, "StoryFragment", kStoryFragmentAttributes, kStoryFragmentContent),
    Element<kStoryBreak>(kDs, "StoryBreak", kNoAttributes, kEmpty),
    Element<kSectionStructure>(kDs, "SectionStructure", kNoAttributes, kSomeBlocks),
    Element<kParagraphStructure>(kDs, "ParagraphStructure", kNoAttributes, kAnyNumberOf<kNamedElement>),
    Element<kFigureStructure>(kDs, "FigureStructure", kNoAttributes, kAnyNumberOf<kNamedElement>),
    Element<kNamedElement>(kDs, "NamedElement", kNamedElementAttributes, kEmpty),
    Element<kListStructure>(kDs, "ListStructure", kNoAttributes, kSomeOf<kListItemStructure>),
    Element<kListItemStructure>(kDs, "ListItemStructure", kListItemAttributes, kAnyBlocks),
    Element<kTableStructure>(kDs, "TableStructure", kNoAttributes, kSomeOf<kTableRowGroupStructure>),
    Element<kTableRowGroupStructure>(kDs, "TableRowGroupStructure", kNoAttributes, kSomeOf<kTableRowStructure>),
    Element<kTableRowStructure>(kDs, "TableRowStructure", kNoAttributes, kSomeOf<kTableCellStructure>),
    Element<kTableCellStructure>(kDs, "TableCellStructure", kTableCellAttributes, kAnyBlocks),

    Element<kPrintTicket>(kPsf, "PrintTicket", kPrintTicketAttributes, kAnyNumberOf<kProperty, kFeature, kParameterInit>),
    Element<kFeature>(kPsf, "Feature", kTicketName, kSomeOf<kFeature, kOption, kProperty>),
    Element<kOption>(kPsf, "Option", kTicketName, kAnyNumberOf<kProperty, kFeature, kScoredProperty>),
    Element<kProperty>(kPsf, "Property", kTicketName, kAnyNumberOf<kProperty, kScoredProperty, kValue>),
    Element<kScoredProperty>(kPsf, "ScoredProperty", kTicketName, kScoredPropertyContent),
    Element<kValue>(kPsf, "Value", kTicketValueType, kEmpty),
    Element<kParameterRef>(kPsf, "ParameterRef", kTicketName, kEmpty),
    Element<kParameterInit>(kPsf, "ParameterInit", kTicketName, kOneOf<kValue>),

    Element<kAlternateContent>(kMc, "AlternateContent", kNoAttributes, kAlternatives),
    Element<kChoice>(kMc, "Choice", kChoiceAttributes, kEmpty),
    Element<kFallback>(kMc, "Fallback", kNoAttributes, kEmpty),
    Element<kProcessContent>(kMc, "ProcessContent", kNoAttributes, kEmpty),
};
// clang-format on

// Whether a search from the slot of a row's name meets that row before a free slot.
constexpr bool IsFoundByName(const XPSElementInfo& info, size_t row) {
  const XPSAttributeSlots& slots = *info.slots;
  for (size_t slot = XPSAttributeSlotOf(info.attributes[row].name.view()); slots[slot] != 0;
       slot = (slot + 1) % kXPSAttributeSlots) {
    if (slots[slot] == row + 1) return true;
  }
  return false;
}

constexpr bool TablesAreConsistent() {
  for (size_t i = 0; i < kElements.size(); ++i) {
    const auto& states = kElements[i].info.content;
    if (static_cast<size_t>(kElements[i].id) != i || states.empty()) return false;
    for (size_t row = 0; row < kElements[i].info.attributes.size(); ++row) {
      if (!IsFoundByName(kElements[i].info, row)) return false;
    }
    for (const XPSContentState& state : states) {
      for (const XPSContentTransition& transition : state.transitions) {
        if (transition.next >= states.size()) return false;
      }
    }
  }
  return true;
}
static_assert(TablesAreConsistent());

}  // namespace

const XPSElementDesc& XPSDescribeElement(XPSElementId id) { return kElements[static_cast<size_t>(id)]; }

}  // namespace inkcount
