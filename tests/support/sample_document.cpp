#include "tests/support/sample_document.h"

#include <algorithm>

#include "tests/support/test_fonts.h"
#include "tests/support/test_images.h"
#include "tests/support/test_profiles.h"

namespace inkcount {
namespace {

std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

constexpr char kDictionary[] = R"xml(<ResourceDictionary xmlns="http://schemas.microsoft.com/xps/2005/06"
xmlns:x="http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key">
<SolidColorBrush x:Key="ink" Color="#C02060" Opacity="0.75"/>
<MatrixTransform x:Key="turn" Matrix="0.8,0.6,-0.6,0.8,30,0"/>
<PathGeometry x:Key="leaf" Figures="M 10,50 Q 10,10 50,10 Q 50,50 10,50 Z"/>
<Path x:Key="stamp" Data="{StaticResource leaf}" Fill="{StaticResource ink}"/>
</ResourceDictionary>)xml";

constexpr char kPaths[] = R"xml(
<Path Data="M 5.5,5.5 h 40 v 30 H 5.5 Z" Fill="#3050A0"/>
<Path Data="F 1 M 50,5 l 40,5 -30,40 10,-45 z m 0,50 c 10,-20 30,20 40,0 s -10,30 -20,30 q -20,0 -20,-30" Fill="sc#0.2,0.7,0.1"/>
<Path Data="M 10,60 A 20,12 30 1 0 40,80 L 5,95" Stroke="#000000" StrokeThickness="3.5" StrokeLineJoin="Round"
 StrokeStartLineCap="Triangle" StrokeEndLineCap="Square" Clip="M 0,50 L 60,55 30,100 0,100 Z"/>
<Path Data="M 5,45 L 95,48 60,97 Z" Stroke="#E08000" StrokeThickness="2" StrokeDashArray="3 1.5 0 1.5"
 StrokeDashCap="Round" StrokeDashOffset="0.5" StrokeMiterLimit="2" SnapsToDevicePixels="true"/>
<Path Stroke="#008080" StrokeThickness="0" Fill="#F0F080"><Path.Data><PathGeometry FillRule="NonZero">
<PathGeometry.Transform><MatrixTransform Matrix="0.5,0,0.1,0.5,20,20"/></PathGeometry.Transform>
<PathFigure StartPoint="10,10" IsClosed="true" IsFilled="true"><PolyLineSegment Points="40,10 50,30"/>
<ArcSegment Point="30,60" Size="20,25" RotationAngle="15" IsLargeArc="false" SweepDirection="Clockwise" IsStroked="false"/>
<PolyBezierSegment Points="20,70 10,50 5,40"/><PolyQuadraticBezierSegment Points="0,20 8,15"/>
</PathFigure></PathGeometry></Path.Data></Path>)xml";

constexpr char kText[] = R"xml(
<Glyphs FontUri="/font.ttf" FontRenderingEmSize="12.5" OriginX="5" OriginY="15" UnicodeString="AB BA" Fill="#000000"/>
<Glyphs FontUri="/00112233-4455-6677-8899-AABBCCddeeff.odttf" FontRenderingEmSize="14" OriginX="90" OriginY="35"
 BidiLevel="1" UnicodeString="ABA" Indices="(2:1)1,70,5,-5;2" StyleSimulations="BoldItalicSimulation" Fill="#80D00000"/>
<Glyphs FontUri="/font.ttf#0" FontRenderingEmSize="10" OriginX="5" OriginY="45" IsSideways="true" Indices="1;2,80;0"
 RenderTransform="0.9,0.3,-0.3,0.9,10,0" Clip="M 0,0 H 100 V 47 H 0 Z" Fill="#0000C0"/>
<Glyphs FontUri="/font.ttf" FontRenderingEmSize="900" OriginX="90" OriginY="540" UnicodeString="A" Fill="#40A040"/>
<Glyphs FontUri="/font.ttf" FontRenderingEmSize="30" OriginX="5" OriginY="90" UnicodeString="AB"><Glyphs.Fill>
<LinearGradientBrush MappingMode="Absolute" StartPoint="0,0" EndPoint="12,0"><LinearGradientBrush.GradientStops>
<GradientStop Color="#FF0000" Offset="0"/><GradientStop Color="#E00010" Offset="1"/>
</LinearGradientBrush.GradientStops></LinearGradientBrush></Glyphs.Fill></Glyphs>)xml";

