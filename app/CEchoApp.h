// The application object: starts the main window and ends with it.
#pragma once

#include "framework/Afx.h"

class CEchoApp : public CWinApp {
 public:
  CEchoApp();
  BOOL InitInstance() override;
};

extern CEchoApp theApp;
