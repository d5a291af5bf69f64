// Asking where to save, and saying what went wrong, for a view window:
// neither runs a loop of its own. A run goes on in the loop that is
// running already, so a dialog shown from inside a run must leave it to
// that loop; its answer comes back as a signal.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QStandardPaths>

#include "framework/qt/AfxQt.h"
#include "framework/qt/AfxViewQt.h"

void CViewWnd::PromptSaveFile(LPCTSTR lpszProposed, LPCTSTR lpszFilter, LPCTSTR lpszExt, UINT nID) {
  CViewWndPrivate& d = *m_pImpl;
  if (d.prompt) {
    d.prompt->raise();
    d.prompt->activateWindow();
    return;
  }
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
  const QString ext = AfxQ(lpszExt);
  auto* dlg = new QFileDialog(d.widget.data(), QStringLiteral("另存为"), QDir(folder).filePath(AfxQ(lpszProposed)),
                              AfxQ(lpszFilter) + QStringLiteral(" (*.") + ext + QStringLiteral(")"));
  dlg->setAcceptMode(QFileDialog::AcceptSave);
  dlg->setFileMode(QFileDialog::AnyFile);
  dlg->setDefaultSuffix(ext);
  // Modal to the view and its owner only, and shown without a loop.
  dlg->setWindowModality(Qt::WindowModal);
  d.prompt = dlg;
  QObject::connect(dlg, &QDialog::finished, dlg, [this, dlg, nID](int result) {
    const QStringList files = dlg->selectedFiles();
    dlg->deleteLater();
    if (result == QDialog::Accepted && !files.isEmpty())
      CViewWndPrivate::SavePath(*this, nID, AfxS(files.front()).GetString());
  });
  dlg->open();
}

BOOL CViewWnd::PromptKeepsRunning() { return TRUE; }

void CViewWndPrivate::ShowNextBox() {
  if (box || boxesDue.empty()) return;
  const PendingBox next = boxesDue.front();
  boxesDue.pop_front();
  QWidget* boxOwner = widget ? widget.data() : owner.data();
  box = AfxMakeMessageBox(boxOwner, next.text, AfxQ(AfxGetAppName()), next.nType);
  box->setWindowModality(Qt::WindowModal);
  // When the box goes, the window that was active before gets the keyboard
  // back.
  QPointer<QWidget> active = QApplication::activeWindow();
  if (active == nullptr) active = boxOwner;
  QObject::connect(box, &QDialog::finished, box, [this, active] {
    box->deleteLater();
    box = nullptr;
    if (active && active->isVisible()) active->activateWindow();
    ShowNextBox();
  });
  AfxRichEdit::FlushAll();
  box->open();
}

int CViewWnd::MessageBox(LPCTSTR lpszText, UINT nType) {
  if (qApp == nullptr) return IDOK;
  m_pImpl->boxesDue.push_back({AfxQ(lpszText), nType});
  m_pImpl->ShowNextBox();
  return IDOK;
}
