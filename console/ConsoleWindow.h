// The terminal as the Ping's window: the transcript goes to standard output
// as each piece is written, alerts go to standard error.
#pragma once

#include <string>

#include "PingCommand.h"
#include "Window.h"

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

 private:
  std::string m_strProgram;
};
