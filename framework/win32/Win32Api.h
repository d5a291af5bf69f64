// The framework's one door to the Windows API. The dialogs' types (BOOL,
// DWORD, RECT, CHARFORMAT, ...) and <windows.h> cannot meet in one source
// file, so the calls that need the system's headers live behind these plain
// declarations. Text crosses here: UTF-8 on the framework's side, UTF-16 and
// the W calls on the system's, so that no text ever passes through the ANSI
// code page, whatever it is (936 on a Chinese Windows, 1252 on most others).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace afxw {

// A dialog template as the system's side takes it: res/'s DialogTemplate
// copied into plain types (res/'s names and the system's headers clash).
struct DialogItemForm {
  int nID;
  const char* pszClass;
  const char* pszText;
  int nIcon;  // an icon static: the icon's resource number; else 0
  short x, y, cx, cy;
  std::uint32_t dwStyle;
  std::uint32_t dwExStyle;
};
struct DialogForm {
  const char* pszCaption;
  short x, y, cx, cy;
  std::uint32_t dwStyle;
  std::uint32_t dwExStyle;
  const char* pszFontFace;
  int nPointSize;
  int nWeight;
  bool bItalic;
  int nCharSet;
  const DialogItemForm* pItems;
  int nItems;
};

using Hwnd = void*;
using Hicon = void*;
using Hmenu = void*;
using Hdc = void*;

std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// --- Windows and their text ------------------------------------------------

std::intptr_t Send(Hwnd h, unsigned msg, std::uintptr_t w, std::intptr_t l);
// Sends a message whose lParam is text, converted to UTF-16.
std::intptr_t SendText(Hwnd h, unsigned msg, std::uintptr_t w, std::string_view text);
std::string GetText(Hwnd h);
void SetText(Hwnd h, std::string_view text);
// The text of item nIndex of a combo box's list; false when there is none.
bool ComboItemText(Hwnd h, int nIndex, std::string& text);
Hwnd GetDlgItem(Hwnd h, int nID);
// The children of a dialog in creation order, which is template order.
Hwnd FirstChild(Hwnd h);
Hwnd NextSibling(Hwnd h);
bool Enable(Hwnd h, bool bEnable);  // true when it was disabled before
bool IsEnabled(Hwnd h);
bool IsVisible(Hwnd h);
bool IsIconic(Hwnd h);
bool IsZoomed(Hwnd h);
void SetFocus(Hwnd h);
// Gives a dialog's control the focus as Tab would, selecting an edit's text.
void FocusDialogControl(Hwnd hDlg, Hwnd hCtrl);
Hwnd GetFocus();
bool IsSelfOrChild(Hwnd parent, Hwnd h);
void GetClientSize(Hwnd h, long& cx, long& cy);
// Paints every part of the window and its controls that is out of date.
void UpdateNow(Hwnd h);
// The same for every window of the calling thread.
void UpdateThreadWindows();
// Drops the keyboard and mouse input that waits for the thread.
void DropPendingInput();
// Handles the thread's waiting messages while window hTop holds off its
// user's input: what the user sends it is dropped, except Esc (onCancel with
// false) and a request to close it (Alt+F4, the close box: true); all else
// goes its usual way.
using CancelHandler = void (*)(void* ctx, bool bClose);
void PumpHeld(Hwnd hTop, CancelHandler onCancel, void* ctx);
std::intptr_t DefaultProc(Hwnd h, unsigned msg, std::uintptr_t w, std::intptr_t l);

// Where child h stands in its parent's client area, in pixels.
void ChildRect(Hwnd h, long& x, long& y, long& cx, long& cy);
// The height of one line of the dialog's text (8 dialog units), in pixels.
int DialogLineHeight(Hwnd hDlg);
// Moves h in its parent's z-order to stand just before hNext. Tab order
// follows the tab stops in z-order, so a window that is no tab stop (a
// label) can move without changing it.
void PlaceBefore(Hwnd h, Hwnd hNext);

// --- The transcript: Rich Edit 1.0 -----------------------------------------

