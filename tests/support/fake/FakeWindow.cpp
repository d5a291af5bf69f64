/*
 * Keeps a record of each text write and message box, and puts the fake platform and desktop in
 * force for a fixture's lifetime. Owned and ownerless boxes end in one shared AlertLog, so their
 * relative order survives.
 */
#include "tests/support/fake/FakeWindow.h"

#include "res/resource.h"

namespace fake {

int AlertLog::Show(Alert alert) {
  alerts.push_back(std::move(alert));
  // The box is already in alerts when the callback runs, and nResult is read only afterwards, so
  // the callback can still choose the answer.
  if (onAlert) onAlert(alerts.back());
  return nResult;
}

std::vector<std::string> AlertLog::Texts() const {
  std::vector<std::string> texts;
  for (const Alert& a : alerts) texts.push_back(a.strText);
  return texts;
}

namespace {

Alert MakeAlert(const std::string& text, plat::HWND owner, const char* caption, unsigned type) {
  Alert a;
  a.strText = text;
  a.hOwner = owner;
  // Tells a null caption from an empty one, since both leave strCaption empty.
  a.bHasCaption = caption != nullptr;
  if (caption != nullptr) a.strCaption = caption;
  a.nType = type;
  return a;
}

}  // namespace

std::string FakeWindow::GetItemText(int nID) {
  ++nGetCalls;
  // An id never written reads as empty text and gains a map entry.
  return m_text[nID];
}

void FakeWindow::SetItemText(int nID, const std::string& text) {
  writes.push_back({nID, text, false});
  m_text[nID] = text;
}

void FakeWindow::AppendItemText(int nID, const std::string& text) {
  writes.push_back({nID, text, true});
  m_text[nID] += text;
}

int FakeWindow::MessageBox(const std::string& text, const char* pszCaption, unsigned nType) {
  return m_log.Show(MakeAlert(text, this, pszCaption, nType));
}

int FakeDesktop::MessageBox(const std::string& text, const char* pszCaption, unsigned nType) {
  return m_log.Show(MakeAlert(text, nullptr, pszCaption, nType));
}

FakeEnvironment::FakeEnvironment() {
  plat::Install(&platform);
  plat::InstallDesktop(&desktop);
}

FakeEnvironment::~FakeEnvironment() {
  plat::InstallDesktop(nullptr);
  plat::Install(nullptr);
}

void FakeEnvironment::ClearRecords() {
  platform.ClearRecords();
  window.writes.clear();
  window.nGetCalls = 0;
  // Empties the strings in place, so a reference from Transcript() stays valid.
  window.ClearTexts();
  alertLog.alerts.clear();
}

const std::string& FakeEnvironment::Transcript() { return window.Text(IDC_LOG); }

}  // namespace fake
