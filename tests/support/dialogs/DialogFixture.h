// The one fixture of the window tests: the main window over the scripted
// platform (localhost resolves to 127.0.0.1, nothing reaches a network), the
// engine's desktop installed as the application installs it, and the main
// window the application's, so that dialogs without a parent go to it.
#pragma once

#include <QComboBox>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dialogs/CEchoDlg.h"
#include "dialogs/EngineWindow.h"
#include "res/resource.h"
#include "tests/support/fake/FakePlatform.h"
#include "tests/support/qt/QtTestSupport.h"

namespace dlgtest {

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs script inside the main window's modal loop.
  INT_PTR InMain(const std::function<void()>& script) { return qtest::RunModal(dlg, script); }
  // The next run's replies.
  void ScriptReplies(int n = 4);

  QWidget* Main() { return qtest::Window(dlg); }
  QComboBox* Host() { return qtest::ControlAs<QComboBox>(dlg, IDC_HOST); }
  // The whole text of the transcript, as the framework gives it.
  std::string Transcript();

  fake::FakePlatform fake;
  CEngineDesktop desktop;
  CEchoDlg dlg;
};

}  // namespace dlgtest
