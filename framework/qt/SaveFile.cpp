// Asking where to save, for a view window.
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include "framework/qt/AfxQt.h"
#include "framework/qt/AfxViewQt.h"

BOOL CViewWnd::PromptSaveFile(LPCTSTR lpszProposed, LPCTSTR lpszFilter, LPCTSTR lpszExt, CString& strPath) {
  CViewWndPrivate& d = *m_pImpl;
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
  const QString ext = AfxQ(lpszExt);
  QFileDialog dlg(d.widget.data(), QStringLiteral("另存为"), QDir(folder).filePath(AfxQ(lpszProposed)),
                  AfxQ(lpszFilter) + QStringLiteral(" (*.") + ext + QStringLiteral(")"));
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setFileMode(QFileDialog::AnyFile);
  dlg.setDefaultSuffix(ext);
  dlg.setWindowModality(Qt::ApplicationModal);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return FALSE;
  strPath = AfxS(dlg.selectedFiles().front());
  return TRUE;
}
