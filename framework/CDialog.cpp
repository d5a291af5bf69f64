#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTextLayout>

#include "Accessibility.h"
#include "AfxQt.h"

void AfxSetWidgetText(QWidget* w, const QString& text, DWORD_STYLE dwStyle);
void AfxFixDialogSize(QWidget* w, const QSize& client, bool bFixed);

namespace {

bool IsUserInput(QEvent::Type t) {
  switch (t) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The dialog's window: turns the toolkit's events into the dialog's messages
// and gives it the keyboard of a dialog box.
class AfxDialogWidget : public QDialog {
 public:
  AfxDialogWidget(CDialog* pDlg, QWidget* owner) : QDialog(owner), m_pDlg(pDlg) {}

  bool eventFilter(QObject* obj, QEvent* e) override {
    if (!obj->isWidgetType() || static_cast<QWidget*>(obj)->window() != this) return false;
    if (m_pDlg->Impl().nInputHold > 0 && IsUserInput(e->type())) {
      // Input held off is dropped, but the user's two ways of asking the
      // window to give up what holds it are handed on.
      if (e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
          m_pDlg->OnCancelWhileHeld(FALSE);
      } else if (e->type() == QEvent::Close && obj == this) {
        // Left accepted, a dropped close event would still hide the window.
        e->ignore();
        m_pDlg->OnCancelWhileHeld(TRUE);
      }
      return true;
    }
    if (e->type() == QEvent::KeyPress) return OnKey(static_cast<QKeyEvent*>(e));
    return false;
  }

  void End(int nResult) {
    m_pDlg->Impl().bEnding = true;
    done(nResult);
    m_pDlg->Impl().bEnding = false;
  }

 protected:
  void closeEvent(QCloseEvent* e) override {
    if (m_pDlg->Impl().bEnding) {
      e->accept();
      return;
    }
    // The close box is the system menu's Close.
    e->ignore();
    m_pDlg->DispatchMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
  }

  void reject() override { m_pDlg->DispatchMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }
  void accept() override { m_pDlg->DispatchMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }

  void paintEvent(QPaintEvent*) override {
    CWndPrivate& d = m_pDlg->Impl();
    d.bInPaint = true;
    m_pDlg->DispatchMessage(WM_PAINT, 0, 0);
    d.bInPaint = false;
  }

  void contextMenuEvent(QContextMenuEvent* e) override {
    QWidget* under = childAt(e->pos());
    if (under == nullptr || qobject_cast<QLabel*>(under) != nullptr || qobject_cast<QGroupBox*>(under) != nullptr) {
      AfxTrackSystemMenu(m_pDlg, e->globalPos());
      e->accept();
      return;
    }
    e->ignore();
  }

  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::WindowStateChange && windowState() == Qt::WindowNoState) {
      const CWndPrivate& d = m_pDlg->Impl();
      if ((d.pTemplate->dwStyle & WS_THICKFRAME) == 0) AfxFixDialogSize(this, d.clientSize, true);
    }
    QDialog::changeEvent(e);
  }

 private:
  bool OnKey(QKeyEvent* e) {
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const int key = e->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier) {
      QWidget* focus = QApplication::focusWidget();
      // A push button with the focus takes Enter itself.
      if (auto* button = qobject_cast<QPushButton*>(focus); button != nullptr && button->window() == this) {
        if (button->isEnabled()) button->click();
        return true;
      }
      // A multi-line field that wants Enter keeps it.
      if (focus != nullptr) {
        for (const AfxControl& c : m_pDlg->Impl().controls)
          if (c.widget == focus && (c.pTemplate->dwStyle & (ES_MULTILINE | ES_WANTRETURN)) ==
                                       (ES_MULTILINE | ES_WANTRETURN) &&
              (std::string(c.pTemplate->pszClass) == WC_EDIT || std::string(c.pTemplate->pszClass) == WC_RICHEDIT))
            return false;
      }
      for (const AfxControl& c : m_pDlg->Impl().controls) {
        if (std::string(c.pTemplate->pszClass) == WC_BUTTON &&
            (c.pTemplate->dwStyle & BS_TYPEMASK) == BS_DEFPUSHBUTTON && c.widget) {
          if (auto* def = qobject_cast<QPushButton*>(c.widget.data()); def != nullptr && def->isEnabled())
            def->click();
          return true;
        }
      }
      m_pDlg->DispatchMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      return true;
    }
    if (key == Qt::Key_Escape && mods == Qt::NoModifier) {
      m_pDlg->DispatchMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return true;
    }
    if (key == Qt::Key_Space && mods == Qt::AltModifier) {
      m_pDlg->DispatchMessage(WM_SYSCOMMAND, SC_KEYMENU, ' ');
      return true;
    }
    return false;
  }

  CDialog* m_pDlg;
};

