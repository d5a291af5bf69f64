// The console on Windows.
//
// Arguments: the C runtime gives main its arguments in the ANSI code page,
// which cannot hold every host name a user may type; the wide command line
// holds them all and is turned into UTF-8 here.
//
// Output: a console window shows text in its own code page, which is
// seldom UTF-8; text for a console therefore goes through WriteConsoleW as
// UTF-16, and shows right whatever the code page. Output that is redirected
// to a file or a pipe gets the UTF-8 bytes, with the C runtime's CR LF line
// ends, as Windows programs write text.
//
// Ctrl+C: Windows calls a console control handler on a thread of its own;
// the handler only asks for the stop, which the run's waits notice within
// one of their short slices.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include "console/ConsoleSystem.h"

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <cerrno>

#include "platform/StopRequest.h"

namespace {

std::string Utf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(n - 1));
  return out;
}

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

bool (*g_pfnRunBegun)() = nullptr;
std::atomic<int> g_nStops{0};
std::atomic<bool> g_bLineOpen{false};

BOOL WINAPI OnConsoleControl(DWORD dwType) {
  // Closing the console window, logging off and shutting down end the
  // program as they end any other: nobody would see the statistics.
  if (dwType != CTRL_C_EVENT && dwType != CTRL_BREAK_EVENT) return FALSE;
  // Before the run, the system's own handler ends the program, once the
  // date stamp's line has ended.
  if (g_pfnRunBegun == nullptr || !g_pfnRunBegun()) {
    if (g_bLineOpen.exchange(false)) WriteConsoleText(stdout, "\n");
    return FALSE;
  }
  // At once, as _exit on Linux: while the run's thread is inside a write
  // that blocks, ExitProcess would wait for it under Wine.
  if (g_nStops.fetch_add(1) > 0) TerminateProcess(GetCurrentProcess(), 130);
  plat::RequestStop();
  return TRUE;
}

}  // namespace

std::vector<std::string> ConsoleArguments(int argc, char** argv) {
  int n = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
  if (wide == nullptr) return std::vector<std::string>(argv + 1, argv + argc);
  std::vector<std::string> args;
  for (int i = 1; i < n; ++i) args.push_back(Utf8(wide[i]));
  LocalFree(wide);
  return args;
}

bool WriteConsoleText(std::FILE* stream, const std::string& text) {
  const DWORD which = stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
  const HANDLE handle = GetStdHandle(which);
  DWORD mode = 0;
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
    std::fflush(stream);
    const std::wstring wide = Wide(text);
    DWORD written = 0;
    if (wide.empty() ||
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr))
      return true;
    errno = EIO;
    return false;
  }
  errno = 0;
  const bool ok = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  return std::fflush(stream) == 0 && ok;
}

void NoteOpenLine(bool bOpen) { g_bLineOpen.store(bOpen); }

void InstallStopHandlers(bool (*pfnRunBegun)()) {
  g_pfnRunBegun = pfnRunBegun;
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

// A closed pipe is an ordinary write error on Windows: there is no signal
// that would end the program for it.
void EndOnBrokenPipe(int) {}
