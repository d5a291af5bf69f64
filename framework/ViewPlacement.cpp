/*
 * Chooses the top-left corner for a window that opens near its owner. AfxPlaceView returns the
 * first place that fits beside the owner; failing that, it scores combinations of candidate edges,
 * using AfxOverlap for what each would cover. Clamp pulls coordinates into the area in both
 * stages. Nothing is kept between calls.
 */
#include "framework/ViewPlacement.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

long long AfxOverlap(const RECT& a, const RECT& b) {
  // A negative width or height is a gap. Both signs are tested because two gaps, say -10 and -10,
  // would multiply to 100.
  const long long w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const long long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

namespace {

// v moved into [lo, hi - size]; the low edge wins when it cannot fit.
LONG Clamp(long long v, LONG lo, LONG hi, int size) {
  // The outer max decides: with v 50, lo 0, hi 100 and size 120, min gives -20 and max brings it
  // back to 0.
  return static_cast<LONG>(std::max<long long>(lo, std::min<long long>(v, static_cast<long long>(hi) - size)));
}

}  // namespace

POINT AfxPlaceView(const RECT& owner, int cx, int cy, const RECT& area, const RECT& keepClear, int nGap) {
  const bool fitsTall = cy <= area.bottom - area.top;
  const bool fitsWide = cx <= area.right - area.left;
  const LONG yBeside = Clamp(owner.top, area.top, area.bottom, cy);
  // Only the height needs this check; the two tests on each side already imply that the width
  // fits.
  if (fitsTall) {
    // With the owner's right at 500, a gap of 8 and cx 300, the view spans 508 to 808. The second
    // test refuses an owner so far left that the view would start outside the area.
    if (static_cast<long long>(owner.right) + nGap + cx <= area.right && owner.right + nGap >= area.left)
      return POINT{owner.right + nGap, yBeside};
    if (static_cast<long long>(owner.left) - nGap - cx >= area.left && owner.left - nGap <= area.right)
      return POINT{owner.left - nGap - cx, yBeside};
  }
  if (fitsWide && static_cast<long long>(owner.bottom) + nGap + cy <= area.bottom && owner.bottom + nGap >= area.top)
    return POINT{Clamp(owner.left, area.left, area.right, cx), owner.bottom + nGap};

  // Over the owner, then: every place where an edge of the view meets an
  // edge of the screen, the owner or what is to stay clear.
  const std::vector<long long> xs = {area.right - cx, area.left,           owner.right - cx, owner.left,
                                     keepClear.right, keepClear.left - cx, owner.right + nGap};
  const std::vector<long long> ys = {area.top,         area.bottom - cy,    owner.top,        owner.bottom - cy,
                                     keepClear.bottom, keepClear.top - cy, owner.bottom + nGap};
  // When keepClear is empty every candidate scores 0 for it, so the overlap with the owner decides
  // first.
  const bool bKeep = keepClear.right > keepClear.left && keepClear.bottom > keepClear.top;
  POINT best{Clamp(xs[0], area.left, area.right, cx), Clamp(ys[0], area.top, area.bottom, cy)};
  // An overlap is never negative, so -1 marks that nothing is scored yet and the first candidate
  // is taken whatever its score.
  long long bestKeep = -1, bestOwner = 0, bestDistance = 0;
  for (long long x0 : xs) {
    for (long long y0 : ys) {
      // Clamping comes before scoring, so the overlaps are those of the place that would really be
      // used.
      const POINT p{Clamp(x0, area.left, area.right, cx), Clamp(y0, area.top, area.bottom, cy)};
      const RECT r{p.x, p.y, p.x + cx, p.y + cy};
      const long long keep = bKeep ? AfxOverlap(r, keepClear) : 0;
      const long long over = AfxOverlap(r, owner);
      const long long distance = std::llabs(static_cast<long long>(p.x) - (owner.right + nGap)) +
                                 std::llabs(static_cast<long long>(p.y) - owner.top);
      // The scores rank strictly in order: covering none of keepClear but 5000 of the owner beats
      // covering 1 of keepClear and none of the owner. On a full tie the earlier candidate stays,
      // so the order of xs and ys matters.
      if (bestKeep < 0 || keep < bestKeep || (keep == bestKeep && over < bestOwner) ||
          (keep == bestKeep && over == bestOwner && distance < bestDistance)) {
        best = p;
        bestKeep = keep;
        bestOwner = over;
        bestDistance = distance;
      }
    }
  }
  return best;
}
