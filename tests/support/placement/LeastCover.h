// What the best place on a screen could achieve, found by trying every
// place, so that a window's real place is judged by the rule it serves and
// not by the arithmetic that chose it. Of no toolkit's types: R is any
// rectangle with left, top, right and bottom.
#pragma once

#include <algorithm>
#include <utility>

namespace placement {

template <class R>
long long Overlap(const R& a, const R& b) {
  const long long w = std::min<long long>(a.right, b.right) - std::max<long long>(a.left, b.left);
  const long long h = std::min<long long>(a.bottom, b.bottom) - std::max<long long>(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

// The least that a frame of cx x cy wholly on area can cover of keep, and,
// of the places that cover that least, the least it covers of owner.
template <class R>
std::pair<long long, long long> LeastCover(const R& area, int cx, int cy, const R& keep, const R& owner) {
  std::pair<long long, long long> least{-1, -1};
  for (long long y = area.top; y + cy <= area.bottom; ++y)
    for (long long x = area.left; x + cx <= area.right; ++x) {
      R r = area;
      r.left = static_cast<decltype(r.left)>(x);
      r.top = static_cast<decltype(r.top)>(y);
      r.right = static_cast<decltype(r.right)>(x + cx);
      r.bottom = static_cast<decltype(r.bottom)>(y + cy);
      const std::pair<long long, long long> c{Overlap(r, keep), Overlap(r, owner)};
      if (least.first < 0 || c < least) least = c;
    }
  return least;
}

}  // namespace placement
