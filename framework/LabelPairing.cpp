// Which label names which control, and which frame holds it, by place alone.
#include "framework/LabelPairing.h"

#include <algorithm>
#include <tuple>

namespace {

bool Contains(const PairRect& outer, const PairRect& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.Right() <= outer.Right() &&
         inner.Bottom() <= outer.Bottom();
}

bool Intersects(const PairRect& a, const PairRect& b) {
  return a.left < b.Right() && b.left < a.Right() && a.top < b.Bottom() && b.top < a.Bottom();
}

long Area(const PairRect& r) { return static_cast<long>(r.width) * r.height; }

// The innermost group box that frames item i; a group box frames only what
// is smaller than itself, so no two frame each other.
int GroupOf(const std::vector<PairItem>& items, std::size_t i) {
  int best = -1;
  for (std::size_t g = 0; g < items.size(); ++g) {
    if (g == i || items[g].kind != PairKind::Group) continue;
    if (!Contains(items[g].rect, items[i].rect) || Area(items[g].rect) <= Area(items[i].rect)) continue;
    if (best < 0 || Area(items[g].rect) < Area(items[static_cast<std::size_t>(best)].rect)) best = static_cast<int>(g);
  }
  return best;
}

struct Candidate {
  int nPlace;  // 0: on the same line, left of the control; 1: just above it
  int nDistance;
  int nLabel;
  int nControl;
  bool operator<(const Candidate& o) const {
    return std::tie(nPlace, nDistance, nLabel, nControl) < std::tie(o.nPlace, o.nDistance, o.nLabel, o.nControl);
  }
};

}  // namespace

Pairing PairLabels(const std::vector<PairItem>& items, int nLine) {
  const std::size_t n = items.size();
  Pairing p;
  p.label.assign(n, -1);
  p.group.assign(n, -1);
  for (std::size_t i = 0; i < n; ++i)
    if (items[i].kind != PairKind::Hidden) p.group[i] = GroupOf(items, i);

  // A label may reach a little into its control, as text cells often do.
  const int slack = std::max(1, nLine / 4);
  // Whether something other than the two stands in the gap between them;
  // the frames round both do not count.
  const auto blocked = [&](std::size_t l, std::size_t c, const PairRect& gap) {
    if (gap.width <= 0 || gap.height <= 0) return false;
    for (std::size_t k = 0; k < n; ++k) {
      if (k == l || k == c || items[k].kind == PairKind::Hidden) continue;
      if (items[k].kind == PairKind::Group && Contains(items[k].rect, items[l].rect) &&
          Contains(items[k].rect, items[c].rect))
        continue;
      if (Intersects(items[k].rect, gap)) return true;
    }
    return false;
  };

  std::vector<Candidate> candidates;
  for (std::size_t l = 0; l < n; ++l) {
    if (items[l].kind != PairKind::Label) continue;
    const PairRect& lr = items[l].rect;
    for (std::size_t c = 0; c < n; ++c) {
      if (items[c].kind != PairKind::Unnamed || p.group[l] != p.group[c]) continue;
      const PairRect& cr = items[c].rect;
      // Left of it on the same line: the two share at least half the height
      // of the lower one.
      const int shared = std::min(lr.Bottom(), cr.Bottom()) - std::max(lr.top, cr.top);
      if (lr.left < cr.left && lr.Right() <= cr.left + slack && 2 * shared >= std::min(lr.height, cr.height)) {
        const PairRect gap{lr.Right(), std::max(lr.top, cr.top), cr.left - lr.Right(), shared};
        if (!blocked(l, c, gap))
          candidates.push_back({0, std::max(0, cr.left - lr.Right()), static_cast<int>(l), static_cast<int>(c)});
        continue;
      }
      // Just above it: no more than a line higher, starting over the
      // control or at most half a line before it.
      const int rise = cr.top - lr.Bottom();
      if (lr.top < cr.top && rise >= -slack && rise <= nLine && lr.left >= cr.left - nLine / 2 &&
          lr.left < cr.Right()) {
        const int left = std::max(lr.left, cr.left);
        const PairRect gap{left, lr.Bottom(), std::min(lr.Right(), cr.Right()) - left, rise};
        if (!blocked(l, c, gap)) candidates.push_back({1, std::max(0, rise), static_cast<int>(l), static_cast<int>(c)});
      }
    }
  }

  std::sort(candidates.begin(), candidates.end());
  std::vector<bool> labelUsed(n, false);
  for (const Candidate& cand : candidates) {
    const auto l = static_cast<std::size_t>(cand.nLabel);
    const auto c = static_cast<std::size_t>(cand.nControl);
    if (labelUsed[l] || p.label[c] >= 0) continue;
    labelUsed[l] = true;
    p.label[c] = cand.nLabel;
  }
  return p;
}
