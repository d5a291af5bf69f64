// The application object and the program's start.
#pragma once

#include "framework/AfxTypes.h"
#include "framework/CString.h"
#include "framework/CWnd.h"

class CWinApp {
 public:
  // With no name, the application is named after its program file.
  explicit CWinApp(LPCTSTR lpszAppName = nullptr);
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // Giving FALSE ends the program without a message loop of its own.
  virtual BOOL InitInstance();
  virtual int ExitInstance();

  // The 32 x 32 image of icon nIDResource (both sizes go to a window that
  // takes it as its icon); null when there is none.
  HICON LoadIcon(UINT nIDResource) const;
  // The three-dimensional look is the toolkit's own; nothing to switch on.
  BOOL Enable3dControlsStatic();

  CWnd* m_pMainWnd = nullptr;
  CString m_strAppName;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// The application's name: the program file's name without folder or
// extension, unless the application object was given one.
LPCTSTR AfxGetAppName();

// The transcript control is built in; nothing to load.
BOOL AfxInitRichEdit();
void AfxEnableControlContainer();

// Sets up the window system (once; an application that already exists is
// kept) and the font substitutes.
BOOL AfxWinInit(int argc, char** argv);
void AfxWinTerm();
// The program's start: AfxWinInit, then the application's InitInstance.
int AfxWinMain(int argc, char** argv);

int GetSystemMetrics(int nIndex);

// Text for whoever started the program from a command line (--help,
// --version, a bad argument): standard output, or standard error when
// bError. A Windows window program has neither of its own: the text goes
// to the console it was typed in, or to a message box when there is none.
// Gives 0, or 2 when the text could not be written.
int AfxCommandLineText(LPCTSTR lpszText, BOOL bError);
