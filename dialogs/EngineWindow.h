// The window side of platform's window interface: the engine writes into a
// dialog's controls, and its alerts become the framework's message boxes.
// The application installs the desktop; each window that runs a Ping hands
// out its own CEngineWindow.
#pragma once

#include <string>

#include "framework/Afx.h"
#include "platform/Window.h"

// A dialog as the engine's window: item texts are the dialog's controls, its
// boxes are owned by the dialog.
class CEngineWindow final : public plat::IWindow {
 public:
  explicit CEngineWindow(CWnd& wnd) : m_wnd(wnd) {}

  // The handle the engine is given; null while the dialog has no window, so
  // that its alerts then go to the desktop.
  plat::HWND Handle() { return m_wnd.IsWindowCreated() ? this : nullptr; }

  std::string GetItemText(int nID) override;
  void SetItemText(int nID, const std::string& text) override;
  void AppendItemText(int nID, const std::string& text) override;
  int MessageBox(const std::string& text, const char* pszCaption, unsigned nType) override;

 private:
  CWnd& m_wnd;
};

// Alerts that no window owns: the framework's ownerless boxes, with the
// system's default caption unless the alert names one.
class CEngineDesktop final : public plat::IDesktop {
 public:
  int MessageBox(const std::string& text, const char* pszCaption, unsigned nType) override;
  // Lines that came faster than a frame wait to be painted with the next
  // ones; before a wait there may be no next one for seconds.
  void BeforeWait() override;
};
