// A window: a dialog or one of its controls, and its message map.
#pragma once

#include "framework/AfxTypes.h"
#include "framework/CMenu.h"
#include "framework/CString.h"

class CWnd;
class CDataExchange;
class CWndPrivate;

// Message maps: tables of (message, notification, control id, handler),
// searched from the most derived class to the base.
using AFX_PMSGCALL = LRESULT (*)(CWnd* pWnd, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;
  UINT nCode;   // notification code for WM_COMMAND
  UINT nID;     // first and last control id for WM_COMMAND
  UINT nLastID;
  AFX_PMSGCALL pfnCall;  // null ends the table
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

#define afx_msg

#define DECLARE_MESSAGE_MAP()                   \
 protected:                                     \
  static const AFX_MSGMAP* GetThisMessageMap(); \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                    \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                               \
    using ThisClass [[maybe_unused]] = theClass;                                  \
    using TheBaseClass = baseClass;                                               \
    static const AFX_MSGMAP_ENTRY s_entries[] = {
#define END_MESSAGE_MAP()                                                         \
  {0, 0, 0, 0, nullptr}};                                                         \
  static const AFX_MSGMAP s_map = {&TheBaseClass::GetThisMessageMap, s_entries};  \
  return &s_map;                                                                  \
  }

#define AFX_COMMAND_ENTRY(code, id, memberFxn)                          \
  {WM_COMMAND, (code), static_cast<UINT>(id), static_cast<UINT>(id),    \
   [](CWnd* pWnd, WPARAM, LPARAM) -> LRESULT {                          \
     static_cast<ThisClass*>(pWnd)->memberFxn();                        \
     return 0;                                                          \
   }},

#define ON_COMMAND(id, memberFxn) AFX_COMMAND_ENTRY(BN_CLICKED, id, memberFxn)
#define ON_BN_CLICKED(id, memberFxn) AFX_COMMAND_ENTRY(BN_CLICKED, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) AFX_COMMAND_ENTRY(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) AFX_COMMAND_ENTRY(CBN_SELCHANGE, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) AFX_COMMAND_ENTRY(EN_CHANGE, id, memberFxn)

#define ON_WM_SYSCOMMAND()                                                     \
  {WM_SYSCOMMAND, 0, 0, 0, [](CWnd* pWnd, WPARAM wParam, LPARAM lParam) -> LRESULT { \
     static_cast<ThisClass*>(pWnd)->OnSysCommand(static_cast<UINT>(wParam), lParam);  \
     return 0;                                                                 \
   }},
#define ON_WM_PAINT()                                                  \
  {WM_PAINT, 0, 0, 0, [](CWnd* pWnd, WPARAM, LPARAM) -> LRESULT {     \
     static_cast<ThisClass*>(pWnd)->OnPaint();                         \
     return 0;                                                         \
   }},
#define ON_WM_QUERYDRAGICON()                                                    \
  {WM_QUERYDRAGICON, 0, 0, 0, [](CWnd* pWnd, WPARAM, LPARAM) -> LRESULT {       \
     return reinterpret_cast<LRESULT>(static_cast<ThisClass*>(pWnd)->OnQueryDragIcon()); \
   }},

class CWnd {
 public:
  CWnd();
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  BOOL IsWindowCreated() const;
  int GetDlgCtrlID() const;
  CWnd* GetParent() const;
  CWnd* GetDlgItem(int nID) const;
  // Makes this object the one that stands for control nID of pParent.
  BOOL SubclassDlgItem(UINT nID, CWnd* pParent);

  BOOL EnableWindow(BOOL bEnable = TRUE);  // TRUE when it was disabled before
  BOOL IsWindowEnabled() const;
  void SetFocus();
  BOOL HasFocus() const;

  void GetWindowText(CString& rString) const;
  void SetWindowText(LPCTSTR lpszString);
  void SetDlgItemText(int nID, LPCTSTR lpszString);
  int GetDlgItemText(int nID, CString& rString) const;

  // Owned by this window, captioned with the application's name unless
  // lpszCaption says otherwise; one OK button, the icon that nType asks for.
  int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = nullptr, UINT nType = MB_OK);

  // The window's own system menu, to change; null for a window without one.
  // With bRevert it goes back to the standard items and gives null.
  CMenu* GetSystemMenu(BOOL bRevert);
  HICON SetIcon(HICON hIcon, BOOL bBigIcon);
  HICON GetIcon(BOOL bBigIcon) const;
  void GetClientRect(LPRECT lpRect) const;
  BOOL IsIconic() const;
  BOOL IsZoomed() const;

  // Moves the data members to the controls (FALSE) or back, validating
  // (TRUE); FALSE when a field was refused.
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  // Paints what is pending now, taking no user input.
  void UpdateWindow();
  // Holds off user input to the window until EndModalState; it still paints,
  // and boxes that other windows open still take input.
  void BeginModalState();
  void EndModalState();
  // While input is held off, the two requests that still reach the window:
  // Esc (bClose FALSE) and a request to close it (the close box, Alt+F4,
  // the window manager's Close: bClose TRUE). Nothing else the user sends
  // meanwhile acts, then or later. By default these do nothing either.
  virtual void OnCancelWhileHeld(BOOL bClose);

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  // Runs the message through the message map; the default processing when
  // no entry takes it.
  LRESULT DispatchMessage(UINT message, WPARAM wParam, LPARAM lParam);

  virtual void DoDataExchange(CDataExchange* pDX);

  // Default processing, for handlers that pass a message on.
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg void OnPaint();
  afx_msg HCURSOR OnQueryDragIcon();

  // The framework's own state of the window.
  CWndPrivate& Impl() const { return *m_pImpl; }

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  CWndPrivate* m_pImpl;
};

// A box that no window owns, as the desktop shows one: with the system's
// default caption (Windows' own; under Qt "错误" where the system's language
// is Chinese, "Error" elsewhere) unless lpszCaption says
// otherwise; one OK button, the icon nType asks for.
int AfxDesktopMessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = nullptr, UINT nType = MB_OK);

// Has a screen reader say text now, on behalf of pWnd's window, without the
// keyboard focus moving: an announcement as the desktop's accessibility
// interface carries it (AT-SPI's Object:Announcement; UI Automation's
// notification on Windows). Nothing when no screen reader listens.
void AfxAnnounce(CWnd* pWnd, LPCTSTR lpszText);

// Puts on the screen what the windows were given and have not painted yet,
// unless they painted less than a frame ago: for the moment before the
// program blocks, when there may be no next chance for seconds.
void AfxPaintPending();
