#include "dialogs/GraphChanges.h"

#include <algorithm>

#include "dialogs/CGraphDlg.h"
#include "dialogs/GraphLayout.h"

namespace graph {

namespace {

bool SameLevels(const Shown& a, const Shown& b) {
  return a.bLevels == b.bLevels && std::equal(std::begin(a.levels), std::end(a.levels), std::begin(b.levels));
}

}  // namespace

bool ChangedParts(const Shown& was, const Shown& now, std::vector<Part>& parts) {
  if (!was.bValid || !now.bValid || was.cx != now.cx || was.cy != now.cy || was.th != now.th ||
      was.nCurrent != now.nCurrent || now.nSent < was.nSent)
    return false;
  const Plot plot = PlotFor(now.cx, now.cy);
  if (was.bHasRun != now.bHasRun || was.nSlots != now.nSlots) {
    // A plot with nothing in it yet stays as it is: only the request scale
    // under it and the axis's count change (a new run after a blank one).
    if (was.nSent > 0 || now.nSent > 0 || was.bLevels || now.bLevels || was.dwTop != now.dwTop) return false;
    parts.push_back({0, plot.bottom + 1, now.cx, now.cy});
    return true;
  }
  const int th = now.th;
  const int n = std::max(now.nSlots, 1);
  const int w = plot.Width();
  // As wide as OnDraw's marks are on either side of their column.
  const int half = n > w ? 0 : n * 5 <= w ? 2 : n * 3 <= w ? 1 : 0;
  // A new scale moves every mark and line of the plot and the time scale's
  // labels beside it (the top one half a line above the plot); the legend
  // and the request scale stay.
  if (was.dwTop != now.dwTop) parts.push_back({0, plot.top - th, plot.right, plot.bottom + half + 1});
  if (now.nSent > was.nSent) {
    // The columns of the new requests' marks (the first may hold older ones
    // too), from the lost marks at the top edge to the reply marks at the
    // axis.
    parts.push_back({CGraphDlg::XOf(was.nSent, n, plot) - half, plot.top,
                     CGraphDlg::XOf(now.nSent - 1, n, plot) + half + 1, plot.bottom + half + 1});
  }
  // The axis's count of what was sent, under the request scale, and of what
  // is still to come while the run goes.
  if (now.nSent != was.nSent || now.bEnded != was.bEnded)
    parts.push_back({0, plot.bottom + 7 + th, now.cx, plot.bottom + 9 + 2 * th});
  if (!SameLevels(was, now)) {
    // Every level line where it was and where it goes, with room for its
    // label above or under it: a label that moves may move the others'.
    for (const Shown* s : {&was, &now}) {
      if (!s->bLevels) continue;
      for (std::uint32_t v : s->levels) {
        const int y = CGraphDlg::YOf(v, s->dwTop, plot);
        parts.push_back({plot.left, y - th - 2, plot.right, y + th + 3});
      }
    }
  }
  return true;
}

}  // namespace graph
