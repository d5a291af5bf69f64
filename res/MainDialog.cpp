// The main window's template and the presets of its host box.
#include "res/Credit.h"
#include "res/DialogTemplate.h"
#include "res/resource.h"

namespace {

constexpr DWORD_STYLE kChild = WS_CHILD | WS_VISIBLE;

// Positions count from the dialog's corner, and the top row is spaced by hand: Ping ends at 174 +
// 53 = 227 and the next button starts at 233. The log is 533 wide, the same as the dialog, so
// change both together.
const DialogItemTemplate kMainItems[] = {
    {IDC_STATIC, WC_STATIC, "主机名:", 10, 17, 29, 8, kChild | SS_LEFT | WS_GROUP},
    {IDC_HOST, WC_COMBOBOX, "", 43, 15, 126, 55,
     kChild | CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP},
    {IDC_PING, WC_BUTTON, "Ping", 174, 15, 53, 13, kChild | BS_PUSHBUTTON | WS_TABSTOP},
    {IDC_LOG, WC_RICHEDIT, "", 0, 36, 533, 234,
     kChild | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN |
         ES_DISABLENOSCROLL | WS_VSCROLL | WS_HSCROLL | WS_BORDER | WS_TABSTOP},
    {IDC_SETTINGS, WC_BUTTON, "设置", 233, 15, 47, 13, kChild | BS_PUSHBUTTON | WS_TABSTOP},
    {IDC_STATIC, WC_STATIC, TESSALY_CREDIT_TEXT, 349, 17, 109, 8, kChild | SS_LEFT | WS_GROUP},
    {IDC_CLEAR, WC_BUTTON, "清空", 285, 15, 49, 14, kChild | BS_PUSHBUTTON | WS_TABSTOP},
};

// Each entry's id must be that of a combo box in the table above. The host box has CBS_SORT, which
// asks for sorted order whatever the order here.
const DialogInitString kMainInit[] = {
    {IDC_HOST, "localhost"},
    {IDC_HOST, "example.com"},
};

}  // namespace

// A namespace-scope const is private to its file unless declared extern, and Resources.cpp links
// to this one.
extern const DialogTemplate g_dlgMain = {
    IDD_MAIN,
    "Tessaly ",
    0, 0, 533, 271,
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX |
        DS_MODALFRAME | DS_SETFONT,
    WS_EX_APPWINDOW,
    "宋体", 9, 400, false, 1,
    kMainItems, static_cast<int>(sizeof kMainItems / sizeof kMainItems[0]),
    kMainInit, static_cast<int>(sizeof kMainInit / sizeof kMainInit[0]),
};
