/*
 * Carries out the CWnd calls on Qt widgets. AfxAttach ties a window object to its QWidget and
 * AfxDetach unties it; in between, calls reach the widget through AfxGetWidget, and without one
 * they do nothing or give an empty answer. GetDlgItem hands out the objects for a dialog's
 * controls, and the text calls go through it. Messages pass through DispatchMessage, which
 * searches the message maps and falls back on DefWindowProc. BeginModalState and EndModalState
 * must be paired: they keep a program-wide count that AfxPumpPaint reads to decide what happens to
 * user input.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QElapsedTimer>
#include <QWindow>

#include "Accessibility.h"
#include "AfxQt.h"

namespace {

// The sum of nInputHold over all windows, so that AfxPumpPaint can tell that some window holds its
// input without knowing which. BeginModalState and EndModalState change both counts together.
int g_nInputHeld = 0;

// Text the window shows, with the '&' of a mnemonic as a label takes it.
QString LabelText(const QWidget* w) {
  // The property keeps the text as it was given. The widget's own text may differ from it, with
  // line breaks added or the '&' marks taken out.
  const QVariant v = w->property("afxText");
  return v.isValid() ? v.toString() : QString();
}

bool IsDialogWindow(const CWnd* p) { return p->Impl().pTemplate != nullptr; }

}  // namespace

// Multiplies in 64 bits, so the product of two ints cannot overflow, then rounds to the nearest
// whole number, halves away from zero. 7 * 3 / 2 is (21 + 1) / 2 = 11, and -7 * 3 / 2 is (-21 - 1)
// / 2 = -11. c must be positive.
int AfxMulDiv(int a, int b, int c) {
  const long long p = static_cast<long long>(a) * b;
  const long long half = c / 2;
  return static_cast<int>(p >= 0 ? (p + half) / c : (p - half) / c);
}

QWidget* AfxGetWidget(const CWnd* pWnd) {
  return pWnd != nullptr ? pWnd->Impl().widget.data() : nullptr;
}

// Finds a control by its id in the dialog's own list; the first one wins where an id occurs twice.
// An entry whose widget is gone counts as absent, so a caller that gets a pointer may use its
// widget.
AfxControl* AfxFindControl(const CWnd* pDlg, int nID) {
  if (pDlg == nullptr) return nullptr;
  for (AfxControl& c : pDlg->Impl().controls)
    if (c.pTemplate->nID == nID && c.widget) return &c;
  return nullptr;
}

// Without pItem the id, style and class stay as they were. The style kept here later decides how
// SetWindowText treats '&' and line breaks.
void AfxAttach(CWnd& wnd, QWidget* widget, CWnd* pParent, const DialogItemTemplate* pItem) {
  CWndPrivate& d = wnd.Impl();
  d.widget = widget;
  d.pParent = pParent;
  if (pItem != nullptr) {
    d.nID = pItem->nID;
    d.dwStyle = pItem->dwStyle;
    d.pszClass = pItem->pszClass;
  }
}

// Clearing pParent matters as much as clearing the widget: the destructor follows pParent into the
// dialog's controls, so an object that outlives its dialog must be detached first.
void AfxDetach(CWnd& wnd) {
  CWndPrivate& d = wnd.Impl();
  d.widget = nullptr;
  d.pParent = nullptr;
}

bool AfxInputHeld() { return g_nInputHeld > 0; }

// Handles waiting events so that the windows paint while the program is busy in its own code.
// Unless bForce is set, a call within 15 ms of the end of the last pump does nothing: after a
// pump, calls at 5 and 10 ms return at once and one at 16 ms paints. Timers and other queued work
// can run inside this call, so callers must expect to be re-entered.
void AfxPumpPaint(bool bForce) {
  if (QCoreApplication::instance() == nullptr) return;
  // A repaint costs far more than a line of text: lines that come faster
  // than the screen can show them share one.
  static QElapsedTimer s_since;
  if (!bForce && s_since.isValid() && s_since.elapsed() < 15) return;
  // Comes before the events are processed, so that the text held back is in its control when the
  // paint events run.
  AfxRichEdit::FlushAll();
  // While a window holds its input, whatever the user sends it is dropped
  // rather than kept for later, so nothing typed during a run acts after it.
  QCoreApplication::processEvents(AfxInputHeld() ? QEventLoop::AllEvents
                                                 : QEventLoop::ExcludeUserInputEvents);
  // Started after the events are done, so the time spent painting does not count towards the 15
  // ms.
  s_since.start();
}

// Shows the box and waits in an event loop of its own until the user answers. Only the icon bits
// of nType are used, and the result is IDOK in every case, also when there is no application and
// no box appears.
int AfxShowMessageBox(QWidget* owner, const QString& text, const QString& caption, UINT nType) {
  if (qApp == nullptr) return IDOK;
  QMessageBox box(owner);
  box.setWindowTitle(caption);
  // Without this Qt may take text that looks like markup for rich text and not show it as written.
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  switch (nType & MB_ICONMASK) {
    case MB_ICONSTOP: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
  }
  QPushButton* ok = box.addButton(QString::fromUtf8("确定"), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  // When the box goes, the window that was active before gets the keyboard
  // back, as it does on the desktop the program was made for.
  QPointer<QWidget> active = QApplication::activeWindow();
  if (active == nullptr) active = owner;
  // The transcript behind the box shows all that was written before it.
  AfxRichEdit::FlushAll();
  box.exec();
  // Other code can run while the box is open, and the window may have been destroyed by it; the
  // QPointer is null then. A hidden window is left alone.
  if (active && active->isVisible()) active->activateWindow();
  return IDOK;
}

// --- CWnd -----------------------------------------------------------------

CWnd::CWnd() : m_pImpl(new CWndPrivate) {}

// Reads the parent's controls, so the dialog must still exist here unless AfxDetach has cleared
// pParent.
CWnd::~CWnd() {
  // A control object that goes first leaves its dialog nothing to point at.
  if (CWnd* dlg = m_pImpl->pParent) {
    for (AfxControl& c : dlg->Impl().controls)
      if (c.pBound == this) c.pBound = nullptr;
  }
  delete m_pImpl;
}

// The end of the chain of message maps. The null base pointer stops the walk in DispatchMessage,
// and the entry with a null handler ends its empty table.
const AFX_MSGMAP* CWnd::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY s_entries[] = {{0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP s_map = {nullptr, s_entries};
  return &s_map;
}

const AFX_MSGMAP* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

// The handle is the object itself, given only while a widget is attached.
plat::HWND CWnd::GetSafeHwnd() { return m_pImpl->widget ? this : nullptr; }

BOOL CWnd::IsWindowCreated() const { return m_pImpl->widget ? TRUE : FALSE; }

int CWnd::GetDlgCtrlID() const { return m_pImpl->nID; }

CWnd* CWnd::GetParent() const { return m_pImpl->pParent; }

// Gives the object bound to the control, if there is one. Otherwise it makes an object of the
// class that fits the control on the first call and keeps it with the control, so later calls give
// the same pointer. The dialog owns that object; callers must not delete it.
CWnd* CWnd::GetDlgItem(int nID) const {
  AfxControl* c = AfxFindControl(this, nID);
  if (c == nullptr) return nullptr;
  if (c->pBound != nullptr) return c->pBound;
  if (!c->pTemporary) {
    // Made a std::string so that the comparisons below are of the characters, not of the pointers.
    const std::string cls = c->pTemplate->pszClass;
    if (cls == WC_COMBOBOX)
      c->pTemporary = std::make_unique<CComboBox>();
    else if (cls == WC_RICHEDIT)
      c->pTemporary = std::make_unique<CRichEditCtrl>();
    else if (cls == WC_BUTTON)
      c->pTemporary = std::make_unique<CButton>();
    else if (cls == WC_EDIT)
      c->pTemporary = std::make_unique<CEdit>();
    else if (cls == WC_STATIC)
      c->pTemporary = std::make_unique<CStatic>();
    else
      c->pTemporary = std::make_unique<CWnd>();
    // The dialog goes in as the parent, which is how EnableWindow on the control finds the place
    // where the dialog remembers its focus.
    AfxAttach(*c->pTemporary, c->widget, const_cast<CWnd*>(this), c->pTemplate);
  }
  return c->pTemporary.get();
}

BOOL CWnd::EnableWindow(BOOL bEnable) {
  QWidget* w = AfxGetWidget(this);
  if (w == nullptr) return FALSE;
  const BOOL wasDisabled = w->isEnabled() ? FALSE : TRUE;
  // A control disabled with the focus keeps it, to have it again when it is
  // enabled; the toolkit would hand the focus on to the next control.
  CWndPrivate& top = m_pImpl->pParent != nullptr ? m_pImpl->pParent->Impl() : *m_pImpl;
  // Must be asked before setEnabled, since Qt moves the focus away while disabling. A dialog
  // remembers one control, the last that was disabled with the focus.
  if (bEnable == FALSE && w->hasFocus()) top.focusWhileDisabled = w;
  w->setEnabled(bEnable != FALSE);
  if (bEnable != FALSE && top.focusWhileDisabled == w) {
    // Forgotten once used, so that enabling the control again later does not take the keyboard
    // from another one.
    top.focusWhileDisabled = nullptr;
    w->setFocus(Qt::OtherFocusReason);
  }
  return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
  QWidget* w = AfxGetWidget(this);
  return w != nullptr && w->isEnabled() ? TRUE : FALSE;
}

BOOL CWnd::IsWindowVisible() const {
  QWidget* w = AfxGetWidget(this);
  return w != nullptr && w->isVisible() ? TRUE : FALSE;
}

void CWnd::SetFocus() {
  QWidget* w = AfxGetWidget(this);
  if (w == nullptr) return;
  if (!w->window()->isActiveWindow()) w->window()->activateWindow();
  w->setFocus(Qt::OtherFocusReason);
}

// Also TRUE when a widget inside this one has the focus, so a dialog answers TRUE while one of its
// controls has the keyboard.
BOOL CWnd::HasFocus() const {
  QWidget* w = AfxGetWidget(this);
  if (w == nullptr) return FALSE;
  QWidget* f = QApplication::focusWidget();
  return f != nullptr && (f == w || w->isAncestorOf(f)) ? TRUE : FALSE;
}

// Asks for the editable kinds first, then the text kept in afxText, and the title of a top-level
// window last. A button or label therefore gives back its '&' marks as they were set. The string
// is empty when there is no widget.
void CWnd::GetWindowText(CString& rString) const {
  rString.Empty();
  QWidget* w = AfxGetWidget(this);
  if (w == nullptr) return;
  if (auto* rich = dynamic_cast<QPlainTextEdit*>(w)) {
    // Lines still held back by the control would otherwise be missing from the result.
    if (auto* own = dynamic_cast<AfxRichEdit*>(rich)) own->Flush();
    rString = AfxS(rich->toPlainText());
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    rString = AfxS(combo->currentText());
  } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    rString = AfxS(edit->text());
  } else if (w->property("afxText").isValid()) {
    rString = AfxS(LabelText(w));
  } else if (w->isWindow()) {
    rString = AfxS(w->windowTitle());
  }
}

int CWnd::GetWindowTextLength() const {
  CString s;
  GetWindowText(s);
  return s.GetLength();
}

// A label shows '&' as the mark of the next character; "&&" is one '&'.
static QString WithoutPrefix(const QString& s) {
  // "R&&D &x&" becomes "R&D x&": each '&' is skipped and the character after it copied, whatever
  // it is, while one at the very end has nothing to mark and stays.
  QString out;
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i] == QLatin1Char('&') && i + 1 < s.size()) ++i;
    out += s[i];
  }
  return out;
}

void AfxSetWidgetText(QWidget* w, const QString& text, DWORD_STYLE dwStyle);
QString AfxWrapButtonText(QAbstractButton* button, const QString& text);

// The order of the tests matters: a QCheckBox is also a QAbstractButton, so it has to be tried
// first to get its line breaks. A combo box that cannot be edited ignores the text.
void AfxSetWidgetText(QWidget* w, const QString& text, DWORD_STYLE dwStyle) {
  if (auto* rich = dynamic_cast<AfxRichEdit*>(w)) {
    rich->SetAllText(text);
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    if (combo->isEditable()) combo->setEditText(text);
  } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    edit->setText(text);
  } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
    w->setProperty("afxText", text);
    // afxText above keeps the text without the added breaks, so GetWindowText gives back what was
    // set.
    if ((dwStyle & BS_MULTILINE) != 0) {
      // A check box's label does not wrap by itself: break it where its
      // room ends, as a multi-line button does.
      box->setText(AfxWrapButtonText(box, text));
      // The breaks are for the eye; the name is read as one line.
      box->setAccessibleName(AfxWithoutMnemonics(text));
    } else {
      box->setText(text);
    }
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    w->setProperty("afxText", text);
    button->setText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
    w->setProperty("afxText", text);
    group->setTitle(text);
  } else if (auto* label = qobject_cast<QLabel*>(w)) {
    w->setProperty("afxText", text);
    label->setText(AfxLabelWidgetText(label, (dwStyle & SS_NOPREFIX) != 0 ? text : WithoutPrefix(text)));
  } else if (w->isWindow()) {
    w->setWindowTitle(text);
  }
}

void CWnd::SetWindowText(LPCTSTR lpszString) {
  if (QWidget* w = AfxGetWidget(this)) AfxSetWidgetText(w, AfxQ(lpszString), m_pImpl->dwStyle);
}

void CWnd::SetDlgItemText(int nID, LPCTSTR lpszString) {
  if (CWnd* p = GetDlgItem(nID)) p->SetWindowText(lpszString);
}

int CWnd::GetDlgItemText(int nID, CString& rString) const {
  rString.Empty();
  if (CWnd* p = GetDlgItem(nID)) p->GetWindowText(rString);
  return rString.GetLength();
}

// The box belongs to the top-level window even when this is called on a control; without a widget
// it has no owner.
int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
  QWidget* w = AfxGetWidget(this);
  QWidget* owner = w != nullptr ? w->window() : nullptr;
  return AfxShowMessageBox(owner, AfxQ(lpszText),
                           AfxQ(lpszCaption != nullptr ? lpszCaption : AfxGetAppName()), nType);
}

int CWnd::MessageBox(const std::string& text, const char* pszCaption, unsigned nType) {
  return MessageBox(text.c_str(), pszCaption, nType);
}

std::string CWnd::GetItemText(int nID) {
  CString s;
  GetDlgItemText(nID, s);
  return s;
}

void CWnd::SetItemText(int nID, const std::string& text) {
  SetDlgItemText(nID, text.c_str());
  // A missing control needs no test of its own: AfxGetWidget turns the null into null, and the
  // cast of that is null too.
  if (auto* rich = dynamic_cast<AfxRichEdit*>(AfxGetWidget(GetDlgItem(nID)))) rich->ShowNewest();
  UpdateWindow();
}

// A rich edit takes the new text alone at its end, so a long transcript is not set again for each
// line. Other controls are read, extended and set as a whole.
void CWnd::AppendItemText(int nID, const std::string& text) {
  QWidget* w = AfxGetWidget(GetDlgItem(nID));
  if (w == nullptr) return;
  if (auto* rich = dynamic_cast<AfxRichEdit*>(w)) {
    rich->AppendAtEnd(AfxQ(text));
  } else {
    CString s;
    GetDlgItem(nID)->GetWindowText(s);
    s += text;
    GetDlgItem(nID)->SetWindowText(s.c_str());
  }
  UpdateWindow();
}

static void MakeSystemMenu(CWndPrivate& d) {
  d.sysMenu.RemoveAll();
  const DWORD_STYLE style = d.pTemplate != nullptr ? d.pTemplate->dwStyle : 0;
  // Any one of the three styles brings in all four sizing entries; AfxTrackSystemMenu greys those
  // that the window's style or state does not allow.
  const bool sizes = (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME)) != 0;
  if (sizes) d.sysMenu.AppendMenu(MF_STRING, SC_RESTORE, "还原(&R)");
  d.sysMenu.AppendMenu(MF_STRING, SC_MOVE, "移动(&M)");
  if (sizes) {
    d.sysMenu.AppendMenu(MF_STRING, SC_SIZE, "大小(&S)");
    d.sysMenu.AppendMenu(MF_STRING, SC_MINIMIZE, "最小化(&N)");
    d.sysMenu.AppendMenu(MF_STRING, SC_MAXIMIZE, "最大化(&X)");
  }
  d.sysMenu.AppendMenu(MF_SEPARATOR);
  d.sysMenu.AppendMenu(MF_STRING, SC_CLOSE, "关闭(&C)\tAlt+F4");
  d.bSysMenuMade = true;
}

// The standard items are built on the first call and then kept, so changes made through the
// pointer last until a call with bRevert builds them anew in the same menu.
CMenu* CWnd::GetSystemMenu(BOOL bRevert) {
  CWndPrivate& d = *m_pImpl;
  if (d.pTemplate == nullptr || (d.pTemplate->dwStyle & WS_SYSMENU) == 0) return nullptr;
  if (bRevert != FALSE || !d.bSysMenuMade) MakeSystemMenu(d);
  return bRevert != FALSE ? nullptr : &d.sysMenu;
}

// Builds a Qt menu from the items each time it is shown, so the greying follows the window's
// present state, and waits for the user's choice.
void AfxTrackSystemMenu(CWnd* pWnd, const QPoint& globalPos) {
  QWidget* w = AfxGetWidget(pWnd);
  CMenu* pMenu = pWnd->GetSystemMenu(FALSE);
  if (w == nullptr || pMenu == nullptr) return;
  const DWORD_STYLE style = pWnd->Impl().pTemplate->dwStyle;
  const bool minimised = w->isMinimized();
  const bool maximised = w->isMaximized();
  QMenu menu(w);
  for (const CMenu::Item& item : pMenu->Items()) {
    if ((item.nFlags & MF_SEPARATOR) != 0) {
      menu.addSeparator();
      continue;
    }
    QString text = AfxQ(item.strText);
    QString shortcut;
    // Text after a tab is the shortcut: "关闭(&C)\tAlt+F4" becomes the label "关闭(&C)" and the key
    // Alt+F4.
    if (const qsizetype tab = text.indexOf(QLatin1Char('\t')); tab >= 0) {
      shortcut = text.mid(tab + 1);
      text = text.left(tab);
    }
    QAction* a = menu.addAction(text);
    if (!shortcut.isEmpty()) a->setShortcut(QKeySequence(shortcut));
    a->setData(QVariant::fromValue<qulonglong>(item.nID));
    // The state of the window can only take away from this: an item greyed by its flags stays
    // grey. Items with other ids go by their flags alone.
    bool enabled = (item.nFlags & (MF_GRAYED | MF_DISABLED)) == 0;
    switch (static_cast<UINT>(item.nID)) {
      case SC_RESTORE: enabled = enabled && (minimised || maximised); break;
      case SC_MOVE: enabled = enabled && !maximised; break;
      case SC_SIZE: enabled = enabled && (style & WS_THICKFRAME) != 0 && !maximised && !minimised; break;
      case SC_MINIMIZE: enabled = enabled && (style & WS_MINIMIZEBOX) != 0 && !minimised; break;
      case SC_MAXIMIZE: enabled = enabled && (style & WS_MAXIMIZEBOX) != 0 && !maximised; break;
      default: break;
    }
    a->setEnabled(enabled);
  }
  QPointer<QWidget> alive(w);
  QAction* chosen = menu.exec(globalPos);
  // The window may have been destroyed while the menu was open, and pWnd must not be used then.
  if (chosen == nullptr || !alive) return;
  const QPoint p = globalPos;
  // Goes through the message map, so the window's own handler sees the choice before the default
  // does. The position is packed as x in the low 16 bits and y in the high 16: (300, 200) gives
  // 200 * 65536 + 300 = 13107500.
  pWnd->DispatchMessage(WM_SYSCOMMAND, static_cast<WPARAM>(chosen->data().toULongLong()),
                        static_cast<LPARAM>((p.x() & 0xFFFF) | ((p.y() & 0xFFFF) << 16)));
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
  CWndPrivate& d = *m_pImpl;
  HICON& slot = bBigIcon != FALSE ? d.hIconBig : d.hIconSmall;
  HICON previous = slot;
  slot = hIcon;
  // Both sizes are put together again each time, because setWindowIcon replaces the whole icon. On
  // a control the handle is only stored.
  if (QWidget* w = AfxGetWidget(this); w != nullptr && w->isWindow()) {
    QIcon icon;
    if (AfxIcon* big = AfxIconFromHandle(d.hIconBig)) icon.addPixmap(big->big);
    if (AfxIcon* small = AfxIconFromHandle(d.hIconSmall)) icon.addPixmap(small->small);
    w->setWindowIcon(icon);
  }
  return previous;
}

HICON CWnd::GetIcon(BOOL bBigIcon) const {
  return bBigIcon != FALSE ? m_pImpl->hIconBig : m_pImpl->hIconSmall;
}

void CWnd::GetClientRect(LPRECT lpRect) const {
  if (lpRect == nullptr) return;
  QWidget* w = AfxGetWidget(this);
  *lpRect = RECT{0, 0, w != nullptr ? w->width() : 0, w != nullptr ? w->height() : 0};
}

BOOL CWnd::IsIconic() const {
  QWidget* w = AfxGetWidget(this);
  return w != nullptr && w->isMinimized() ? TRUE : FALSE;
}

BOOL CWnd::IsZoomed() const {
  QWidget* w = AfxGetWidget(this);
  return w != nullptr && w->isMaximized() ? TRUE : FALSE;
}

// The direction goes into dx, and DoDataExchange does the moving; a refused field comes back
// through m_bFailed.
BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  DoDataExchange(&dx);
  return dx.m_bFailed ? FALSE : TRUE;
}

// May return without painting, because of the time limit in AfxPumpPaint; otherwise waiting timers
// and queued calls can run inside it.
void CWnd::UpdateWindow() {
  // Paints what is out of date, as the desktop's UpdateWindow does; a control
  // whose text changed has marked itself already, and repainting the whole
  // window for each transcript line painted every control again each frame.
  AfxPumpPaint();
}

// Holds nest: after two calls it takes two of EndModalState to let input through again.
void CWnd::BeginModalState() {
  ++m_pImpl->nInputHold;
  ++g_nInputHeld;
}

void CWnd::EndModalState() {
  // A call too many changes nothing, so it cannot use up the hold of another window in the shared
  // count.
  if (m_pImpl->nInputHold == 0) return;
  // What the user sent meanwhile is dropped now, before input flows again.
  if (m_pImpl->nInputHold == 1) AfxPumpPaint(true);
  --m_pImpl->nInputHold;
  --g_nInputHeld;
}

void CWnd::OnCancelWhileHeld(BOOL) {}

void CWnd::DoDataExchange(CDataExchange*) {}

// Runs the handler at once, inside this call; nothing is queued.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return DispatchMessage(message, wParam, lParam);
}

// Walks from the most derived map to the base, and the first entry that fits ends the search with
// its result. The default processing then runs only if the handler calls it.
LRESULT CWnd::DispatchMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
       map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfnCall != nullptr; ++e) {
      if (e->nMessage != message) continue;
      // WM_COMMAND carries the notification code in the high word of wParam and the control id in
      // the low word; both must fit the entry. Other messages match by number alone.
      if (message == WM_COMMAND &&
          (e->nCode != HIWORD(wParam) || LOWORD(wParam) < e->nID || LOWORD(wParam) > e->nLastID))
        continue;
      return e->pfnCall(this, wParam, lParam);
    }
  }
  return DefWindowProc(message, wParam, lParam);
}

// Calls DefWindowProc directly; going through DispatchMessage would find the same map entry again
// and never end.
void CWnd::OnSysCommand(UINT nID, LPARAM lParam) {
  DefWindowProc(WM_SYSCOMMAND, nID, lParam);
}

void CWnd::OnPaint() { DefWindowProc(WM_PAINT, 0, 0); }

HCURSOR CWnd::OnQueryDragIcon() {
  return reinterpret_cast<HCURSOR>(DefWindowProc(WM_QUERYDRAGICON, 0, 0));
}

void AfxFixDialogSize(QWidget* w, const QSize& client, bool bFixed);

// A fixed size sets the least and the greatest size alike. Otherwise the laid-out size stays the
// least, and the greatest is lifted to Qt's own limit so that the window can grow.
void AfxFixDialogSize(QWidget* w, const QSize& client, bool bFixed) {
  if (bFixed) {
    w->setFixedSize(client);
  } else {
    w->setMinimumSize(client);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  QWidget* w = AfxGetWidget(this);
  switch (message) {
    case WM_SYSCOMMAND: {
      if (w == nullptr) return 0;
      const bool sizable = m_pImpl->pTemplate != nullptr &&
                           (m_pImpl->pTemplate->dwStyle & WS_THICKFRAME) != 0;
      // The low four bits are not part of the command: 0xF012 is handled as 0xF010.
      switch (static_cast<UINT>(wParam) & 0xFFF0) {
        case SC_CLOSE:
          // A dialog gets its close as a click on Cancel, so its own IDCANCEL handler decides what
          // happens; other windows close directly.
          if (IsDialogWindow(this))
            DispatchMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
          else
            w->close();
          break;
        case SC_MINIMIZE: w->showMinimized(); break;
        case SC_MAXIMIZE:
          // No sizing border: the window grows, the controls stay as laid out.
          if (!sizable) AfxFixDialogSize(w, m_pImpl->clientSize, false);
          w->showMaximized();
          break;
        case SC_RESTORE:
          w->showNormal();
          // Puts back the fixed size that maximizing lifted. Without a laid-out size there is
          // nothing to fix the window to.
          if (!sizable && !m_pImpl->clientSize.isEmpty()) AfxFixDialogSize(w, m_pImpl->clientSize, true);
          break;
        case SC_MOVE:
          // The window system carries out the move with the pointer; there is no handle until the
          // window has a native one.
          if (QWindow* h = w->windowHandle()) h->startSystemMove();
          break;
        case SC_SIZE:
          if (QWindow* h = w->windowHandle(); h != nullptr && sizable)
            h->startSystemResize(Qt::RightEdge | Qt::BottomEdge);
          break;
        case SC_KEYMENU:
        case SC_MOUSEMENU:
          AfxTrackSystemMenu(this, w->mapToGlobal(QPoint(0, 0)));
          break;
        default: break;
      }
      return 0;
    }
    case WM_ICONERASEBKGND:
      if (CDCPrivate* dc = AfxDCFromHandle(reinterpret_cast<HDC>(wParam));
          w != nullptr && dc != nullptr && dc->painter != nullptr)
        dc->painter->fillRect(w->rect(), w->palette().window());
      return 1;
    case CB_ADDSTRING:
      if (auto* combo = dynamic_cast<AfxComboBox*>(w))
        return combo->AddString(AfxQ(reinterpret_cast<const char*>(lParam)));
      return CB_ERR;
    case CB_GETCURSEL:
      if (auto* combo = dynamic_cast<AfxComboBox*>(w)) return combo->currentIndex() >= 0 ? combo->currentIndex() : CB_ERR;
      return CB_ERR;
    case BM_GETCHECK:
      if (auto* box = qobject_cast<QAbstractButton*>(w)) return box->isChecked() ? BST_CHECKED : BST_UNCHECKED;
      return BST_UNCHECKED;
    // Messages without a case, WM_PAINT and WM_QUERYDRAGICON among them, give 0, so the default
    // OnQueryDragIcon gives a null cursor.
    default:
      return 0;
  }
}