// --- Fonts and dialog units --------------------------------------------------

QFont AfxDialogFont(const DialogTemplate& t) {
  QFont font(AfxQ(t.pszFontFace));
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int dpi = screen != nullptr ? static_cast<int>(screen->logicalDotsPerInchY() + 0.5) : 96;
  font.setPixelSize(AfxMulDiv(t.nPointSize, dpi, 72));
  font.setWeight(t.nWeight >= 700 ? QFont::Bold : QFont::Normal);
  font.setItalic(t.bItalic);
  return font;
}

QSize AfxBaseUnits(const QFont& font) {
  // The average width of the Latin letters, rounded, and the font's height.
  const QFontMetrics fm(font);
  const int cx = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return QSize((cx / 26 + 1) / 2, fm.height());
}

QRect AfxDialogUnitsToPixels(const QSize& base, int x, int y, int cx, int cy) {
  return QRect(AfxMulDiv(x, base.width(), 4), AfxMulDiv(y, base.height(), 8),
               AfxMulDiv(cx, base.width(), 4), AfxMulDiv(cy, base.height(), 8));
}

// --- Check boxes and group boxes ----------------------------------------------

namespace {

// Check boxes with the box and the gap of the desktop the dialogs were laid
// out for: a 13-pixel box and 4 pixels before the label. The toolkit's own
// box and gap are wider, and a label that fills its template width, as many
// do, would lose its last character.
class AfxCheckBoxStyle : public QProxyStyle {
 public:
  explicit AfxCheckBoxStyle(QStyle* base) : QProxyStyle(base) {}

  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    switch (metric) {
      case PM_IndicatorWidth:
      case PM_IndicatorHeight: return Scaled(13, widget);
      case PM_CheckBoxLabelSpacing: return Scaled(4, widget);
      default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
  }

 private:
  static int Scaled(int n, const QWidget* widget) {
    const int dpi = widget != nullptr ? widget->logicalDpiY() : 96;
    return AfxMulDiv(n, dpi, 96);
  }
};

QStyle* CheckBoxStyle() {
  // One for every check box, going with the application.
  static QPointer<QStyle> s_style;
  if (!s_style) {
    QStyle* base = QStyleFactory::create(QApplication::style()->name());
    s_style = new AfxCheckBoxStyle(base);
    s_style->setParent(qApp);
  }
  return s_style.data();
}

// A group box as the dialogs expect it: the frame's top line runs through
// the middle of the title, which sits on it near the left end. The toolkit's
// own puts the title above the frame, which then starts a line lower and
// crowds what it frames.
class AfxGroupBox : public QGroupBox {
 public:
  explicit AfxGroupBox(QWidget* parent) : QGroupBox(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QFontMetrics fm(font());
    const QRect frame = rect().adjusted(0, fm.height() / 2, 0, 0);
    // An etched line: its shadow, and its light one pixel in.
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(frame.adjusted(0, 0, -2, -2));
    p.setPen(palette().color(QPalette::Light));
    p.drawRect(frame.adjusted(1, 1, -1, -1));
    const QString text = title();
    if (text.isEmpty()) return;
    const int gap = std::max(1, fm.height() / 6);
    const QRect shown = fm.boundingRect(QRect(0, 0, width(), fm.height()), Qt::TextShowMnemonic, text);
    const QRect behind(fm.height() * 2 / 3 - gap, 0, shown.width() + 2 * gap, fm.height());
    p.fillRect(behind, palette().window());
    style()->drawItemText(&p, behind, Qt::AlignCenter | Qt::TextShowMnemonic, palette(), isEnabled(), text,
                          QPalette::WindowText);
  }
};

}  // namespace

