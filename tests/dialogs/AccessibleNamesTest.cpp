// What a screen reader is told of the three dialogs, read through the
// toolkit's accessibility interfaces as a screen reader's bridge reads them:
// every control's role and name, which label names which control, and which
// controls the loop frame holds. The pairs come from where the controls
// stand on the screen: in the options dialog, template order would give
// each number field the other's label.
#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "dialogs/CAboutDlg.h"
#include "dialogs/CEchoDlg.h"
#include "dialogs/COptionsDlg.h"
#include "res/Credit.h"
#include "res/Version.h"
#include "res/resource.h"
#include "tests/support/dialogs/DialogFixture.h"

using qtest::RunModal;

namespace {

QAccessibleInterface* Acc(QObject* o) { return QAccessible::queryAccessibleInterface(o); }

struct Heard {
  QAccessible::Role role;
  const char* name;
};

std::string RoleName(QAccessible::Role r) {
  switch (r) {
    case QAccessible::StaticText: return "label";
    case QAccessible::Graphic: return "image";
    case QAccessible::ComboBox: return "combo box";
    case QAccessible::PushButton: return "push button";
    case QAccessible::EditableText: return "text";
    case QAccessible::CheckBox: return "check box";
    case QAccessible::Grouping: return "group";
    default: return "role " + std::to_string(static_cast<int>(r));
  }
}

// Every control of the dialog, in template order, as "role: name".
std::vector<std::string> HeardAs(const CDialog& dlg) {
  std::vector<std::string> out;
  for (const AfxControl& c : dlg.Impl().controls) {
    QAccessibleInterface* a = Acc(c.widget);
    out.push_back(a == nullptr ? "(none)" : RoleName(a->role()) + ": " + a->text(QAccessible::Name).toStdString());
  }
  return out;
}

std::vector<std::string> Expected(std::initializer_list<Heard> rows) {
  std::vector<std::string> out;
  for (const Heard& h : rows) out.push_back(RoleName(h.role) + ": " + h.name);
  return out;
}

// The template positions of the controls that control i is labelled by,
// and of those it labels.
std::set<int> Related(const CDialog& dlg, std::size_t i, QAccessible::Relation rel) {
  const auto& controls = dlg.Impl().controls;
  std::set<int> out;
  for (const auto& [other, r] : Acc(controls[i].widget)->relations(rel)) {
    EXPECT_EQ(r, rel);
    int at = -1;
    for (std::size_t k = 0; k < controls.size(); ++k)
      if (other->object() == controls[k].widget) at = static_cast<int>(k) + 1;
    EXPECT_GT(at, 0) << "a relation to something that is not a control";
    out.insert(at);
  }
  return out;
}

// For each control (numbered from 1 in template order), what labels it.
using LabelTable = std::vector<std::set<int>>;

void ExpectRelations(const CDialog& dlg, const LabelTable& labelledBy) {
  const auto& controls = dlg.Impl().controls;
  ASSERT_EQ(controls.size(), labelledBy.size());
  for (std::size_t i = 0; i < controls.size(); ++i) {
    SCOPED_TRACE("control #" + std::to_string(i + 1));
    EXPECT_EQ(Related(dlg, i, QAccessible::Label), labelledBy[i]);
    // And the other way: what labels it says so.
    std::set<int> labels;
    for (std::size_t k = 0; k < controls.size(); ++k)
      if (Related(dlg, k, QAccessible::Labelled).count(static_cast<int>(i) + 1) != 0)
        labels.insert(static_cast<int>(k) + 1);
    EXPECT_EQ(labels, labelledBy[i]);
  }
}

// The main window's fixture; the tests of the other dialogs open their own.
class AccessibleNames : public dlgtest::MainWindowTest {};

// --- The main window ------------------------------------------------------------------

TEST_F(AccessibleNames, MainWindowHostBoxIsNamedByItsLabel) {
  RunModal(dlg, [&] {
    EXPECT_EQ(HeardAs(dlg), Expected({
                                {QAccessible::StaticText, "主机名:"},
                                {QAccessible::ComboBox, "主机名:"},
                                {QAccessible::PushButton, "Ping"},
                                // No label stands beside the transcript:
                                // its own string names it.
                                {QAccessible::EditableText, "Ping 结果"},
                                {QAccessible::PushButton, "设置"},
                                {QAccessible::StaticText, TESSALY_CREDIT_TEXT},
                                {QAccessible::PushButton, "清空"},
                            }));
    ExpectRelations(dlg, {{}, {1}, {}, {}, {}, {}, {}});
  });
}

// What Orca says when the transcript takes the focus: its name, in the
// labels' language, then its role and state; its text is its value.
TEST_F(AccessibleNames, TheTranscriptIsNamedInTheLabelsLanguageWhenItTakesTheFocus) {
  RunModal(dlg, [&] {
    QWidget* log = qtest::Control(dlg, IDC_LOG);
    log->setFocus();
    QAccessibleInterface* a = Acc(log);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name).toStdString(), "Ping 结果");
    EXPECT_EQ(a->role(), QAccessible::EditableText);
    EXPECT_TRUE(a->state().focused);
    EXPECT_TRUE(a->state().readOnly);
    EXPECT_TRUE(a->text(QAccessible::Value).startsWith(QStringLiteral("\t\t\t\t\t\t☆")));
    EXPECT_EQ(a->text(QAccessible::Name), a->parent()->child(a->parent()->indexOfChild(a))->text(QAccessible::Name));
  });
}

