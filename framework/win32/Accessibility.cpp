// Names for a screen reader. Windows names an edit field or a combo box
// after the static text that stands just before it in the dialog's z-order
// (its template order), which is not always the label beside it: in the
// options dialog the time-out field comes before its label "超时(Timeout):",
// and so would be named after "循环次数:", and the count field after
// "超时(Timeout):". The labels are paired by where they stand, as on Linux,
// and each is moved in the z-order to just before its control. Labels are no
// tab stops, so the tab order stays the template's.
#include "framework/win32/Accessibility.h"

#include <string>
#include <vector>

#include "framework/LabelPairing.h"

namespace {

PairKind KindOf(const AfxControl& c) {
  const DialogItemTemplate& item = *c.pTemplate;
  // The dialog itself does not show yet: the template says what will.
  if (c.hWnd == nullptr || (item.dwStyle & WS_VISIBLE) == 0) return PairKind::Hidden;
  const std::string cls = item.pszClass;
  if (cls == WC_EDIT || cls == WC_COMBOBOX || cls == WC_RICHEDIT) return PairKind::Unnamed;
  if (cls == WC_BUTTON && (item.dwStyle & BS_TYPEMASK) == BS_GROUPBOX) return PairKind::Group;
  if (cls == WC_STATIC && (item.dwStyle & SS_TYPEMASK) != SS_ICON && item.pszText != nullptr && *item.pszText != '\0')
    return PairKind::Label;
  return PairKind::Other;
}

}  // namespace

void AfxPairLabels(CWndPrivate& d) {
  std::vector<PairItem> items;
  items.reserve(d.controls.size());
  for (const AfxControl& c : d.controls) {
    PairItem item;
    item.kind = KindOf(c);
    if (c.hWnd != nullptr) {
      long x = 0;
      long y = 0;
      long cx = 0;
      long cy = 0;
      afxw::ChildRect(c.hWnd, x, y, cx, cy);
      item.rect = PairRect{static_cast<int>(x), static_cast<int>(y), static_cast<int>(cx), static_cast<int>(cy)};
    }
    items.push_back(item);
  }
  const Pairing pairing = PairLabels(items, afxw::DialogLineHeight(d.hWnd));
  for (std::size_t i = 0; i < d.controls.size(); ++i) {
    const int label = pairing.label[i];
    if (label < 0 || items[i].kind != PairKind::Unnamed) continue;
    afxw::PlaceBefore(d.controls[static_cast<std::size_t>(label)].hWnd, d.controls[i].hWnd);
  }
}