// The label of a multi-line button, broken into the lines it shows: at the
// places where a line may break (between words, between ideographs, never
// before closing punctuation), each line as long as the label's room allows.
QString AfxWrapButtonText(QAbstractButton* button, const QString& text);

QString AfxWrapButtonText(QAbstractButton* button, const QString& text) {
  int room = button->width();
  if (auto* box = qobject_cast<QCheckBox*>(button)) {
    QStyleOptionButton opt;
    opt.initFrom(box);
    opt.rect = box->rect();
    room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, box).width();
  }
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  QStringList lines;
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    QTextLayout layout(paragraph, button->font());
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(room);
      // The blank where a line breaks does not show.
      QString part = paragraph.mid(line.textStart(), line.textLength());
      while (part.size() > 1 && part.back() == QLatin1Char(' ')) part.chop(1);
      lines << part;
    }
    layout.endLayout();
    if (paragraph.isEmpty()) lines << QString();
  }
  return lines.join(QLatin1Char('\n'));
}

// --- Building a dialog from its template --------------------------------------

static QWidget* CreateControl(CDialog* pDlg, QDialog* dlg, const DialogItemTemplate& item, const QSize& base) {
  const std::string cls = item.pszClass;
  const DWORD_STYLE style = item.dwStyle;
  const QRect r = AfxDialogUnitsToPixels(base, item.x, item.y, item.cx, item.cy);
  const int nID = item.nID;
  const auto command = [pDlg, nID](UINT code) {
    pDlg->DispatchMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(nID), static_cast<WORD>(code)), 0);
  };
  QWidget* w = nullptr;
  Qt::FocusPolicy focus = Qt::ClickFocus;

  if (cls == WC_BUTTON) {
    const DWORD_STYLE type = style & BS_TYPEMASK;
    if (type == BS_GROUPBOX) {
      auto* group = new AfxGroupBox(dlg);
      // A frame drawn round other controls takes neither clicks nor focus.
      group->setAttribute(Qt::WA_TransparentForMouseEvents);
      w = group;
      focus = Qt::NoFocus;
    } else if (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX) {
      auto* box = new QCheckBox(dlg);
      box->setStyle(CheckBoxStyle());
      if (type == BS_CHECKBOX) box->setCheckable(false);
      QObject::connect(box, &QCheckBox::clicked, dlg, [command] { command(BN_CLICKED); });
      w = box;
    } else {
      auto* button = new QPushButton(dlg);
      button->setAutoDefault(false);
      button->setDefault(type == BS_DEFPUSHBUTTON);
      QObject::connect(button, &QPushButton::clicked, dlg, [command] { command(BN_CLICKED); });
      w = button;
    }
  } else if (cls == WC_COMBOBOX) {
    auto* combo = new AfxComboBox(dlg, style);
    combo->m_notify = command;
    // The template's height includes the dropped list; the box itself is as
    // tall as its font needs.
    const int boxHeight = QFontMetrics(dlg->font()).height() + 8;
    const int itemHeight = QFontMetrics(dlg->font()).height() + 2;
    combo->setMaxVisibleItems(std::max(1, (r.height() - boxHeight) / itemHeight));
    w = combo;
    w->setGeometry(r.x(), r.y(), r.width(), boxHeight);
  } else if (cls == WC_RICHEDIT || (cls == WC_EDIT && (style & ES_MULTILINE) != 0)) {
    w = new AfxRichEdit(dlg, style);
  } else if (cls == WC_EDIT) {
    auto* edit = new QLineEdit(dlg);
    edit->setFrame((style & WS_BORDER) != 0);
    if ((style & ES_NUMBER) != 0)
      edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    else if ((style & ES_AUTOHSCROLL) == 0)
      edit->setValidator(new AfxWidthLimit(edit));
    edit->setReadOnly((style & ES_READONLY) != 0);
    QObject::connect(edit, &QLineEdit::textEdited, dlg, [command] { command(EN_CHANGE); });
    w = edit;
  } else {
    auto* label = new QLabel(dlg);
    label->setTextFormat(Qt::PlainText);
    const DWORD_STYLE type = style & SS_TYPEMASK;
    if (type == SS_ICON) {
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    } else {
      label->setWordWrap(true);
      label->setAlignment((type == SS_CENTER   ? Qt::AlignHCenter
                           : type == SS_RIGHT ? Qt::AlignRight
                                              : Qt::AlignLeft) |
                          Qt::AlignTop);
    }
    w = label;
    focus = Qt::NoFocus;
  }

  if (!(cls == WC_COMBOBOX)) w->setGeometry(r);
  // Tests find a control's widget by its id.
  w->setProperty("afxID", nID);
  if ((style & WS_TABSTOP) != 0 && focus != Qt::NoFocus) focus = Qt::StrongFocus;
  w->setFocusPolicy(focus);
  w->setEnabled((style & WS_DISABLED) == 0);
  if ((style & WS_VISIBLE) == 0) w->hide();
  const bool isIcon = cls == WC_STATIC && (style & SS_TYPEMASK) == SS_ICON;
  if (cls != WC_COMBOBOX && cls != WC_RICHEDIT && cls != WC_EDIT && !isIcon)
    AfxSetWidgetText(w, AfxQ(item.pszText), style);
  if (isIcon) {
    if (AfxIcon* icon = AfxIconFromHandle(AfxGetApp() != nullptr
                                              ? AfxGetApp()->LoadIcon(static_cast<UINT>(item.nImage))
                                              : nullptr)) {
      static_cast<QLabel*>(w)->setPixmap(icon->big);
      w->resize(icon->big.size());
    }
  }
  return w;
}

