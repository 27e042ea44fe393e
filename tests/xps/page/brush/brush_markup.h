// Pieces of markup for the tests of brushes, on a page of 100 x 100 pixels.
#pragma once

#include <gmock/gmock.h>

#include <string>

#include "tests/support/render_xps.h"

namespace inkcount {

// std::to_string writes six decimals, so offsets such as 0.2 or -0.5 arrive intact, while anything
// finer than a millionth would be lost.
inline std::string Stop(const std::string& color, double offset) {
  return "<GradientStop Color='" + color + "' Offset='" + std::to_string(offset) + "'/>";
}

inline const std::string kBlackToWhite = Stop("#000000", 0) + Stop("#FFFFFF", 1);

// The stops sit in a property element that must bear the brush's own element name, so one argument
// supplies all four tags. With absolute mapping the points count in brush units, which are page
// pixels until the attributes add a Transform.
inline std::string Gradient(const std::string& element, const std::string& attributes, const std::string& stops) {
  return "<" + element + " MappingMode='Absolute' " + attributes + "><" + element + ".GradientStops>" + stops + "</" +
         element + ".GradientStops></" + element + ">";
}
inline std::string Linear(const std::string& attributes, const std::string& stops = kBlackToWhite) {
  return Gradient("LinearGradientBrush", attributes, stops);
}
inline std::string Radial(const std::string& attributes, const std::string& stops = kBlackToWhite) {
  return Gradient("RadialGradientBrush", attributes, stops);
}

// An empty visual leaves the property element out altogether instead of writing an empty one.
inline std::string Visual(const std::string& attributes, const std::string& visual) {
  return "<VisualBrush ViewboxUnits='Absolute' ViewportUnits='Absolute' " + attributes + ">" +
         (visual.empty() ? "" : "<VisualBrush.Visual>" + visual + "</VisualBrush.Visual>") + "</VisualBrush>";
}

inline std::string Rect(int x0, int y0, int x1, int y1, const std::string& attributes,
                        const std::string& content = "") {
  const auto text = [](int value) { return std::to_string(value); };
  // Corners 10,20 and 30,40 give "M10,20 H30 V40 H10 Z".
  return "<Path Data='M" + text(x0) + "," + text(y0) + " H" + text(x1) + " V" + text(y1) + " H" + text(x0) + " Z' " +
         attributes + ">" + content + "</Path>";
}

// The attributes land on the Path and not on the brush, so an Opacity given here acts on top of
// the brush's own.
inline std::string FillPage(const std::string& brush, const std::string& attributes = "") {
  return Rect(0, 0, 100, 100, attributes, "<Path.Fill>" + brush + "</Path.Fill>");
}

// The blue of a pixel, which in these tests is its gray.
inline int Gray(const RenderedPage& page, int x, int y) { return static_cast<int>(page.raster.color(x, y) & 0xFF); }

}  // namespace inkcount
