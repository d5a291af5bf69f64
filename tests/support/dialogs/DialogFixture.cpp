// The main window's fixture: platform, desktop and main window in force.
#include "tests/support/dialogs/DialogFixture.h"

#include "platform/Window.h"
#include "res/resource.h"

namespace dlgtest {

void MainWindowTest::SetUp() {
  fake.hosts["localhost"] = fake::HostEntry{"localhost", {"127.0.0.1"}};
  // The fake and the desktop are members of the fixture, so the globals that point to them must be
  // cleared in TearDown, before the members are destroyed.
  plat::Install(&fake);
  plat::InstallDesktop(&desktop);
  AfxGetApp()->m_pMainWnd = &dlg;
}

void MainWindowTest::TearDown() {
  AfxGetApp()->m_pMainWnd = nullptr;
  plat::InstallDesktop(nullptr);
  plat::Install(nullptr);
}

void MainWindowTest::ScriptReplies(int n) {
  // Replies join the end of the queue, behind steps a test has already put there.
  for (int i = 0; i < n; ++i) fake.recvSteps.push_back(fake::RecvStep::Reply());
}

std::string MainWindowTest::Transcript() {
  CString text;
  dlg.GetDlgItemText(IDC_LOG, text);
  return text;
}

}  // namespace dlgtest
