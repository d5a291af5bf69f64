#include "console/ConsoleWindow.h"

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "engine/HostResolution.h"
#include "platform/StopRequest.h"

namespace {
std::atomic<bool> g_bRunBegun{false};
}  // namespace

ConsoleWindow::ConsoleWindow(std::string program) : m_strProgram(std::move(program)) {}

bool ConsoleWindow::RunBegun() { return g_bRunBegun.load(); }

void ConsoleWindow::EndOnBrokenPipe(int nError) {
  if (nError != EPIPE) return;
  ::signal(SIGPIPE, SIG_DFL);
  ::raise(SIGPIPE);
}

// The terminal keeps no text of its own to hand back.
std::string ConsoleWindow::GetItemText(int) { return {}; }

void ConsoleWindow::SetItemText(int nID, const std::string& text) { AppendItemText(nID, text); }

void ConsoleWindow::AppendItemText(int, const std::string& text) {
  if (m_nWriteError != 0) return;
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (std::fflush(stdout) == 0 && written) return;
  m_nWriteError = errno != 0 ? errno : EIO;
  EndOnBrokenPipe(m_nWriteError);
  plat::RequestStop();
}

int ConsoleWindow::MessageBox(const std::string& text, const char*, unsigned) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s\n", m_strProgram.c_str(), text.c_str());
  std::fflush(stderr);
  return plat::IDOK;
}

void ConsoleWindow::EndInsert(const std::string& text) { AppendItemText(0, text); }

std::string ConsoleWindow::ResolveHost(std::string strHost) {
  std::string address = ResolveHostText(std::move(strHost), this);
  g_bRunBegun.store(true);
  return address;
}