TEST_F(AccessibleNames, HostBoxKeepsItsNameWhileItsTextIsItsValue) {
  RunModal(dlg, [&] {
    QWidget* host = qtest::Control(dlg, IDC_HOST);
    host->setFocus();
    qtest::TypeText("localhost");
    QAccessibleInterface* a = Acc(host);
    EXPECT_EQ(a->text(QAccessible::Name), "主机名:");
    EXPECT_EQ(a->text(QAccessible::Value), "localhost");
    // Its parts: the list, then the edit field.
    ASSERT_EQ(a->childCount(), 2);
    EXPECT_EQ(a->child(1)->object(), static_cast<QComboBox*>(host)->lineEdit());
    EXPECT_EQ(a->indexOfChild(a->child(0)), 0);
    EXPECT_EQ(a->parent()->object(), qtest::Window(dlg));
  });
}

// --- The options dialog ---------------------------------------------------------------

TEST_F(AccessibleNames, OptionsFieldsAreNamedByTheLabelsBesideThemNotByTemplateOrder) {
  COptionsDlg options;
  RunModal(options, [&] {
    EXPECT_EQ(HeardAs(options), Expected({
                                {QAccessible::PushButton, "确定"},
                                {QAccessible::PushButton, "取消"},
                                {QAccessible::CheckBox, "显示时间和日期"},
                                {QAccessible::CheckBox, "显示TTL"},
                                // Read as one line, though it shows on two.
                                {QAccessible::CheckBox, "显示回应的平均、最大、最小时间"},
                                {QAccessible::CheckBox, "允许循环"},
                                {QAccessible::Grouping, "循环设置"},
                                {QAccessible::StaticText, "循环次数:"},
                                {QAccessible::EditableText, "超时(Timeout):"},
                                {QAccessible::CheckBox, "显示Bytes"},
                                {QAccessible::StaticText, "超时(Timeout):"},
                                {QAccessible::EditableText, "循环次数:"},
                            }));
    // The frame labels what it holds, as the toolkit tells it.
    ExpectRelations(options, {{}, {}, {}, {}, {}, {7}, {}, {7}, {11}, {}, {}, {7, 8}});
  });
}

TEST_F(AccessibleNames, TheLoopFrameHoldsTheThreeLoopControls) {
  COptionsDlg options;
  RunModal(options, [&] {
    const auto& controls = options.Impl().controls;
    QWidget* group = controls[6].widget;
    ASSERT_NE(qobject_cast<QGroupBox*>(group), nullptr);
    QAccessibleInterface* frame = Acc(group);
    EXPECT_EQ(frame->parent()->object(), qtest::Window(options));
    std::vector<QObject*> held;
    for (int i = 0; i < frame->childCount(); ++i) held.push_back(frame->child(i)->object());
    EXPECT_EQ(held, (std::vector<QObject*>{controls[5].widget, controls[7].widget, controls[11].widget}));
    for (std::size_t i = 0; i < controls.size(); ++i) {
      SCOPED_TRACE("control #" + std::to_string(i + 1));
      const bool inLoop = i == 5 || i == 7 || i == 11;
      EXPECT_EQ(Acc(controls[i].widget)->parent()->object(), inLoop ? group : qtest::Window(options));
    }
  });
}

TEST_F(AccessibleNames, ARightClickInTheLoopFramesEmptyPartStillOpensTheSystemMenu) {
  COptionsDlg options;
  RunModal(options, [&] {
    QWidget* group = options.Impl().controls[6].widget;
    const QPoint empty(group->width() - 5, group->height() - 5);
    ASSERT_EQ(group->childAt(empty), nullptr);
    bool opened = false;
    QTimer::singleShot(50, [&] {
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        opened = true;
        menu->close();
      }
    });
    QContextMenuEvent e(QContextMenuEvent::Mouse, empty, group->mapToGlobal(empty));
    QApplication::sendEvent(group, &e);
    qtest::Settle();
    EXPECT_TRUE(opened);
  });
}

