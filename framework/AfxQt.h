// The framework's insides over Qt. Only the framework's sources and the tests
// that look at real widgets include this; the dialogs never do.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QIcon>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QTextCharFormat>
#include <QValidator>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Afx.h"
#include "DialogTemplate.h"

class CDialog;

inline QString AfxQ(const char* psz) { return QString::fromUtf8(psz != nullptr ? psz : ""); }
inline QString AfxQ(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline CString AfxS(const QString& s) {
  const QByteArray u = s.toUtf8();
  return CString(std::string(u.constData(), static_cast<std::size_t>(u.size())));
}

// a * b / c, rounded half away from zero, as dialog units are converted.
int AfxMulDiv(int a, int b, int c);

// An icon of the resources: both images, and the big one for drawing.
struct AfxIcon {
  QIcon icon;
  QPixmap big;
  QPixmap small;
};
AfxIcon* AfxIconFromHandle(HICON h);

// One control of a dialog, in template order.
struct AfxControl {
  const DialogItemTemplate* pTemplate = nullptr;
  QPointer<QWidget> widget;
  CWnd* pBound = nullptr;           // the object DDX_Control attached
  std::unique_ptr<CWnd> pTemporary;  // what GetDlgItem hands out otherwise
};

class CWndPrivate {
 public:
  QPointer<QWidget> widget;
  CWnd* pParent = nullptr;  // for a control: its dialog
  int nID = 0;
  DWORD_STYLE dwStyle = 0;
  const char* pszClass = "";

  // Dialogs.
  const DialogTemplate* pTemplate = nullptr;
  std::vector<AfxControl> controls;
  QSize clientSize;
  CMenu sysMenu;
  bool bSysMenuMade = false;
  HICON hIconBig = nullptr;
  HICON hIconSmall = nullptr;
  int nInputHold = 0;
  QPointer<QWidget> focusWhileDisabled;
  bool bInPaint = false;
  bool bEnding = false;
  bool bEnded = false;
  int nResult = -1;
};

// A device context: the painter of a window while it paints.
class QPainter;
class CDCPrivate {
 public:
  QPainter* painter = nullptr;
  QWidget* widget = nullptr;
};
inline CDCPrivate* AfxDCFromHandle(HDC h) { return reinterpret_cast<CDCPrivate*>(h); }

QWidget* AfxGetWidget(const CWnd* pWnd);
// The control of a dialog with id nID (the first in template order).
AfxControl* AfxFindControl(const CWnd* pDlg, int nID);
// Attaches a control object to its widget.
void AfxAttach(CWnd& wnd, QWidget* widget, CWnd* pParent, const DialogItemTemplate* pItem);
void AfxDetach(CWnd& wnd);

// The dialog font of a template and its base units in pixels.
QFont AfxDialogFont(const DialogTemplate& t);
QSize AfxBaseUnits(const QFont& font);
QRect AfxDialogUnitsToPixels(const QSize& base, int x, int y, int cx, int cy);

// Builds the dialog's window and its controls from its template.
QDialog* AfxCreateDialogWindow(CDialog* pDlg, const DialogTemplate& t, QWidget* owner);
// Where a dialog opens: centred on its owner or in the work area.
void AfxCentreDialog(QWidget* dlg, QWidget* owner);
// Shows a window's system menu at a point of the screen; the chosen item
// comes back to the window as WM_SYSCOMMAND.
void AfxTrackSystemMenu(CWnd* pWnd, const QPoint& globalPos);
// Messages for a window's user: the owner may be null.
int AfxShowMessageBox(QWidget* owner, const QString& text, const QString& caption, UINT nType);
// Repaints what is pending, at most about once a frame unless forced; user
// input stays out, and is dropped while a window holds it.
void AfxPumpPaint(bool bForce = false);
bool AfxInputHeld();

// The widgets, for the framework and its tests.
class AfxDialogWidget;

class AfxRichEdit : public QPlainTextEdit {
 public:
  AfxRichEdit(QWidget* parent, DWORD_STYLE dwStyle);
  void SetAllText(const QString& text);
  void InsertAtSelection(const QString& text);
  // Text appended at the end waits, and goes into the document with what
  // follows it, when anything looks at the document, before the next repaint,
  // or when the event loop next runs: one insertion and one scroll a frame
  // instead of one per line.
  void AppendAtEnd(const QString& text);
  void ShowNewest();
  // Puts the waiting text in; everything that reads the document or places
  // the selection calls this first.
  void Flush();
  // Flush for every transcript with text waiting.
  static void FlushAll();
  QTextCharFormat m_format;

 protected:
  bool event(QEvent* e) override;
  bool viewportEvent(QEvent* e) override;

 private:
  QString m_pending;
};

class AfxComboBox : public QComboBox {
 public:
  AfxComboBox(QWidget* parent, DWORD_STYLE dwStyle);
  int AddString(const QString& text);
  // The width that typed text may take without scrolling.
  int EditTextRoom() const;

  std::function<void(UINT)> m_notify;

 protected:
  void showPopup() override;
  void keyPressEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  void OnActivated(int index);
  QString m_strBeforePick;
  DWORD_STYLE m_dwStyle;
};

// Keeps an edit field's text within what shows in its width.
class AfxWidthLimit : public QValidator {
 public:
  explicit AfxWidthLimit(QLineEdit* edit);
  State validate(QString& input, int& pos) const override;
  static int Room(const QLineEdit* edit);

 private:
  QPointer<QLineEdit> m_edit;
};
