// A graphics context on a target that counts how often each pixel is painted, and plain geometry to judge it by.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/test_pool.h"
#include "xpsrip/pdi/engine.h"

// Takes variable arguments so that commas outside parentheses, as in template arguments, do not
// split the expression.
#define EXPECT_PDI_OK(...) EXPECT_EQ((__VA_ARGS__), ::inkcount::PDIError::kOk)

namespace inkcount {

// Adds up hits instead of overwriting pixels, so that two primitives painting the same pixel show
// as a count above 1.
class CountingTarget final : public DLRenderer {
 public:
  CountingTarget(DLContext& context, int width, int height)
      : DLRenderer(context, DLRendererKind::kK8, ColorFormat::kK8), box{0, 0, width - 1, height - 1} {
    Clear();
  }

  // Sets the size of the counts as well, which is why the constructor calls it. The alpha and the
  // answer stay as they are.
  void Clear() {
    hits_.assign(static_cast<size_t>(box.width()) * box.height(), 0);
    primitives.clear();
  }
  int hits(int x, int y) const { return hits_[static_cast<size_t>(y) * box.width() + x]; }
  int area() const { return static_cast<int>(hits_.size() - std::count(hits_.begin(), hits_.end(), 0)); }
  int mostHits() const { return *std::max_element(hits_.begin(), hits_.end()); }
  const std::vector<int>& allHits() const { return hits_; }

  PixelBox painted() const {
    PixelBox bounds;
    for (int y = 0; y <= box.y1; ++y) {
      for (int x = 0; x <= box.x1; ++x) {
        if (hits(x, y)) bounds = bounds.Union({x, y, x, y});
      }
    }
    return bounds;
  }

  DLStatus DLFillSpan(int32_t y, int32_t x0, int32_t x1) override { return Note("span", {x0, y, x1, y}); }
  DLStatus DLFillRect(const PixelBox& rect) override { return Note("rect", rect); }
  DLStatus DLFillTrapezoid(const DLTrapezoid& trapezoid) override {
    primitives.push_back("trapezoid " + std::to_string(trapezoid.rows));
    for (const uint8_t* steps : {trapezoid.leftSteps, trapezoid.rightSteps}) {
      // Step bits are stored lowest first and aligned to rows that are multiples of 8. For y = 13
      // the first row uses bit 5, so the five bits below it belong to rows above the trapezoid and
      // must be 0.
      EXPECT_EQ(steps ? steps[0] & ((1 << (trapezoid.y & 7)) - 1) : 0, 0) << "step bits above the first row";
    }
    // Left unbounded on purpose: a span that runs off the device reaches Paint and fails there
    // instead of being cut away unnoticed.
    trapezoid.ForEachSpan(PixelBox::Unbounded(), [this](int y, int x0, int x1) { Paint({x0, y, x1, y}); });
    return answer;
  }
  DLStatus DLSetAlpha(uint8_t value) override {
    alpha = value;
    return answer;
  }

  const PixelBox box;
  std::vector<std::string> primitives;
  // Not a possible byte, so a test can tell an alpha that was set from one that was not.
  int alpha = -1;
  DLStatus answer = DLStatus::kOk;

 private:
  // The rectangle is painted even when the answer is a failure.
  DLStatus Note(const std::string& kind, const PixelBox& rect) {
    primitives.push_back(kind + " " + std::to_string(rect.height()));
    Paint(rect);
    return answer;
  }

  void Paint(const PixelBox& rect) {
    // The assertion also returns, which keeps the loops below from indexing outside the counts.
    ASSERT_TRUE(!rect.empty() && box.Contains(rect)) << "empty, or off the device";
    for (int y = rect.y0; y <= rect.y1; ++y) {
      for (int x = rect.x0; x <= rect.x1; ++x) ++hits_[static_cast<size_t>(y) * box.width() + x];
    }
  }