QDialog* AfxCreateDialogWindow(CDialog* pDlg, const DialogTemplate& t, QWidget* owner) {
  auto* dlg = new AfxDialogWidget(pDlg, owner);
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
  if ((t.dwStyle & WS_CAPTION) == WS_CAPTION) flags |= Qt::WindowTitleHint;
  if ((t.dwStyle & WS_SYSMENU) != 0) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if ((t.dwStyle & WS_MINIMIZEBOX) != 0 && (t.dwStyle & WS_SYSMENU) != 0) flags |= Qt::WindowMinimizeButtonHint;
  if ((t.dwStyle & WS_MAXIMIZEBOX) != 0 && (t.dwStyle & WS_SYSMENU) != 0) flags |= Qt::WindowMaximizeButtonHint;
  dlg->setWindowFlags(flags);
  dlg->setWindowTitle(AfxQ(t.pszCaption));
  dlg->setFont(AfxDialogFont(t));
  dlg->setSizeGripEnabled(false);

  const QSize base = AfxBaseUnits(dlg->font());
  CWndPrivate& d = pDlg->Impl();
  d.widget = dlg;
  d.pTemplate = &t;
  d.dwStyle = t.dwStyle;
  d.clientSize = AfxDialogUnitsToPixels(base, 0, 0, t.cx, t.cy).size();
  AfxFixDialogSize(dlg, d.clientSize, (t.dwStyle & WS_THICKFRAME) == 0);
  dlg->resize(d.clientSize);

  d.controls.clear();
  d.controls.reserve(static_cast<std::size_t>(t.nItems));
  QWidget* previousStop = nullptr;
  for (int i = 0; i < t.nItems; ++i) {
    const DialogItemTemplate& item = t.pItems[i];
    AfxControl c;
    c.pTemplate = &item;
    c.widget = CreateControl(pDlg, dlg, item, base);
    // Template order is the tab order.
    if (c.widget->focusPolicy() == Qt::StrongFocus) {
      if (previousStop != nullptr) QWidget::setTabOrder(previousStop, c.widget);
      previousStop = c.widget;
    }
    // A group box lies under what it frames.
    if (qobject_cast<QGroupBox*>(c.widget.data()) != nullptr) c.widget->lower();
    d.controls.push_back(std::move(c));
  }
  AfxMakeAccessible(dlg, d.controls, base);
  return dlg;
}

