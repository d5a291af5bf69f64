/*
 * Drives modal dialogs from inside their own event loops, since the call that opens one blocks the
 * test until it closes. Work is therefore queued on timers beforehand and fires once the loop
 * turns. RunModal opens a given dialog itself, while BoxCatcher and DialogScript poll for the
 * active modal widget and share it out: message boxes go to the catcher, other windows with the
 * right caption to the script. The key and click helpers run within such scripts and depend on
 * which widget has the focus at that moment.
 */
#include "tests/support/qt/QtTestSupport.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qtest {

INT_PTR RunModal(CDialog& dlg, const std::function<void()>& script) {
  // Queued before DoModal, which blocks; the captured references stay good while that call is
  // running.
  QTimer::singleShot(0, [&dlg, &script] {
    if (QWidget* w = Window(dlg)) {
      w->activateWindow();
      (void)QTest::qWaitForWindowActive(w, 2000);
    }
    script();
    // A script may have ended the dialog itself, and its result must not be overwritten by
    // kLeftOpen.
    if (dlg.IsWindowCreated() && !dlg.Impl().bEnded) dlg.EndDialog(static_cast<int>(kLeftOpen));
  });
  return dlg.DoModal();
}

QWidget* Window(const CWnd& wnd) { return AfxGetWidget(&wnd); }

QWidget* Control(const CWnd& dlg, int nID) { return AfxGetWidget(dlg.GetDlgItem(nID)); }

// After a box closes its window gets the keyboard back, a moment later.
static void WaitForKeyboard() {
  if (QApplication::focusWidget() != nullptr) return;
  if (QWidget* top = QApplication::activeModalWidget()) {
    top->activateWindow();
    (void)QTest::qWaitForWindowActive(top, 2000);
  }
}

void PressKey(Qt::Key key, Qt::KeyboardModifiers mods) {
  WaitForKeyboard();
  QWidget* target = QApplication::focusWidget();
  if (target == nullptr) target = QApplication::activeWindow();
  ASSERT_NE(target, nullptr) << "no widget has the focus";
  QTest::keyClick(target, key, mods);
}

void TypeText(const QString& text) {
  WaitForKeyboard();
  QWidget* target = QApplication::focusWidget();
  ASSERT_NE(target, nullptr) << "no widget has the focus";
  QTest::keyClicks(target, text);
}

void Click(QWidget* w) {
  ASSERT_NE(w, nullptr);
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

void PickFromList(QComboBox* combo, const QString& text) {
  ASSERT_NE(combo, nullptr);
  const int row = combo->findText(text, Qt::MatchExactly);
  ASSERT_GE(row, 0) << "no item " << text.toStdString();
  combo->showPopup();
  QAbstractItemView* view = combo->view();
  ASSERT_TRUE(view->isVisible());
  const QModelIndex index = view->model()->index(row, 0);
  // Scrolling comes first because visualRect is in viewport coordinates, and a row scrolled out of
  // view would lie outside the area that can be clicked.
  view->scrollTo(index);
  const QRect r = view->visualRect(index);
  // Near the row's start: a long item reaches past the list's width.
  const QPoint at(r.left() + 4, r.center().y());
  QTest::mouseMove(view->viewport(), at);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  Settle();
}

BoxCatcher::BoxCatcher(int nIntervalMs) {
  m_timer.setInterval(nIntervalMs);
  QObject::connect(&m_timer, &QTimer::timeout, [this] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // The mark stays on the box, so later ticks, even ones that fire while onBox runs a nested
    // loop, do not record it twice.
    if (box == nullptr || !box->isVisible() || box->property("qtestSeen").toBool()) return;
    box->setProperty("qtestSeen", true);
    BoxSeen seen;
    seen.text = box->text().toStdString();
    seen.caption = box->windowTitle().toStdString();
    seen.icon = box->icon();
    seen.owner = box->parentWidget() != nullptr ? box->parentWidget()->window() : nullptr;
    seen.nButtons = static_cast<int>(box->buttons().size());
    boxes.push_back(seen);
    if (onBox) onBox(box);
    if (!box->buttons().isEmpty()) box->buttons().front()->click();
  });
  m_timer.start();
}

BoxCatcher::~BoxCatcher() { m_timer.stop(); }

DialogScript::DialogScript(std::string caption, std::function<void(QWidget*)> script)
    : m_caption(std::move(caption)), m_script(std::move(script)) {
  m_timer.setInterval(5);
  QObject::connect(&m_timer, &QTimer::timeout, [this] {
    QWidget* w = QApplication::activeModalWidget();
    if (opened || w == nullptr || !w->isVisible() || qobject_cast<QMessageBox*>(w) != nullptr ||
        w->windowTitle().toStdString() != m_caption)
      return;
    // Keys go where the focus is: act only once the dialog has the
    // keyboard, not while an activation of the window behind is pending.
    if (QApplication::activeWindow() != w && ++m_nWaits < 200) {
      // Each tick asks again, 199 times at most; at 5 ms that is about a second, after which the
      // script runs even without the activation.
      w->activateWindow();
      return;
    }
    // Both guards come before Settle, which runs events and could otherwise let the timer start
    // the script a second time.
    opened = true;
    m_timer.stop();
    Settle();
    m_script(w);
  });
  m_timer.start();
}

DialogScript::~DialogScript() { m_timer.stop(); }

void Settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

bool DeliverPosted() {
  class Marker final : public QObject {
   public:
    bool event(QEvent* e) override {
      if (e->type() != QEvent::User) return QObject::event(e);
      bArrived = true;
      return true;
    }
    bool bArrived = false;
  };
  Marker marker;
  // The low priority sorts the marker behind normal events, even ones posted while waiting. After
  // a timeout, the marker's destructor removes its undelivered event.
  QCoreApplication::postEvent(&marker, new QEvent(QEvent::User), Qt::LowEventPriority);
  return QTest::qWaitFor([&] { return marker.bArrived; }, 20000);
}

}  // namespace qtest