constexpr char kGradients[] = R"xml(
<Path Data="M 5,5 H 45 V 25 L 5,30 Z"><Path.Fill>
<LinearGradientBrush MappingMode="Absolute" StartPoint="10,5" EndPoint="22,9" SpreadMethod="Reflect">
<LinearGradientBrush.GradientStops><GradientStop Color="#FF0000" Offset="-0.2"/><GradientStop Color="#8000FF00" Offset="0.5"/>
<GradientStop Color="#0000FF" Offset="1"/></LinearGradientBrush.GradientStops></LinearGradientBrush></Path.Fill></Path>
<Path Data="M 55,55 H 80 V 80 H 55 Z" StrokeThickness="6"><Path.Stroke>
<RadialGradientBrush MappingMode="Absolute" Center="65,65" GradientOrigin="62,64" RadiusX="9" RadiusY="7"
 SpreadMethod="Repeat" ColorInterpolationMode="ScRgbLinearInterpolation" Transform="1,0.1,0,1,0,-5">
<RadialGradientBrush.GradientStops><GradientStop Color="sc#1,0.9,0.8,0" Offset="0"/><GradientStop Color="#008080" Offset="1"/>
</RadialGradientBrush.GradientStops></RadialGradientBrush></Path.Stroke></Path>)xml";

constexpr char kResourcesAndVisuals[] = R"xml(
<FixedPage.Resources><ResourceDictionary Source="/shared.dict"/></FixedPage.Resources>
<Canvas RenderTransform="{StaticResource turn}" Clip="M 0,0 L 70,0 60,60 0,70 Z"><Canvas.Resources><ResourceDictionary>
<VisualBrush x:Key="stamps" Visual="{StaticResource stamp}" Viewbox="0,0,60,60" Viewport="0,0,8.5,9" TileMode="FlipXY"
 ViewboxUnits="Absolute" ViewportUnits="Absolute"/></ResourceDictionary></Canvas.Resources>
<Path Data="{StaticResource leaf}" Fill="{StaticResource stamps}" Stroke="{StaticResource ink}"/></Canvas>
<Path Data="M 50,60 H 95 V 95 H 50 Z"><Path.Fill><VisualBrush Viewbox="0,0,10,10" Viewport="50,60,20,20" TileMode="Tile"
 ViewboxUnits="Absolute" ViewportUnits="Absolute"><VisualBrush.Visual><Canvas><Path Data="M 0,0 L 9,2 4,9 Z" Fill="#206020"/>
<Glyphs FontUri="/font.ttf" FontRenderingEmSize="5" OriginX="5" OriginY="9" UnicodeString="B" Fill="#000000"/>
</Canvas></VisualBrush.Visual></VisualBrush></Path.Fill></Path>
<mc:AlternateContent xmlns:new="urn:new"><mc:Choice Requires="new"><new:Thing/></mc:Choice><mc:Fallback>
<Path mc:Ignorable="new" new:extra="1" Data="M 5,80 h 20 v 9 z" Fill="#000080"/></mc:Fallback></mc:AlternateContent>)xml";

constexpr char kTransparency[] = R"xml(
<Path Data="M 0,20 H 100 V 70 H 0 Z" Fill="#F0D020"/>
<Canvas Opacity="0.6"><Path Data="M 5,5 H 50 V 50 Z" Fill="#FF0000" Stroke="#0000FF" StrokeThickness="4" Opacity="0.5"/>
<Canvas><Canvas.OpacityMask><LinearGradientBrush MappingMode="Absolute" StartPoint="30,0" EndPoint="40,0">
<LinearGradientBrush.GradientStops><GradientStop Color="#20000000" Offset="0"/><GradientStop Color="#FF000000" Offset="1"/>
</LinearGradientBrush.GradientStops></LinearGradientBrush></Canvas.OpacityMask>
<Path Data="M 20,30 H 60 V 80 H 20 Z" Fill="#00A0A0"/><Path Data="M 25,60 L 70,65 30,90 Z" Fill="#80000000"/></Canvas></Canvas>
<Path Data="M 60,5 H 95 V 45 H 60 Z" Fill="#600060"><Path.OpacityMask><ImageBrush ImageSource="/alpha.png" Viewbox="0,0,16,16"
 Viewport="60,5,12,12" TileMode="FlipX" ViewboxUnits="Absolute" ViewportUnits="Absolute"/></Path.OpacityMask></Path>)xml";

