// Building a dialog's window and controls from its template, and placing it.
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>

#include <algorithm>

#include "framework/qt/AfxQt.h"

namespace {

// Turns a dialog template into a live window and places it on the screen. The dialog's font is set
// first, because its base units scale the template's coordinates; the window's state is then
// recorded in the dialog's CWndPrivate, and each item becomes a child widget whose clicks and
// edits go back to the dialog as WM_COMMAND messages. Centring is a separate step that works from
// the window's size, so it comes after the build. The template is kept by pointer and must outlive
// the window.
QWidget* CreateControl(CDialog* pDlg, QDialog* dlg, const DialogItemTemplate& item, const QSize& base) {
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
      auto* box = new AfxCheckBox(dlg);
      // Not checkable, so a click still reports BN_CLICKED but does not toggle the box itself.
      if (type == BS_CHECKBOX) box->setCheckable(false);
      QObject::connect(box, &QCheckBox::clicked, dlg, [command] { command(BN_CLICKED); });
      w = box;
    } else {
      auto* button = new QPushButton(dlg);
      // Qt makes a dialog's push buttons auto-default, which would move the default to whichever
      // has the focus; here only BS_DEFPUSHBUTTON sets it.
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
    // With a font 16 pixels high the box takes 24 and a row 18, so a template height of 100 shows
    // (100 - 24) / 18 = 4 rows; a shorter template still gets one.
    combo->setMaxVisibleItems(std::max(1, (r.height() - boxHeight) / itemHeight));
    w = combo;
    w->setGeometry(r.x(), r.y(), r.width(), boxHeight);
  } else if (cls == WC_RICHEDIT || (cls == WC_EDIT && (style & ES_MULTILINE) != 0)) {
    w = new AfxRichEdit(dlg, style);
  } else if (cls == WC_EDIT) {
    auto* edit = new QLineEdit(dlg);
    edit->setFrame((style & WS_BORDER) != 0);
    // A line edit holds one validator, so the digit check wins over the width limit when the style
    // calls for both.
    if ((style & ES_NUMBER) != 0)
      edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    else if ((style & ES_AUTOHSCROLL) == 0)
      edit->setValidator(new AfxWidthLimit(edit));
    edit->setReadOnly((style & ES_READONLY) != 0);
    QObject::connect(edit, &QLineEdit::textEdited, dlg, [command] { command(EN_CHANGE); });
    w = edit;
  } else {
    auto* label = new AfxLabel(dlg);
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
  // Labels and group boxes stay out of the tab order even with WS_TABSTOP; AfxCreateDialogWindow
  // chains just the StrongFocus widgets.
  if ((style & WS_TABSTOP) != 0 && focus != Qt::NoFocus) focus = Qt::StrongFocus;
  w->setFocusPolicy(focus);
  w->setEnabled((style & WS_DISABLED) == 0);
  // An explicit hide outlasts the showing of the parent, which would otherwise show the child too.
  if ((style & WS_VISIBLE) == 0) w->hide();
  const bool isIcon = cls == WC_STATIC && (style & SS_TYPEMASK) == SS_ICON;
  if (cls != WC_COMBOBOX && cls != WC_RICHEDIT && cls != WC_EDIT && !isIcon)
    AfxSetWidgetText(w, AfxQ(item.pszText), style);
  if (isIcon) {
    if (AfxIcon* icon = AfxIconFromHandle(
            AfxGetApp() != nullptr ? AfxGetApp()->LoadIcon(static_cast<UINT>(item.nImage)) : nullptr)) {
      static_cast<QLabel*>(w)->setPixmap(icon->big);
      // The icon's own size replaces the template's; with no icon the label keeps the template's
      // rectangle.
      w->resize(icon->big.size());
    }
  }
  return w;
}

}  // namespace

QDialog* AfxCreateDialogWindow(CDialog* pDlg, const DialogTemplate& t, QWidget* owner) {
  auto* dlg = new AfxDialogWidget(pDlg, owner);
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
  // WS_CAPTION is more than one bit, so all of them must be set; WS_BORDER alone gives no title.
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
  // Stored because changeEvent fixes the size again from it when the window returns to its normal
  // state.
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
  QScreen* screen =
      owner != nullptr && owner->screen() != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const QSize size = dlg->frameGeometry().size().expandedTo(dlg->size());
  QPoint centre = area.center();
  // A hidden or minimised owner is no place to centre on, so the screen's centre stands.
  if (owner != nullptr && owner->isVisible() && !owner->isMinimized()) centre = owner->frameGeometry().center();
  QRect r(QPoint(centre.x() - size.width() / 2, centre.y() - size.height() / 2), size);
  // Kept inside the work area.
  if (r.right() > area.right()) r.moveRight(area.right());
  if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
  // Left and top come last so that they win when the dialog is larger than the area: 900 wide on
  // an 800-pixel area starting at 0, its left edge goes from -51 to -100 by the right-hand check,
  // then to 0.
  if (r.left() < area.left()) r.moveLeft(area.left());
  if (r.top() < area.top()) r.moveTop(area.top());
  dlg->move(r.topLeft());
}
