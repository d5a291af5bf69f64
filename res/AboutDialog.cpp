// The About box's template.
#include "res/Credit.h"
#include "res/DialogTemplate.h"
#include "res/Version.h"
#include "res/resource.h"

namespace {

constexpr DWORD_STYLE kChild = WS_CHILD | WS_VISIBLE;

// The free lines: the maker's line, as the version information carries it,
// and the whole four-part version, which the fixed "1.0" line leaves out and
// which is what --version prints and a bug report needs.
const DialogItemTemplate kAboutItems[] = {
    {IDC_STATIC, WC_STATIC, "", 27, 18, 21, 21, kChild | SS_ICON, 0, IDR_MAINFRAME},
    {IDC_STATIC, WC_STATIC, "Tessaly 1.0 版", 68, 17, 119, 8, kChild | SS_LEFT | SS_NOPREFIX | WS_GROUP},
    {IDC_STATIC, WC_STATIC, TESSALY_ABOUT_LINE, 68, 30, 119, 8, kChild | SS_LEFT | WS_GROUP},
    {IDOK, WC_BUTTON, "确定", 54, 64, 50, 14, kChild | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP},
    {IDC_STATIC, WC_STATIC, "版本 " TESSALY_VERSION_TEXT, 66, 39, 80, 10, kChild | SS_LEFT | WS_GROUP},
};

}  // namespace

extern const DialogTemplate g_dlgAbout = {
    IDD_ABOUTBOX,
    "关于 Tessaly",
    0, 0, 194, 98,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    0,
    "宋体", 9, 400, false, 1,
    kAboutItems, static_cast<int>(sizeof kAboutItems / sizeof kAboutItems[0]),
    nullptr, 0,
};