constexpr char kProfiles[] = R"xml(
<Path Data="M 5,5 h 20 v 20 z" Fill="ContextColor /cmyk.icc 1,0.1,0.8,0.3,0.05"/>
<Path Data="M 30,5 h 20 v 20 z" Fill="ContextColor /rgb.icc 0.5,0.9,0.2,0.1"/>
<Path Data="M 55,5 h 20 v 20 z" Fill="ContextColor /five.icc 1,0.1,0.2,0.3,0.4,0.5"/>
<Path Data="M 80,5 h 15 v 20 z" Fill="ContextColor /gray.icc 1,0.4"/>)xml";

std::string Images() {
  return ImageMarkup("/alpha.png", R"(Data="M 5,5 H 45 V 45 H 5 Z")", "5,5,40,40") +
         ImageMarkup("/photo.jpg", R"(Data="M 50,5 H 95 L 90,45 H 50 Z")", "50,5,14.5,11", "FlipY") +
         ImageMarkup("/cmyk.tif", R"(Data="M 0,0 H 30 V 30 H 0 Z" RenderTransform="0.8,0.6,-0.6,0.8,25,50")",
                     "0,0,30,30") +
         ImageMarkup("/line.tif", R"(Data="M 55,50 H 95 V 65 H 55 Z" Opacity="0.8")", "55,50,40,15");
}

std::string ProfiledImage() {
  return ImageMarkup("{ColorConvertedBitmap /line.tif /gray.icc}", R"(Data="M 5,30 h 30 v 30 h -30 z")", "5,30,30,30");
}

// On a page of its own, since each drawing of it costs a process.
std::string IsolatedImage() { return ImageMarkup("/photo.wdp", R"(Data="M 50,40 h 6 v 6 h -6 z")", "50,40,6,6"); }

std::string WithSubFeature(std::string feature, const std::string& subFeature) {
  return feature.insert(feature.rfind('<'), subFeature);
}

}  // namespace

std::string ImageMarkup(std::string_view source, std::string_view pathAttributes, std::string_view viewport,
                        std::string_view tileMode) {
  return "\n<Path " + std::string(pathAttributes) + "><Path.Fill><ImageBrush ImageSource=\"" + std::string(source) +
         "\" Viewbox=\"0,0,16,16\" Viewport=\"" + std::string(viewport) + "\" TileMode=\"" + std::string(tileMode) +
         R"(" ViewboxUnits="Absolute" ViewportUnits="Absolute"/></Path.Fill></Path>)";
}

XpsBuilder SampleResources() {
  const auto table = [](ICCSpace space, TableType type) {
    return Text(MakeTableProfile(space, ICCSpace::kLab, type, 2));
  };
  XpsBuilder xps;
  xps.AddResource("/font.ttf", kFontContentType, TestFont().Build())
      .AddResource(kObfuscatedFontName, kObfuscatedFontContentType, ObfuscateFont(TestFont().Build()))
      .AddResource("/alpha.png", "image/png", EncodePNG(MakeNoise(16, 16, 4)))
      .AddResource("/photo.jpg", "image/jpeg", EncodeJPEG(MakePhoto(16, 16)))
      .AddResource("/cmyk.tif", "image/tiff", EncodeTIFF(MakePhoto(16, 16, 4)))
      .AddResource("/line.tif", "image/tiff", EncodeTIFF(MakeNoise(16, 16, 1, 1)))
      .AddResource("/photo.wdp", "image/vnd.ms-photo", EncodeJXR(MakePhoto(16, 16), JXRFormat::kRGB24))
      .AddResource("/rgb.icc", kProfileContentType, Text(MakeMatrixProfile(0, {1.8})))
      .AddResource("/gray.icc", kProfileContentType, Text(LoadSystemProfile("Gray.icc")))
      .AddResource("/cmyk.icc", kProfileContentType, table(ICCSpace::kCMYK, TableType::kLut16))
      .AddResource("/five.icc", kProfileContentType, table(ICCSpace{FourCC("5CLR")}, TableType::kPipeline))
      .AddResource("/shared.dict", "application/vnd.ms-package.xps-resourcedictionary+xml", kDictionary);
  return xps;
}

const std::vector<std::string>& SampleBodies() {
  static const std::vector<std::string> bodies = {
      kPaths,         kText, kGradients, kResourcesAndVisuals, kTransparency, Images(), kProfiles + ProfiledImage(),
      IsolatedImage()};
  return bodies;
}

