// Driving real dialogs in the tests as a user would: scripts that run inside
// a dialog's modal loop, and a catcher that reads and dismisses the message
// boxes that come up meanwhile.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "framework/qt/AfxQt.h"

namespace qtest {

// What DoModal gives when the script left the dialog open.
constexpr INT_PTR kLeftOpen = 4242;

// Runs script inside dlg's modal loop (after OnInitDialog and the first
// show); ends the dialog with kLeftOpen if the script did not.
INT_PTR RunModal(CDialog& dlg, const std::function<void()>& script);

// The dialog's window and one of its controls, as real widgets.
QWidget* Window(const CWnd& wnd);
QWidget* Control(const CWnd& dlg, int nID);
template <class T>
T* ControlAs(const CWnd& dlg, int nID) {
  return dynamic_cast<T*>(Control(dlg, nID));
}

// Keys and clicks go where the user's would: to the widget with the focus.
void PressKey(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier);
void TypeText(const QString& text);
void Click(QWidget* w);
// The combo box's list opens and the user clicks the row with text.
void PickFromList(QComboBox* combo, const QString& text);

struct BoxSeen {
  std::string text;
  std::string caption;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QWidget* owner = nullptr;  // the window that owns the box; null for none
  int nButtons = 0;
};

// While it lives, every message box that opens is recorded and closed with
// its OK button; it looks every nIntervalMs.
class BoxCatcher {
 public:
  explicit BoxCatcher(int nIntervalMs = 5);
  ~BoxCatcher();
  BoxCatcher(const BoxCatcher&) = delete;
  BoxCatcher& operator=(const BoxCatcher&) = delete;
  std::vector<BoxSeen> boxes;
  // Runs once a box is up, before it is closed (to look at the focus, ...).
  std::function<void(QMessageBox*)> onBox;

 private:
  QTimer m_timer;
};

// While it lives, the first dialog with the given caption that opens
// modally runs script inside its own modal loop (to act in it, then close
// it); `opened` tells whether it came up.
class DialogScript {
 public:
  DialogScript(std::string caption, std::function<void(QWidget*)> script);
  ~DialogScript();
  DialogScript(const DialogScript&) = delete;
  DialogScript& operator=(const DialogScript&) = delete;
  bool opened = false;

 private:
  std::string m_caption;
  std::function<void(QWidget*)> m_script;
  QTimer m_timer;
  int m_nWaits = 0;
};

// Lets pending events (paints, posted calls) run.
void Settle();

// Runs events until every event posted before the call has been delivered
// (a marker posted behind them at the lowest priority has come through),
// whatever the machine's speed; false when that took longer than a hang.
bool DeliverPosted();

}  // namespace qtest
