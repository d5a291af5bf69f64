#include "CEchoApp.h"

#include "CEchoDlg.h"

CEchoApp theApp;

CEchoApp::CEchoApp() = default;

BOOL CEchoApp::InitInstance() {
  AfxInitRichEdit();
  AfxEnableControlContainer();
  Enable3dControlsStatic();

  CEchoDlg dlg;
  m_pMainWnd = &dlg;
  dlg.DoModal();
  m_pMainWnd = nullptr;

  // The window has closed: no message loop of our own follows.
  return FALSE;
}
