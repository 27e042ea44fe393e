// Filling the bands of gradients: the parallelograms of linear ones, many polygons of a few sides each, and the rings
// of radial ones, each of which shares its two ellipses with its neighbours.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "xpsrip/pdi/clip/band_scan.h"
#include "xpsrip/pdi/path/vertex_list.h"
#include "xpsrip/pdi/state/context.h"

namespace inkcount {

// Fills the polygon, given in device space, by the even-odd rule under the current clip: the pixels of PDIRpolygon
// and PDIReofill, without the current path, which stays as it is. kOutOfRange for a point that is not finite.
PDIError PDIRfillband(PDIContext& context, std::span<const PDIPoint> points);

// As PDIRellipse takes it, in user space.
struct PDIEllipse {
  PDIPoint centre;
  PDIPoint radii;

  friend bool operator==(const PDIEllipse&, const PDIEllipse&) = default;
};

// Fills rings, each the pixels of a path of its two borders filled by the even-odd rule, and flattens each border, and
// collects and sorts its sides, once although two rings share it. It serves one paint, during which matrix, clip and
// pixel rule stay as they are.
class PDIRingFill {
 public:
  explicit PDIRingFill(PMPool& pool);

  // Without an outer ellipse the ring reaches to the box, given in device space; without an inner one it is a disc.
  // The current path stays as it is.
  PDIError PDIRfillring(PDIContext& context, const PDIBox& box, std::optional<PDIEllipse> outer,
                        std::optional<PDIEllipse> inner);

 private:
  // An ellipse, or the box without one, as a polygon, and its sides under the clip.
  struct Border {
    explicit Border(PMPool& pool) : polygon(pool), sides(pool) {}

    bool known = false;
    std::optional<PDIEllipse> ellipse;
    PDIBox box;
    PDIVertexList polygon;
    PDIPolygonSides sides;
  };

  // Fills the ring from the sides of its borders where it can, or sets `taken` to false and paints nothing.
  PDIError FillBySides(PDIContext& context, const PDIBox& box, const std::optional<PDIEllipse>& outer,
                       const std::optional<PDIEllipse>& inner, bool& taken);
  // The two borders kept are a cache of two entries, which the borders of a ring take between them: a border that is
  // neither replaces the one that `keep`, the ring's other border, is not.
  Border* Lookup(const PDIBox& box, const std::optional<PDIEllipse>& ellipse);
  Border* Other(const Border* border);
  // Leaves `border` as it is when it was found, or flattens the ellipse into the other entry than `keep`.
  PDIError Recall(PDIContext& context, const PDIBox& box, const std::optional<PDIEllipse>& ellipse, const Border* keep,
                  Border*& border);
  // Replaces the border by another.
  PDIError Flatten(PDIContext& context, const PDIBox& box, const std::optional<PDIEllipse>& ellipse, Border& border);

  std::array<Border, 2> borders_;
};

}  // namespace inkcount
