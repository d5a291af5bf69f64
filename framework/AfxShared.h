// The framework's insides that both toolkit halves share: what the neutral
// sources give the halves, and the little each half gives back. The
// framework's sources include this (the halves through AfxQt.h and
// AfxWin32.h); the dialogs never do.
#pragma once

#include <memory>

#include "framework/Afx.h"
#include "res/DialogTemplate.h"

// --- Given by the neutral sources ---------------------------------------------

// The object GetDlgItem hands out for a control nobody attached: the class
// that goes with the template's window class, or a plain CWnd (ControlObject.cpp).
std::unique_ptr<CWnd> AfxNewControlObject(const char* pszClass);

// Runs the message through the window's message map only; false when no
// entry takes it, so that the default processing may follow (MessageMap.cpp).
bool AfxDispatchMapped(CWnd* pWnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

// Names the program after its file, and the application after the program
// when it was given no name of its own (CWinApp.cpp).
void AfxNameProgram(const char* argv0);

// Whether an Esc for a window only asks it to stop (EscapeKey.h): while its
// input is held (bHeld), for the key's repeat, or within the grace that
// began when a hold ended or a view the window owns closed.
struct AfxEscapeState {
  bool bGrace = false;
  DWORD dwSince = 0;
};
void AfxStartEscapeGrace(AfxEscapeState& s);
bool AfxEscapeOnlyStops(AfxEscapeState& s, bool bHeld, bool bRepeat);

// --- Given by each half -------------------------------------------------------

// The template a dialog runs on; null for any other window.
const DialogTemplate* AfxDialogTemplate(const CWnd& wnd);
// The program file's name without its folder or extension.
CString AfxProgramFileName(const char* argv0);
