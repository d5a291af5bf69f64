// What the toolkit writes to standard error, less its repeats: the Wayland
// platform reports a broken connection from two threads at once, and the
// program's user should read the one line once.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QString>
#include <QtGlobal>

#include <dlfcn.h>
#include <unistd.h>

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

// Where the X11 connection breaks under a call made through Xlib (an alert's
// bell, say) rather than under the toolkit's own reading of events, the
// toolkit writes its line and then hands over to Xlib's default, which
// writes two more of its own before it ends the program. The line here is
// the one the toolkit writes when it finds the break itself, so that where
// both find it at once, the repeat is dropped and the user reads one line.
// Xlib is already loaded by then, by the toolkit's platform plugin; it is
// only looked up there, never loaded or linked here.
void* Loaded(const char* pszLibrary, const char* pszName) {
  void* library = ::dlopen(pszLibrary, RTLD_LAZY | RTLD_NOLOAD);
  return library != nullptr ? ::dlsym(library, pszName) : nullptr;
}

using XlibIoHandler = int (*)(void*);
using XlibSetIoHandler = XlibIoHandler (*)(XlibIoHandler);

int OnXlibConnectionLost(void* display) {
  using GetXcb = void* (*)(void*);
  using HasError = int (*)(void*);
  const auto getXcb = reinterpret_cast<GetXcb>(Loaded("libX11-xcb.so.1", "XGetXCBConnection"));
  const auto hasError = reinterpret_cast<HasError>(Loaded("libxcb.so.1", "xcb_connection_has_error"));
  void* connection = getXcb != nullptr ? getXcb(display) : nullptr;
  const int code = connection != nullptr && hasError != nullptr ? hasError(connection) : 1;
  qWarning("The X11 connection broke (error %d). Did the X11 server die?", code);
  std::fflush(nullptr);
  ::_exit(1);
}

}  // namespace

void AfxOneLineOnDisplayLoss() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  const auto setHandler = reinterpret_cast<XlibSetIoHandler>(Loaded("libX11.so.6", "XSetIOErrorHandler"));
  if (setHandler != nullptr) setHandler(OnXlibConnectionLost);
}

void AfxFilterToolkitMessages() {
  std::snprintf(g_szProgram, sizeof g_szProgram, "%s", AfxGetAppName());
  static const bool s_bInstalled = [] {
    g_pfnToolkit = qInstallMessageHandler(OnToolkitMessage);
    return true;
  }();
  (void)s_bInstalled;
}