bool LoadRichEdit();
bool IsRichEdit(Hwnd h);
// Character positions; -1 as the start removes the selection and puts the
// caret at the end.
void RichSetSel(Hwnd h, long nStart, long nEnd);
void RichGetSel(Hwnd h, long& nStart, long& nEnd);
void RichReplaceSel(Hwnd h, std::string_view text, bool bCanUndo);
// Text at the end, the end in view, in a frame of its own once the control
// is on the screen: what stays moves up, and only the new lines and the
// vertical scroll bar are drawn.
void RichAppend(Hwnd h, std::string_view text);
long RichTextLength(Hwnd h);
int RichLineCount(Hwnd h);
// Line nLine's text without its break; empty past the last line.
std::string RichLine(Hwnd h, int nLine);
// The character format with a UTF-8 face name; the fields as CHARFORMAT
// names them.
struct CharFormat {
  unsigned dwMask;
  unsigned dwEffects;
  long yHeight;
  long yOffset;
  std::uint32_t crTextColor;
  unsigned char bCharSet;
  unsigned char bPitchAndFamily;
  std::string face;
};
bool RichSetCharFormat(Hwnd h, const CharFormat& cf, unsigned scf);
unsigned RichGetCharFormat(Hwnd h, CharFormat& cf);
// Whether replacing h's whole text would cost more than making the control
// anew (Wine's Rich Edit 1.0 takes time for each paragraph it removes that
// grows with the text before it: a Clear of 20,000 lines took half a
// minute).
bool RichTextIsLong(Hwnd h);
// An empty control in h's place: the same class, id, styles (read-only
// among them), place and size, font, character format for what goes in,
// text limit, event mask and options, at h's place in the z-order (so the
// tab order and the name a screen reader takes from the label before it
// stay), with the keyboard if h had it. h is destroyed. Null, with h left
// as it was, when no control could be made.
Hwnd RenewRichEdit(Hwnd h);

// --- Announcements -----------------------------------------------------------

// Has a screen reader say text on behalf of window h, without the focus
// moving: UI Automation's notification event, where the system has it
// (Windows 10 from 1709; not Wine 8). False when it could not be raised.
bool Announce(Hwnd h, std::string_view text);

// --- Message boxes, menus, icons, painting ----------------------------------

int ShowMessageBox(Hwnd owner, std::string_view text, std::string_view caption, unsigned type);
// With a null caption the system gives the box its default one.
int ShowMessageBox(Hwnd owner, std::string_view text, const char* pszCaption, unsigned type);
Hmenu GetSystemMenu(Hwnd h, bool bRevert);
bool AppendMenuItem(Hmenu m, unsigned flags, std::uintptr_t id, const char* text);
unsigned EnableMenuItem(Hmenu m, unsigned id, unsigned flags);
int MenuItemCount(Hmenu m);
unsigned MenuItemID(Hmenu m, int pos);
std::string MenuString(Hmenu m, unsigned item, unsigned flags);
// Icon nID of the program file at nSize pixels; null when it carries none.
Hicon LoadProgramIcon(int nID, int nSize);
// An icon of nSize x nSize pixels, 0xAARRGGBB each, top row first.
Hicon IconFromPixels(const std::uint32_t* pPixels, int nSize);
std::intptr_t SetWindowIcon(Hwnd h, bool bBig, Hicon icon);
int SystemMetric(int n);

struct PaintState {
  alignas(8) unsigned char opaque[96];
};
Hdc BeginPaint(Hwnd h, PaintState& ps);
void EndPaint(Hwnd h, PaintState& ps);
bool DrawIcon(Hdc dc, int x, int y, Hicon icon);
void FillRect(Hdc dc, long l, long t, long r, long b, std::uint32_t colour);

// --- Dialogs -----------------------------------------------------------------

// Called for each message of a dialog; gives true when it handled it, with
// the message's result in result.
using DialogHandler = bool (*)(void* ctx, Hwnd h, unsigned msg, std::uintptr_t w,
                               std::intptr_t l, std::intptr_t& result);
// Builds an in-memory extended template from t, in dialog units with t's own
// font, and runs it modally over owner; gives EndDialog's code, or -1 when the
// dialog could not be created.
// escape, when given, sees each Esc key press that the dialog's own loop is
// about to hand the dialog manager (bRepeat: the key's repeat); when it says
// true, the key goes no further.
using EscapeHandler = bool (*)(void* ctx, bool bRepeat);
std::intptr_t RunDialog(const DialogForm& t, Hwnd owner, DialogHandler handler, void* ctx,
                        EscapeHandler escape = nullptr);
void EndDialog(Hwnd h, int nResult);
// Centres a dialog on its owner (or the work area when the owner is hidden,
// minimised or none), kept inside the work area of the owner's monitor.
void CentreDialog(Hwnd h, Hwnd owner);

// The thread's message loop, until WM_QUIT; gives its exit code.
int RunMessageLoop();

// Text for the command line that started the program: to its standard
// output (or error) when that leads somewhere (a file, a pipe), else to the
// console of the process that started it, else in a message box captioned
// pszCaption. False when it could not be written.
bool WriteForCommandLine(std::string_view text, bool bError, const char* pszCaption);

// The program file's name without folder or extension.
std::string ProgramName();

}  // namespace afxw
