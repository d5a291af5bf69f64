// Recording stand-ins for the window that a Ping writes into and for the
// desktop that shows ownerless message boxes, and the RAII fixture that puts
// them and a FakePlatform in force for one test.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Window.h"
#include "tests/support/fake/FakePlatform.h"

namespace fake {

struct Alert {
  std::string strText;
  plat::HWND hOwner = nullptr;  // null: no owner, shown by the desktop
  bool bHasCaption = false;
  std::string strCaption;
  unsigned nType = 0;
};

// Every message box, owned or not, in the order shown.
class AlertLog {
 public:
  std::vector<Alert> alerts;
  // Called while a box is "open", before it is dismissed with nResult.
  std::function<void(const Alert&)> onAlert;
  int nResult = plat::IDOK;

  int Show(Alert alert);
  std::vector<std::string> Texts() const;
};

class FakeWindow final : public plat::IWindow {
 public:
  explicit FakeWindow(AlertLog& log) : m_log(log) {}

  std::string GetItemText(int nID) override;
  void SetItemText(int nID, const std::string& text) override;
  void AppendItemText(int nID, const std::string& text) override;
  int MessageBox(const std::string& text, const char* pszCaption, unsigned nType) override;

  struct Write {
    int nID;
    std::string strText;
    bool bAppend;  // false: the whole text was set
  };
  std::vector<Write> writes;
  int nGetCalls = 0;

  // The text of control nID (the transcript is IDC_LOG).
  const std::string& Text(int nID) { return m_text[nID]; }
  void SetText(int nID, std::string text) { m_text[nID] = std::move(text); }
  void ClearTexts() {
    for (auto& entry : m_text) entry.second.clear();
  }

 private:
  AlertLog& m_log;
  std::map<int, std::string> m_text;
};

class FakeDesktop final : public plat::IDesktop {
 public:
  explicit FakeDesktop(AlertLog& log) : m_log(log) {}
  int MessageBox(const std::string& text, const char* pszCaption, unsigned nType) override;

 private:
  AlertLog& m_log;
};

// Installs a fresh FakePlatform and FakeDesktop for its lifetime and gives a
// FakeWindow to run in; puts the real ones back when it ends, even when the
// test fails.
class FakeEnvironment {
 public:
  FakeEnvironment();
  ~FakeEnvironment();
  FakeEnvironment(const FakeEnvironment&) = delete;
  FakeEnvironment& operator=(const FakeEnvironment&) = delete;

  FakePlatform platform;
  AlertLog alertLog;
  FakeWindow window{alertLog};
  FakeDesktop desktop{alertLog};

  plat::HWND hwnd() { return &window; }
  // Forgets what was recorded (platform calls, writes, texts, alerts) and
  // keeps the script: for a long-lived environment whose records would grow.
  void ClearRecords();

  const std::string& Transcript();
  std::vector<std::string> AlertTexts() const { return alertLog.Texts(); }
};

}  // namespace fake
