// What a screen reader is told of a dialog's controls: names, labels, frames.
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "framework/LabelPairing.h"
#include "framework/qt/AfxQt.h"
#include "res/VersionInfo.h"
#include "res/resource.h"

namespace {

// The toolkit's own combo box tells the screen reader its text where its
// name belongs, on this platform, and the label only by a relation. Ours is
// named by its label, as any other control, and its text is its value.
class AfxAccessibleComboBox : public QAccessibleWidget {
 public:
  explicit AfxAccessibleComboBox(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return Value();
    QString s = QAccessibleWidget::text(t);
    // With no label, the text is all there is to name it by.
    if (t == QAccessible::Name && s.isEmpty()) s = Value();
    return s;
  }

  int childCount() const override { return Combo()->isEditable() ? 2 : 1; }
  QAccessibleInterface* child(int index) const override {
    if (index == 0) return QAccessible::queryAccessibleInterface(Combo()->view());
    if (index == 1 && Combo()->isEditable()) return QAccessible::queryAccessibleInterface(Combo()->lineEdit());
    return nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (child == nullptr) return -1;
    if (child->object() == Combo()->view()) return 0;
    if (Combo()->isEditable() && child->object() == Combo()->lineEdit()) return 1;
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    QLineEdit* edit = Combo()->lineEdit();
    if (edit != nullptr && QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size()).contains(x, y)) return child(1);
    return nullptr;
  }

  QStringList actionNames() const override {
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& action) override {
    if (action != showMenuAction() && action != pressAction()) {
      QAccessibleWidget::doAction(action);
      return;
    }
    if (Combo()->view()->isVisible())
      Combo()->hidePopup();
    else
      Combo()->showPopup();
  }

 private:
  QComboBox* Combo() const { return static_cast<QComboBox*>(widget()); }
  QString Value() const { return Combo()->isEditable() ? Combo()->lineEdit()->text() : Combo()->currentText(); }
};

QAccessibleInterface* AfxAccessibleFactory(const QString& /*classname*/, QObject* object) {
  if (auto* combo = dynamic_cast<AfxComboBox*>(object)) return new AfxAccessibleComboBox(combo);
  if (auto* pane = dynamic_cast<AfxRichEdit*>(object)) return AfxAccessibleRichEdit(pane);
  return nullptr;
}

PairKind KindOf(const AfxControl& c) {
  const DialogItemTemplate& item = *c.pTemplate;
  if (!c.widget || c.widget->isHidden()) return PairKind::Hidden;
  const std::string cls = item.pszClass;
  if (cls == WC_EDIT || cls == WC_COMBOBOX || cls == WC_RICHEDIT) return PairKind::Unnamed;
  if (cls == WC_BUTTON && (item.dwStyle & BS_TYPEMASK) == BS_GROUPBOX) return PairKind::Group;
  if (cls == WC_STATIC && (item.dwStyle & SS_TYPEMASK) != SS_ICON) {
    const auto* label = qobject_cast<const QLabel*>(c.widget.data());
    if (label != nullptr && !label->text().isEmpty()) return PairKind::Label;
  }
  return PairKind::Other;
}

// The program's name, as its version information gives it.
QString ProgramName() {
  const QString name = AfxQ(FindVersionString("InternalName"));
  return name.isEmpty() ? AfxQ(AfxGetAppName()) : name;
}

}  // namespace

QString AfxWithoutMnemonics(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

QString AfxLabelWidgetText(const QLabel* label, const QString& shown) {
  if (label == nullptr || label->buddy() == nullptr) return shown;
  QString text = shown;
  return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void AfxMakeAccessible(QWidget* dlg, std::vector<AfxControl>& controls, const QSize& base) {
  static const bool s_bFactory = [] {
    QAccessible::installFactory(AfxAccessibleFactory);
    return true;
  }();
  (void)s_bFactory;

  std::vector<PairItem> items;
  items.reserve(controls.size());
  for (const AfxControl& c : controls) {
    PairItem item;
    item.kind = KindOf(c);
    if (c.widget) {
      const QRect r(c.widget->mapTo(dlg, QPoint(0, 0)), c.widget->size());
      item.rect = PairRect{r.x(), r.y(), r.width(), r.height()};
    }
    items.push_back(item);
  }
  const Pairing pairing = PairLabels(items, base.height());

  for (std::size_t i = 0; i < controls.size(); ++i) {
    const AfxControl& c = controls[i];
    if (!c.widget) continue;
    // The framed controls become the group's own, where they are: the
    // screen reader then says which group the focus is in.
    if (const int g = pairing.group[i]; g >= 0 && controls[static_cast<std::size_t>(g)].widget) {
      QWidget* group = controls[static_cast<std::size_t>(g)].widget;
      const PairRect& r = items[i].rect;
      const PairRect& gr = items[static_cast<std::size_t>(g)].rect;
      c.widget->setParent(group);
      c.widget->move(r.left - gr.left, r.top - gr.top);
      // The frame no longer lets clicks through to the dialog: they are for
      // what it holds.
      group->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
    const DialogItemTemplate& item = *c.pTemplate;
    if (std::string(item.pszClass) == WC_STATIC && (item.dwStyle & SS_TYPEMASK) == SS_ICON &&
        item.nImage == IDR_MAINFRAME)
      c.widget->setAccessibleName(ProgramName());
  }
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const int l = pairing.label[i];
    if (!controls[i].widget) continue;
    // No label beside it: the string under the control's id names it, as a
    // control's own string does on the desktop the dialogs were made for.
    if (l < 0 && items[i].kind == PairKind::Unnamed) {
      if (const char* own = FindStringResource(controls[i].pTemplate->nID); own != nullptr && *own != '\0')
        controls[i].widget->setAccessibleName(AfxWithoutMnemonics(AfxQ(own)));
    }
    if (l < 0) continue;
    auto* label = qobject_cast<QLabel*>(controls[static_cast<std::size_t>(l)].widget.data());
    if (label == nullptr) continue;
    const QString shown = label->text();
    label->setBuddy(controls[i].widget);
    label->setText(AfxLabelWidgetText(label, shown));
  }
}
