// CDialog: a modal dialog run on its template, from DoModal to EndDialog.
#include <QApplication>
#include <QPointer>

#include "framework/qt/AfxQt.h"

namespace {

// The control objects let go of their widgets before these go.
void ReleaseControls(CWndPrivate& d) {
  for (AfxControl& c : d.controls) {
    if (c.pBound != nullptr) AfxDetach(*c.pBound);
    if (c.pTemporary) AfxDetach(*c.pTemporary);
  }
  std::vector<AfxControl> gone;
  gone.swap(d.controls);
}

}  // namespace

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

void CDialog::EndDialog(int nResult) {
  CWndPrivate& d = Impl();
  d.bEnded = true;
  d.nResult = nResult;
  if (auto* dlg = dynamic_cast<AfxDialogWidget*>(d.widget.data())) dlg->End(nResult);
}

