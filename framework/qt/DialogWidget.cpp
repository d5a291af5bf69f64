// The dialog's window: toolkit events to messages, the dialog box keyboard.
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include "framework/qt/AfxQt.h"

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

AfxDialogWidget::AfxDialogWidget(CDialog* pDlg, QWidget* owner) : QDialog(owner), m_pDlg(pDlg) {}

bool AfxDialogWidget::eventFilter(QObject* obj, QEvent* e) {
  if (!obj->isWidgetType() || static_cast<QWidget*>(obj)->window() != this) return false;
  if (m_pDlg->Impl().nInputHold > 0 && IsUserInput(e->type())) {
    // Input held off is dropped, but the user's two ways of asking the
    // window to give up what holds it are handed on.
    if (e->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(e);
      if (key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
        m_pDlg->OnCancelWhileHeld(FALSE);
      else
        AfxHeldInput(m_pDlg, obj, e);
    } else if (e->type() == QEvent::ContextMenu) {
      AfxHeldInput(m_pDlg, obj, e);
    } else if (e->type() == QEvent::Close && obj == this) {
      // Left accepted, a dropped close event would still hide the window.
      e->ignore();
      m_pDlg->OnCancelWhileHeld(TRUE);
    }
    return true;
  }
  if (e->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(e);
    if (key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
        AfxEscapeOnlyStops(m_pDlg->Impl().esc, false, key->isAutoRepeat())) {
      m_pDlg->OnCancelWhileHeld(FALSE);
      return true;
    }
    return OnKey(static_cast<QKeyEvent*>(e));
  }
  // The Menu key has opened its menu already (OnKey); some platforms ask
  // for one again of their own.
  if (e->type() == QEvent::ContextMenu && e->spontaneous() &&
      static_cast<QContextMenuEvent*>(e)->reason() == QContextMenuEvent::Keyboard)
    return true;
  return false;
}

void AfxDialogWidget::End(int nResult) {
  m_pDlg->Impl().bEnding = true;
  done(nResult);
  m_pDlg->Impl().bEnding = false;
}

void AfxDialogWidget::closeEvent(QCloseEvent* e) {
  if (m_pDlg->Impl().bEnding) {
    e->accept();
    return;
  }
  // The close box is the system menu's Close.
  e->ignore();
  m_pDlg->DispatchMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
}

void AfxDialogWidget::reject() { m_pDlg->DispatchMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }

void AfxDialogWidget::accept() { m_pDlg->DispatchMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }

void AfxDialogWidget::paintEvent(QPaintEvent*) {
  CWndPrivate& d = m_pDlg->Impl();
  d.bInPaint = true;
  m_pDlg->DispatchMessage(WM_PAINT, 0, 0);
  d.bInPaint = false;
}

void AfxDialogWidget::contextMenuEvent(QContextMenuEvent* e) {
  // From the keyboard, a control that has no menu of its own passes the
  // request on: the window's menu opens, as Alt+Space opens it, which a
  // window manager may keep for its own.
  if (e->reason() == QContextMenuEvent::Keyboard) {
    m_pDlg->DispatchMessage(WM_SYSCOMMAND, SC_KEYMENU, ' ');
    e->accept();
    return;
  }
  QWidget* under = childAt(e->pos());
  if (under == nullptr || qobject_cast<QLabel*>(under) != nullptr || qobject_cast<QGroupBox*>(under) != nullptr) {
    AfxTrackSystemMenu(m_pDlg, e->globalPos());
    e->accept();
    return;
  }
  e->ignore();
}

void AfxDialogWidget::changeEvent(QEvent* e) {
  if (e->type() == QEvent::WindowStateChange && windowState() == Qt::WindowNoState) {
    const CWndPrivate& d = m_pDlg->Impl();
    if ((d.pTemplate->dwStyle & WS_THICKFRAME) == 0) AfxFixDialogSize(this, d.clientSize, true);
  }
  // A window manager may minimise a dialog that has no minimise box all the
  // same (openbox offers it for every window, and takes the owner with it,
  // out of the user's reach while the dialog holds it): it comes back.
  if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) != 0 &&
      m_pDlg->Impl().pTemplate != nullptr && (m_pDlg->Impl().pTemplate->dwStyle & WS_MINIMIZEBOX) == 0) {
    QTimer::singleShot(0, this, [this] {
      if ((windowState() & Qt::WindowMinimized) == 0) return;
      setWindowState(windowState() & ~Qt::WindowMinimized);
      show();
      raise();
      activateWindow();
    });
  }
  QDialog::changeEvent(e);
}

bool AfxDialogWidget::OnKey(QKeyEvent* e) {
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
        if (c.widget == focus &&
            (c.pTemplate->dwStyle & (ES_MULTILINE | ES_WANTRETURN)) == (ES_MULTILINE | ES_WANTRETURN) &&
            (std::string(c.pTemplate->pszClass) == WC_EDIT || std::string(c.pTemplate->pszClass) == WC_RICHEDIT))
          return false;
    }
    for (const AfxControl& c : m_pDlg->Impl().controls) {
      if (std::string(c.pTemplate->pszClass) == WC_BUTTON && (c.pTemplate->dwStyle & BS_TYPEMASK) == BS_DEFPUSHBUTTON &&
          c.widget) {
        if (auto* def = qobject_cast<QPushButton*>(c.widget.data()); def != nullptr && def->isEnabled()) def->click();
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
  if ((key == Qt::Key_F10 && mods == Qt::ShiftModifier) || (key == Qt::Key_Menu && mods == Qt::NoModifier)) {
    KeyboardContextMenu();
    return true;
  }
  return false;
}

// The context menu of the control with the focus: its own where it has one
// (the host box's edit menu), otherwise the window's (contextMenuEvent).
void AfxDialogWidget::KeyboardContextMenu() {
  QWidget* target = QApplication::focusWidget();
  if (target == nullptr || target->window() != this) target = this;
  const QRect caret = target->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  const QPoint at = caret.isValid() ? caret.center() : target->rect().center();
  QContextMenuEvent request(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at), Qt::NoModifier);
  QCoreApplication::sendEvent(target, &request);
}
