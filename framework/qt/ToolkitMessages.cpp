// What the toolkit writes to standard error, less its repeats: the Wayland
// platform reports a broken connection from two threads at once, and the
// program's user should read the one line once.
#include <QElapsedTimer>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <mutex>

#include "framework/qt/AfxQt.h"

namespace {

QtMessageHandler g_pfnToolkit = nullptr;
std::recursive_mutex g_mutex;
QString g_strLast;
QElapsedTimer g_sinceLast;
// The program's name, to start each line as the program's other messages
// start: kept in plain storage, since the toolkit may write its last line
// as the process ends.
char g_szProgram[64] = "";

void OnToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // The line is written under the lock: the thread whose repeat is dropped
  // may end the program as soon as it returns, and the line must be out by
  // then.
  const std::lock_guard<std::recursive_mutex> lock(g_mutex);
  // The same text again within a second says nothing new.
  if (message == g_strLast && g_sinceLast.isValid() && g_sinceLast.elapsed() < 1000) return;
  g_strLast = message;
  g_sinceLast.start();
  const QString line = g_szProgram[0] != '\0' ? QString::fromUtf8(g_szProgram) + QStringLiteral(": ") + message : message;
  if (g_pfnToolkit != nullptr) {
    g_pfnToolkit(type, context, line);
  } else {
    std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, line)));
    std::fflush(stderr);
  }
}

}  // namespace

void AfxFilterToolkitMessages() {
  std::snprintf(g_szProgram, sizeof g_szProgram, "%s", AfxGetAppName());
  static const bool s_bInstalled = [] {
    g_pfnToolkit = qInstallMessageHandler(OnToolkitMessage);
    return true;
  }();
  (void)s_bInstalled;
}
