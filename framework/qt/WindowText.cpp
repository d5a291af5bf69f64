// The text a window shows, for each kind of control: getting it, setting it.
#include <QAbstractButton>
#include <QLineEdit>

#include "framework/qt/AfxQt.h"

// Sets and gets a window's text by trying its widget against one kind of control after another;
// the first that fits decides, and both chains use the same order. SetWindowText passes the
// window's style along, which matters for check boxes and labels. The widget must not be null
// here, which SetWindowText checks. A widget of no listed kind takes a text only if it is a
// top-level window.
void AfxSetWidgetText(QWidget* w, const QString& text, DWORD_STYLE dwStyle) {
  if (auto* rich = dynamic_cast<AfxRichEdit*>(w)) {
    rich->SetAllText(text);
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    // A combo box that can't be edited ignores the new text and keeps its selection.
    if (combo->isEditable()) combo->setEditText(text);
  } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    edit->setText(text);
  } else if (auto* box = dynamic_cast<AfxCheckBox*>(w)) {
    box->SetLabel(text, (dwStyle & BS_MULTILINE) != 0);
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    button->setText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
    group->setTitle(text);
  } else if (auto* label = dynamic_cast<AfxLabel*>(w)) {
    label->m_strText = text;
    // A label shows '&' as the mark of the next character; "&&" is one '&'.
    label->setText(AfxLabelWidgetText(label, (dwStyle & SS_NOPREFIX) != 0 ? text : AfxWithoutMnemonics(text)));
  } else if (w->isWindow()) {
    w->setWindowTitle(text);
  }
}

void CWnd::GetWindowText(CString& rString) const {
  // Emptied first, so a window without a widget, or of no listed kind, gives an empty string and
  // not the caller's old one.
  rString.Empty();
  QWidget* w = AfxGetWidget(this);
  if (w == nullptr) return;
  if (auto* rich = dynamic_cast<AfxRichEdit*>(w)) {
    rString = AfxS(rich->Text());
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    rString = AfxS(combo->currentText());
  } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    rString = AfxS(edit->text());
  } else if (auto* box = dynamic_cast<AfxCheckBox*>(w)) {
    rString = AfxS(box->m_strText);
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    rString = AfxS(button->text());
  } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
    rString = AfxS(group->title());
  } else if (auto* label = dynamic_cast<AfxLabel*>(w)) {
    // The text as it was set, with each '&' still in it, not what the label was given to show.
    rString = AfxS(label->m_strText);
  } else if (w->isWindow()) {
    rString = AfxS(w->windowTitle());
  }
}

void CWnd::SetWindowText(LPCTSTR lpszString) {
  if (QWidget* w = AfxGetWidget(this)) AfxSetWidgetText(w, AfxQ(lpszString), m_pImpl->dwStyle);
}
