/*
 * Setting, appending and ending an insert all go through AppendItemText, which keeps the first
 * write error and stops the run on it. ResolveHost sets the flag that RunBegun reports.
 */
#include "console/ConsoleWindow.h"

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "console/ConsoleSystem.h"
#include "engine/HostResolution.h"
#include "platform/StopRequest.h"

namespace {
std::atomic<bool> g_bRunBegun{false};
}  // namespace

ConsoleWindow::ConsoleWindow(std::string program) : m_strProgram(std::move(program)) {}

bool ConsoleWindow::RunBegun() { return g_bRunBegun.load(); }

// The terminal keeps no text of its own to hand back.
std::string ConsoleWindow::GetItemText(int) { return {}; }

void ConsoleWindow::SetItemText(int nID, const std::string& text) { AppendItemText(nID, text); }

void ConsoleWindow::AppendItemText(int, const std::string& text) {
  if (m_nWriteError != 0) return;
  if (WriteConsoleText(stdout, text)) {
    // Empty text leaves the note unchanged, as back() needs a character.
    if (!text.empty()) NoteOpenLine(text.back() != '\n');
    return;
  }
  // A failure must not be stored as 0, which means no error.
  m_nWriteError = errno != 0 ? errno : EIO;
  EndOnBrokenPipe(m_nWriteError);
  plat::RequestStop();
}

int ConsoleWindow::MessageBox(const std::string& text, const char*, unsigned) {
  std::fflush(stdout);
  WriteConsoleText(stderr, m_strProgram + ": " + text + "\n");
  return plat::IDOK;
}

void ConsoleWindow::EndInsert(const std::string& text) { AppendItemText(0, text); }

std::string ConsoleWindow::ResolveHost(std::string strHost) {
  std::string address = ResolveHostText(std::move(strHost), this);
  // Set after the lookup returns, whatever address it gave, and not reset.
  g_bRunBegun.store(true);
  return address;
}
