// Combo boxes: sorted adds, edit and selection changes as the dialogs expect.
#include <QKeyEvent>
#include <QLineEdit>

#include "framework/qt/AfxQt.h"

AfxComboBox::AfxComboBox(QWidget* parent, DWORD_STYLE dwStyle) : QComboBox(parent), m_dwStyle(dwStyle) {
  const DWORD_STYLE type = dwStyle & 0x3;
  setEditable(type == CBS_DROPDOWN || type == CBS_SIMPLE);
  setInsertPolicy(QComboBox::NoInsert);
  setDuplicatesEnabled(true);
  if (QLineEdit* edit = lineEdit()) {
    setCompleter(nullptr);
    if ((dwStyle & CBS_AUTOHSCROLL) == 0) edit->setValidator(new AfxWidthLimit(edit));
    connect(edit, &QLineEdit::textEdited, this, [this] {
      if (m_notify) m_notify(CBN_EDITCHANGE);
    });
  }
  connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) { OnActivated(index); });
}

int AfxComboBox::EditTextRoom() const { return lineEdit() != nullptr ? AfxWidthLimit::Room(lineEdit()) : 0; }

int AfxComboBox::AddString(const QString& text) {
  int at = count();
  if ((m_dwStyle & CBS_SORT) != 0) {
    at = 0;
    while (at < count() && QString::compare(itemText(at), text, Qt::CaseInsensitive) <= 0) ++at;
  }
  // Adding to the list leaves the edit field and the selection as they are.
  const QString shown = currentText();
  int selected = currentIndex();
  {
    const QSignalBlocker block(this);
    insertItem(at, text);
    if (selected >= at) ++selected;
    setCurrentIndex(selected);
    if (isEditable()) {
      const QSignalBlocker blockEdit(lineEdit());
      lineEdit()->setText(shown);
    }
  }
  return at;
}

void AfxComboBox::showPopup() {
  m_strBeforePick = currentText();
  QComboBox::showPopup();
}

void AfxComboBox::keyPressEvent(QKeyEvent* e) {
  m_strBeforePick = currentText();
  QComboBox::keyPressEvent(e);
}

void AfxComboBox::wheelEvent(QWheelEvent* e) {
  m_strBeforePick = currentText();
  QComboBox::wheelEvent(e);
}

void AfxComboBox::OnActivated(int index) {
  // The list's new selection is announced while the edit field still shows
  // the old text; the field takes the item's text only afterwards.
  QLineEdit* edit = lineEdit();
  if (edit != nullptr) {
    const QSignalBlocker block(edit);
    edit->setText(m_strBeforePick);
  }
  QPointer<AfxComboBox> alive(this);
  if (m_notify) m_notify(CBN_SELCHANGE);
  if (!alive || edit == nullptr) return;
  const QSignalBlocker block(edit);
  const int now = currentIndex() >= 0 ? currentIndex() : index;
  edit->setText(itemText(now));
  edit->selectAll();
  m_strBeforePick = edit->text();
}
