// The options dialog's template.
#include "res/DialogTemplate.h"
#include "res/resource.h"

namespace {

constexpr DWORD_STYLE kChild = WS_CHILD | WS_VISIBLE;

// The list is flat: the group box is a sibling of the controls drawn inside it, so they too are
// placed from the dialog's corner. It spans 92 to 92 + 58 = 150 downwards, and the count field,
// from 125 to 137, must stay within that. The statistics box needs BS_MULTILINE and its height of
// 20 to wrap its long label.
const DialogItemTemplate kOptionsItems[] = {
    {IDOK, WC_BUTTON, "确定", 119, 162, 50, 14, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, WC_BUTTON, "取消", 175, 161, 50, 14, kChild | BS_PUSHBUTTON | WS_TABSTOP},
    {IDC_SHOW_DATETIME, WC_BUTTON, "显示时间和日期", 23, 22, 68, 10,
     kChild | BS_AUTOCHECKBOX | WS_TABSTOP},
    {IDC_SHOW_TTL, WC_BUTTON, "显示TTL", 23, 41, 43, 10, kChild | BS_AUTOCHECKBOX | WS_TABSTOP},
    {IDC_SHOW_STATS, WC_BUTTON, "显示回应的平均、最大、最小时间", 142, 17, 78, 20,
     kChild | BS_AUTOCHECKBOX | BS_MULTILINE | WS_TABSTOP},
    {IDC_ALLOW_LOOP, WC_BUTTON, "允许循环", 33, 111, 50, 12, kChild | BS_AUTOCHECKBOX | WS_TABSTOP},
    {IDC_STATIC, WC_BUTTON, "循环设置", 15, 92, 214, 58, kChild | BS_GROUPBOX},
    {IDC_STATIC, WC_STATIC, "循环次数:", 31, 128, 37, 8, kChild | SS_LEFT | WS_GROUP},
    {IDC_TIMEOUT, WC_EDIT, "", 82, 63, 49, 12,
     kChild | WS_BORDER | ES_AUTOHSCROLL | ES_NUMBER | WS_TABSTOP},
    {IDC_SHOW_BYTES, WC_BUTTON, "显示Bytes", 142, 43, 64, 9, kChild | BS_AUTOCHECKBOX | WS_TABSTOP},
    {IDC_STATIC, WC_STATIC, "超时(Timeout):", 25, 65, 56, 8, kChild | SS_LEFT | WS_GROUP},
    {IDC_COUNT, WC_EDIT, "", 114, 125, 50, 12, kChild | WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP},
};

}  // namespace

// No control here is a combo box, hence no initial strings. The item count comes from sizeof, so a
// new row above needs no change here.
extern const DialogTemplate g_dlgOptions = {
    IDD_OPTIONS,
    "对话",
    0, 0, 243, 190,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    0,
    "宋体", 9, 400, false, 1,
    kOptionsItems, static_cast<int>(sizeof kOptionsItems / sizeof kOptionsItems[0]),
    nullptr, 0,
};
