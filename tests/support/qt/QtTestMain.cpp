// The tests' start: Qt on its offscreen platform unless told otherwise, and
// the framework set up as the program sets it up.
#include <QApplication>

#include <gtest/gtest.h>

#include "framework/Afx.h"
#include "framework/qt/AfxQt.h"

namespace {
// The tests' application object: a name from the program file, no window.
CWinApp g_testApp;
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  AfxWinInit(argc, argv);
  // The tests read the toolkit's texts in English whatever the machine's
  // language; those of the language set their own.
  AfxUseLanguage(QLocale(QLocale::English, QLocale::UnitedStates));
  return RUN_ALL_TESTS();
}