  std::vector<int> hits_;
};

using Polygon = std::vector<PDIPoint>;

// Whether a point must be painted; nothing where either answer will do.
using Verdict = std::optional<bool>;

struct EngineCanvas {
  EngineCanvas(PMPool& pool, int width, int height, PDIClientKind client = PDIClientKind::kXPS)
      : context(pool, client), target(context, width, height) {
    PDIframedevice(context);
    EXPECT_PDI_OK(PDIdimensions(context, width, height, ColorFormat::kK8, {}));
    EXPECT_PDI_OK(PDIsetdevice(context, Ref<DLRenderer>(&target)));
  }
  // The device holds a reference to the member target, which is destroyed before the context, so
  // that reference has to be dropped first.
  ~EngineCanvas() { PDIresetdevice(context); }

  // Needs at least one point, and leaves the last side for the fill or clip to close.
  void AddLines(const Polygon& points) {
    EXPECT_PDI_OK(PDIRmoveto(context, points[0]));
    for (size_t i = 1; i < points.size(); ++i) EXPECT_PDI_OK(PDIRlineto(context, points[i]));
  }
  void Fill(const Polygon& points, PDIFillRule rule = PDIFillRule::kNonZero) {
    AddLines(points);
    EXPECT_PDI_OK(PDIRfill(context, rule));
  }
  void Clip(const Polygon& points, PDIFillRule rule = PDIFillRule::kNonZero) {
    AddLines(points);
    EXPECT_PDI_OK(PDIRclip(context, rule));
    // Drops the outline so that the next shape does not add to it.
    PDIRnewpath(context);
  }

  // Asks `expected` about the centre of every pixel.
  testing::AssertionResult Matches(const std::function<Verdict(PDIPointD)>& expected) const {
    int judged = 0;
    for (int y = 0; y <= target.box.y1; ++y) {
      for (int x = 0; x <= target.box.x1; ++x) {
        const Verdict verdict = expected({x + 0.5, y + 0.5});
        judged += verdict.has_value();
        if (verdict && *verdict != (target.hits(x, y) > 0)) {
          return testing::AssertionFailure() << "pixel " << x << ", " << y << (*verdict ? " is blank" : " is painted");
        }
      }
    }
    // At least half the pixels must get a definite verdict, 4608 of 96 by 96; otherwise a generous
    // margin could let a wrong picture pass.
    if (2 * judged < target.box.width() * target.box.height()) return testing::AssertionFailure() << "too few judged";
    return testing::AssertionSuccess();
  }

  PDIContext context;
  CountingTarget target;
};

inline Polygon Rectangle(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

inline Polygon RandomPolygon(std::mt19937& random, int corners, float low, float high) {
  const auto coordinate = [&] { return low + (high - low) * static_cast<float>(random() % 100000) / 100000; };
  Polygon polygon(corners);
  for (PDIPoint& p : polygon) p = {coordinate(), coordinate()};
  return polygon;
}

inline double DistanceToSegment(PDIPointD p, PDIPointD a, PDIPointD b) {
  // A side of no length counts as a point, which avoids dividing by zero. The clamp keeps the
  // nearest point between the two ends.
  const double t = a == b ? 0 : std::clamp(Dot(p - a, b - a) / Dot(b - a, b - a), 0.0, 1.0);
  return Length(p - (a + (b - a) * t));
}

// The plain point-in-polygon test; nothing within `margin` of a side.
inline Verdict Contains(const Polygon& polygon, PDIFillRule rule, PDIPointD p, double margin = 0.01) {
  int winding = 0;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const PDIPointD a = polygon[i].As<double>();
    const PDIPointD b = polygon[(i + 1) % polygon.size()].As<double>();
    if (DistanceToSegment(p, a, b) < margin) return std::nullopt;
    // Each side takes in one end and not the other, so a corner level with the point is not
    // counted twice and level sides do not count. Sides going down add 1 and sides going up take 1
    // away.
    if ((a.y <= p.y) != (b.y <= p.y) && (Cross(b - a, p - a) > 0) == (a.y < b.y)) winding += a.y < b.y ? 1 : -1;
  }
  // A winding of 2, as in the middle of a five-pointed star, is inside by the non-zero rule and
  // outside by the even-odd one. Comparing the remainder with 0 also works for negative windings.
  return rule == PDIFillRule::kEvenOdd ? winding % 2 != 0 : winding != 0;
}

}  // namespace inkcount
