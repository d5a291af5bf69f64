#include "app/CEchoApp.h"

#include "dialogs/CEchoDlg.h"
#include "dialogs/EngineWindow.h"
#include "platform/Window.h"

CEchoApp theApp;

CEchoApp::CEchoApp() = default;

BOOL CEchoApp::InitInstance() {
  AfxInitRichEdit();
  AfxEnableControlContainer();
  Enable3dControlsStatic();

  // The engine's alerts that no window owns come up as the desktop's boxes.
  CEngineDesktop desktop;
  plat::InstallDesktop(&desktop);

  CEchoDlg dlg;
  m_pMainWnd = &dlg;
  dlg.DoModal();
  m_pMainWnd = nullptr;
  plat::InstallDesktop(nullptr);

  // The window has closed: no message loop of our own follows.
  return FALSE;
}