const std::vector<std::string>& SampleTickets() {
  const auto resolution = [](int x, int y) {
    return TicketProperty("ResolutionX", x) + TicketProperty("ResolutionY", y);
  };
  static const std::vector<std::string> tickets = {
      TicketMediaSize("CustomMediaSize", 30000, 40000) + TicketParameter("JobCopiesAllDocuments", "2") +
          TicketFeature("JobDuplexAllDocumentsContiguously", "TwoSidedLongEdge") +
          TicketFeature("PageICMRenderingIntent", "Photographs"),
      TicketFeature("DocumentCollate", "Uncollated") + TicketParameter("DocumentPageRanges", "1-5,6,7") +
          TicketFeature("vendor:DocumentDarkenText", "vendor:Maximum") +
          TicketFeature("PageOrientation", "ReverseLandscape"),
      TicketFeature("PageOutputColor", "Grayscale") +
          WithSubFeature(TicketFeature("PageScaling", "CustomSquare",
                                       TicketProperty("Scale", 80) + TicketProperty("OffsetWidth", 700)),
                         TicketFeature("ScaleOffsetAlignment", "BottomRight")),
      TicketFeature("PageOutputColor", "Monochrome", TicketProperty("DeviceBitsPerPixel", 1)) +
          TicketFeature("kit:PagePrintAllTextAsBlack", "On"),
      WithSubFeature(TicketFeature("DocumentNUp", "vendor:Four", TicketProperty("PagesPerSheet", 4)),
                     TicketFeature("PresentationDirection", "LeftTop")) +
          TicketFeature("PageResolution", "vendor:Wide", resolution(300, 1200)),
      TicketFeature("PageBlendColorSpace", "ICCProfile") +
          TicketParameter("PageBlendColorSpaceICCProfileURI", "/cmyk.icc") +
          TicketFeature("PageSourceColorProfile", "RGB") + TicketParameter("PageSourceColorProfileURI", "/rgb.icc"),
      TicketFeature("PageColorManagement", "Device") +
          TicketFeature("PageDeviceColorSpaceUsage", "OverrideDeviceDefault") +
          TicketParameter("PageDeviceColorSpaceProfileURI", "/cmyk.icc") +
          TicketFeature("PageBlendColorSpace", "scRGB"),
      TicketFeature("PageMediaSize", "PSCustomMediaSize",
                    TicketProperty("PSWidth", 50000) + TicketProperty("PSHeight", 60000) +
                        TicketProperty("PSWidthOffset", 1000) + TicketProperty("PSOrientation", 1)) +
          TicketFeature("PageScaling", "vendor:FitToPage",
                        TicketProperty("vendor:TargetMediaSizeWidth", 40000) +
                            TicketProperty("vendor:TargetMediaSizeHeight", 50000)) +
          TicketFeature("PageMediaType", "Plain", TicketProperty("FrontCoating", "QName", "psk:Matte")),
  };
  return tickets;
}

std::vector<ZipEntry> SampleDocument() {
  const std::vector<std::string>& tickets = SampleTickets();
  XpsBuilder xps = SampleResources();
  xps.SetJobTicket(tickets[0]);
  for (const std::string& body : SampleBodies()) xps.AddPage(body, kSamplePageSide, kSamplePageSide);
  xps.AddDocument().SetDocumentTicket(tickets[1]);
  xps.AddPage(std::string(kText) + kTransparency, kSamplePageSide, kSamplePageSide).SetPageTicket(tickets[2]);
  xps.AddPage(kPaths + Images(), kSamplePageSide, kSamplePageSide).SetPageTicket(tickets[3]);
  xps.AddPart("/discards", "application/vnd.ms-package.xps-discard-control+xml",
              R"(<DiscardControl xmlns="http://schemas.microsoft.com/xps/2005/06/discard-control">)"
              R"(<Discard SentinelPage="/Documents/2/Pages/1.fpage" Target="/shared.dict"/></DiscardControl>)");

  std::vector<ZipEntry> entries = xps.AddRootRelationship({"discard-control", "/discards"}).Entries();
  const auto page = std::find_if(entries.begin(), entries.end(),
                                 [](const ZipEntry& entry) { return entry.name.ends_with(".fpage"); });
  const std::vector<ZipEntry> pieces = SplitIntoPieces(*page, 2);
  *page = pieces[0];
  entries.push_back(pieces[1]);
  return entries;
}

}  // namespace inkcount
