// A cubic Bezier segment.
#pragma once

#include <type_traits>
#include <utility>

#include "xpsrip/base/matrix.h"

namespace inkcount {

template <typename T>
struct BasicCubic {
  BasicPoint<T> start;
  BasicPoint<T> c1;
  BasicPoint<T> c2;
  BasicPoint<T> end;

  // The curve lies within the box of its four points.
  BasicBox<T> Hull() const {
    auto box = BasicBox<T>::Around(start);
    for (BasicPoint<T> p : {c1, c2, end}) box.Include(p);
    return box;
  }

  // Mapping the four points gives the mapped curve only when `map` is affine, as the flattener's
  // scaling to fixed point is, apart from rounding. The coordinate type follows what `map`
  // returns.
  template <typename Map>
  auto Mapped(Map map) const -> BasicCubic<decltype(map(start).x)> {
    return {map(start), map(c1), map(c2), map(end)};
  }

  // Halves the sides again and again: coordinates 0, 0, 8, 8 give 0, 0, 2, 4 and 4, 6, 8, 8. Both
  // results hold the same `middle`, so no gap opens between them.
  std::pair<BasicCubic, BasicCubic> Halves() const {
    const BasicPoint<T> first = Middle(start, c1);
    const BasicPoint<T> inner = Middle(c1, c2);
    const BasicPoint<T> last = Middle(c2, end);
    const BasicPoint<T> before = Middle(first, inner);
    const BasicPoint<T> after = Middle(inner, last);
    const BasicPoint<T> middle = Middle(before, after);
    return {{start, first, before, middle}, {middle, after, last, end}};
  }

 private:
  static BasicPoint<T> Middle(BasicPoint<T> p, BasicPoint<T> q) { return {(p.x + q.x) / 2, (p.y + q.y) / 2}; }
};

using PDICubic = BasicCubic<double>;

}  // namespace inkcount
