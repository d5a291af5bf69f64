// The tests' start: Qt on its offscreen platform unless told otherwise, the
// framework set up as the program sets it up, and the user's folders for
// settings, caches and data in a temporary folder of the run's own.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "framework/Afx.h"
#include "framework/qt/AfxQt.h"

namespace {
// The tests' application object: a name from the program file, no window.
CWinApp g_testApp;
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // What the toolkit keeps for the user (a file dialog's history, a font
  // cache) would otherwise stay in the home of whoever ran the tests.
  QTemporaryDir home(QDir::tempPath() + "/tessaly-qt-test-XXXXXX");
  if (home.isValid()) {
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
      qputenv(name, (home.path() + "/" + QString::fromLatin1(name)).toLocal8Bit());
  }
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  AfxWinInit(argc, argv);
  // The tests read the toolkit's texts in English whatever the machine's
  // language; those of the language set their own.
  AfxUseLanguage(QLocale(QLocale::English, QLocale::UnitedStates));
  return RUN_ALL_TESTS();
}
