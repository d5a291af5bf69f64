#include "ConsoleWindow.h"

#include <cstdio>

#include "HostResolution.h"

ConsoleWindow::ConsoleWindow(std::string program) : m_strProgram(std::move(program)) {}

// The terminal keeps no text of its own to hand back.
std::string ConsoleWindow::GetItemText(int) { return {}; }

void ConsoleWindow::SetItemText(int nID, const std::string& text) { AppendItemText(nID, text); }

void ConsoleWindow::AppendItemText(int, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

int ConsoleWindow::MessageBox(const std::string& text, const char*, unsigned) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s\n", m_strProgram.c_str(), text.c_str());
  std::fflush(stderr);
  return plat::IDOK;
}

void ConsoleWindow::EndInsert(const std::string& text) { AppendItemText(0, text); }

std::string ConsoleWindow::ResolveHost(std::string strHost) {
  return ResolveHostText(std::move(strHost), this);
}
