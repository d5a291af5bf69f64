// Message boxes: owned by a window, or by none.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

#include "framework/qt/AfxQt.h"

QMessageBox* AfxMakeMessageBox(QWidget* owner, const QString& text, const QString& caption, UINT nType) {
  auto* box = new QMessageBox(owner);
  box->setWindowTitle(caption);
  box->setTextFormat(Qt::PlainText);
  box->setText(text);
  switch (nType & MB_ICONMASK) {
    case MB_ICONSTOP: box->setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box->setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box->setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box->setIcon(QMessageBox::Information); break;
    default: box->setIcon(QMessageBox::NoIcon); break;
  }
  QPushButton* ok = box->addButton(QString::fromUtf8("确定"), QMessageBox::AcceptRole);
  box->setDefaultButton(ok);
  box->setEscapeButton(ok);
  return box;
}

int AfxShowMessageBox(QWidget* owner, const QString& text, const QString& caption, UINT nType) {
  if (qApp == nullptr) return IDOK;
  std::unique_ptr<QMessageBox> box(AfxMakeMessageBox(owner, text, caption, nType));
  // When the box goes, the window that was active before gets the keyboard
  // back, as it does on the desktop the program was made for.
  QPointer<QWidget> active = QApplication::activeWindow();
  if (active == nullptr) active = owner;
  // The transcript behind the box shows all that was written before it.
  AfxRichEdit::FlushAll();
  box->exec();
  if (active && active->isVisible()) active->activateWindow();
  return IDOK;
}

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
  QWidget* w = AfxGetWidget(this);
  QWidget* owner = w != nullptr ? w->window() : nullptr;
  return AfxShowMessageBox(owner, AfxQ(lpszText), AfxQ(lpszCaption != nullptr ? lpszCaption : AfxGetAppName()),
                           nType);
}

int AfxDesktopMessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
  return AfxShowMessageBox(nullptr, AfxQ(lpszText), lpszCaption != nullptr ? AfxQ(lpszCaption) : AfxDesktopCaption(), nType);
}