void AfxCentreDialog(QWidget* dlg, QWidget* owner) {
  QScreen* screen = owner != nullptr && owner->screen() != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const QSize size = dlg->frameGeometry().size().expandedTo(dlg->size());
  QPoint centre = area.center();
  if (owner != nullptr && owner->isVisible() && !owner->isMinimized()) centre = owner->frameGeometry().center();
  QRect r(QPoint(centre.x() - size.width() / 2, centre.y() - size.height() / 2), size);
  // Kept inside the work area.
  if (r.right() > area.right()) r.moveRight(area.right());
  if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
  if (r.left() < area.left()) r.moveLeft(area.left());
  if (r.top() < area.top()) r.moveTop(area.top());
  dlg->move(r.topLeft());
}

// --- CDialog ---------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd) {}

// The control objects let go of their widgets before these go.
static void ReleaseControls(CWndPrivate& d) {
  for (AfxControl& c : d.controls) {
    if (c.pBound != nullptr) AfxDetach(*c.pBound);
    if (c.pTemporary) AfxDetach(*c.pTemporary);
  }
  std::vector<AfxControl> gone;
  gone.swap(d.controls);
}

CDialog::~CDialog() {
  CWndPrivate& d = Impl();
  ReleaseControls(d);
  delete d.widget.data();
}

INT_PTR CDialog::DoModal() {
  const DialogTemplate* t =
      m_pIndirect != nullptr ? m_pIndirect : FindDialogTemplate(static_cast<int>(m_nIDHelp));
  CWndPrivate& d = Impl();
  if (t == nullptr || qApp == nullptr || d.widget) return -1;

  // With no parent the main window owns the dialog, unless it is the main
  // window itself.
  CWnd* pOwner = m_pParentWnd;
  if (pOwner == nullptr && AfxGetMainWnd() != this) pOwner = AfxGetMainWnd();
  QWidget* owner = AfxGetWidget(pOwner);
  if (owner != nullptr) owner = owner->window();

  // Ending a modal dialog gives the keyboard back to the window that had it,
  // as on the desktop the dialogs were made for; a window manager may not.
  QPointer<QWidget> active = QApplication::activeWindow();
  if (active == nullptr) active = owner;

  QPointer<QDialog> dlg = AfxCreateDialogWindow(this, *t, owner);
  d.bEnded = false;
  d.nResult = -1;
  dlg->setWindowModality(Qt::ApplicationModal);
  qApp->installEventFilter(dlg);

  const BOOL bFocusFirst = OnInitDialog();
  if (!d.bEnded && dlg) {
    AfxCentreDialog(dlg, owner);
    dlg->show();
    AfxCentreDialog(dlg, owner);
    if (bFocusFirst != FALSE) {
      for (const AfxControl& c : d.controls) {
        if (c.widget && c.widget->focusPolicy() == Qt::StrongFocus && c.widget->isEnabled() &&
            c.widget->isVisible()) {
          c.widget->setFocus(Qt::TabFocusReason);
          break;
        }
      }
    }
    dlg->activateWindow();
    const int r = dlg->exec();
    if (!d.bEnded) d.nResult = r;
  }

  ReleaseControls(d);
  d.pTemplate = nullptr;
  if (dlg) {
    qApp->removeEventFilter(dlg);
    delete dlg.data();
  }
  d.widget = nullptr;
  while (d.nInputHold > 0) EndModalState();
  if (active && active->isVisible()) active->activateWindow();
  return d.nResult;
}

BOOL CDialog::InitModalIndirect(const DialogTemplate* pTemplate, CWnd* pParentWnd) {
  m_pIndirect = pTemplate;
  if (pParentWnd != nullptr) m_pParentWnd = pParentWnd;
  return pTemplate != nullptr ? TRUE : FALSE;
}

void CDialog::EndDialog(int nResult) {
  CWndPrivate& d = Impl();
  d.bEnded = true;
  d.nResult = nResult;
  if (auto* dlg = dynamic_cast<AfxDialogWidget*>(d.widget.data())) dlg->End(nResult);
}

BOOL CDialog::OnInitDialog() {
  // The template's initial strings go into their combo boxes, in order.
  const DialogTemplate* t = Impl().pTemplate;
  for (int i = 0; t != nullptr && i < t->nInit; ++i) {
    if (CWnd* p = GetDlgItem(t->pInit[i].nControlID))
      p->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t->pInit[i].pszText));
  }
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (UpdateData(TRUE) == FALSE) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }
