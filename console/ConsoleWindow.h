// The terminal as the Ping's window: the transcript goes to standard output
// as each piece is written, alerts go to standard error.
#pragma once

#include <string>

#include "engine/PingCommand.h"
#include "platform/Window.h"

class ConsoleWindow final : public plat::IWindow, public plat::IDesktop, public IPingSite {
 public:
  explicit ConsoleWindow(std::string program);

  // plat::IWindow
  std::string GetItemText(int nID) override;
  void SetItemText(int nID, const std::string& text) override;
  void AppendItemText(int nID, const std::string& text) override;
  int MessageBox(const std::string& text, const char* pszCaption, unsigned nType) override;

  // IPingSite
  plat::HWND PingWindow() override { return this; }
  void EndInsert(const std::string& text) override;
  std::string ResolveHost(std::string strHost) override;

  // The errno of the first write to standard output that failed, or 0. A
  // failed write also stops the run: nobody would read the rest.
  int WriteError() const { return m_nWriteError; }
  // Whether the run has begun (the host has been looked up); safe to ask
  // from a signal handler.
  static bool RunBegun();

 private:
  std::string m_strProgram;
  int m_nWriteError = 0;
};