// --- The About box --------------------------------------------------------------------

TEST_F(AccessibleNames, AboutBoxIconIsNamedAfterTheProgram) {
  CAboutDlg about;
  RunModal(about, [&] {
    EXPECT_EQ(HeardAs(about), Expected({
                                {QAccessible::Graphic, "Tessaly"},
                                {QAccessible::StaticText, "Tessaly 1.0 版"},
                                {QAccessible::StaticText, TESSALY_ABOUT_LINE},
                                {QAccessible::PushButton, "确定"},
                                {QAccessible::StaticText, "版本 " TESSALY_VERSION_TEXT},
                            }));
    ExpectRelations(about, {{}, {}, {}, {}, {}});
  });
}

// --- Labels with marks, and labels above ------------------------------------------------

constexpr int IDC_A = 3001;
constexpr int IDC_B = 3002;
constexpr int IDC_C = 3003;
constexpr int IDC_LABEL_B = 3004;
constexpr DWORD_STYLE kChild = WS_CHILD | WS_VISIBLE;

const DialogItemTemplate kMarkedItems[] = {
    {IDC_STATIC, WC_STATIC, "&Name:", 10, 10, 30, 8, kChild | SS_LEFT},
    {IDC_A, WC_EDIT, "", 45, 8, 60, 12, kChild | WS_BORDER | WS_TABSTOP},
    {IDC_LABEL_B, WC_STATIC, "R&&D:", 10, 26, 30, 8, kChild | SS_LEFT},
    {IDC_B, WC_EDIT, "", 45, 24, 60, 12, kChild | WS_BORDER | WS_TABSTOP},
    // Above its box, and shown as written.
    {IDC_STATIC, WC_STATIC, "A&B", 10, 42, 30, 8, kChild | SS_LEFT | SS_NOPREFIX},
    {IDC_C, WC_COMBOBOX, "", 10, 52, 60, 40, kChild | CBS_DROPDOWN | WS_TABSTOP},
};

const DialogTemplate kMarked = {
    9101, "marks", 0, 0, 120, 100, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0,
    "宋体", 9, 400, false, 1, kMarkedItems, static_cast<int>(std::size(kMarkedItems)), nullptr, 0,
};

class CMarkedDlg : public CDialog {
 public:
  CMarkedDlg() : CDialog(0) { InitModalIndirect(&kMarked); }
};

TEST(AccessibleMarks, NamesLeaveOutTheMarkAndLabelsShowAndActAsBefore) {
  CMarkedDlg about;
  RunModal(about, [&] {
    EXPECT_EQ(HeardAs(about), Expected({
                                {QAccessible::StaticText, "Name:"},
                                {QAccessible::EditableText, "Name:"},
                                {QAccessible::StaticText, "R&D:"},
                                {QAccessible::EditableText, "R&D:"},
                                {QAccessible::StaticText, "A&B"},
                                {QAccessible::ComboBox, "A&B"},
                            }));
    ExpectRelations(about, {{}, {1}, {}, {3}, {}, {5}});
    // What the labels show is what they showed before they named anything:
    // drawn the same as a plain label given the same text.
    const auto& controls = about.Impl().controls;
    for (std::size_t i : {0u, 2u, 4u}) {
      auto* label = qobject_cast<QLabel*>(controls[i].widget.data());
      ASSERT_NE(label, nullptr);
      QLabel plain(label->parentWidget());
      plain.setTextFormat(Qt::PlainText);
      plain.setWordWrap(true);
      plain.setAlignment(label->alignment());
      plain.setText(QString::fromUtf8(i == 0 ? "Name:" : i == 2 ? "R&D:" : "A&B"));
      plain.setGeometry(label->geometry());
      plain.show();
      EXPECT_EQ(label->grab().toImage(), plain.grab().toImage()) << "label #" << i + 1;
    }
    // A label's mark gives no key of its own: Alt+N leaves the focus where
    // it is.
    QWidget* before = QApplication::focusWidget();
    qtest::PressKey(Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), before);
    // A new text for a label that names a control shows as written, and
    // names the control.
    about.SetDlgItemText(IDC_LABEL_B, "X&&Y:");
    EXPECT_EQ(Acc(controls[3].widget)->text(QAccessible::Name), "X&Y:");
    EXPECT_EQ(Acc(controls[2].widget)->text(QAccessible::Name), "X&Y:");
  });
}

}  // namespace
