// Window styles, control styles and the standard command ids, under the
// names that resource scripts use, and the integer types they are written
// in. Plain numbers, shared by the templates in this folder, the framework
// that builds windows from them and the platform's window interface.
#pragma once

#include <cstdint>

// The integer types of the desktop API, for every layer that speaks it.
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;

using DWORD_STYLE = std::uint32_t;

// Window styles.
constexpr DWORD_STYLE WS_POPUP = 0x80000000u;
constexpr DWORD_STYLE WS_CHILD = 0x40000000u;
constexpr DWORD_STYLE WS_VISIBLE = 0x10000000u;
constexpr DWORD_STYLE WS_DISABLED = 0x08000000u;
constexpr DWORD_STYLE WS_CAPTION = 0x00C00000u;
constexpr DWORD_STYLE WS_BORDER = 0x00800000u;
constexpr DWORD_STYLE WS_VSCROLL = 0x00200000u;
constexpr DWORD_STYLE WS_HSCROLL = 0x00100000u;
constexpr DWORD_STYLE WS_SYSMENU = 0x00080000u;
constexpr DWORD_STYLE WS_THICKFRAME = 0x00040000u;
constexpr DWORD_STYLE WS_GROUP = 0x00020000u;
constexpr DWORD_STYLE WS_TABSTOP = 0x00010000u;
constexpr DWORD_STYLE WS_MINIMIZEBOX = 0x00020000u;
constexpr DWORD_STYLE WS_MAXIMIZEBOX = 0x00010000u;

constexpr DWORD_STYLE WS_EX_APPWINDOW = 0x00040000u;

// Dialog styles.
constexpr DWORD_STYLE DS_SETFONT = 0x40u;
constexpr DWORD_STYLE DS_MODALFRAME = 0x80u;
constexpr DWORD_STYLE DS_CENTER = 0x800u;

// Static controls.
constexpr DWORD_STYLE SS_LEFT = 0x0u;
constexpr DWORD_STYLE SS_CENTER = 0x1u;
constexpr DWORD_STYLE SS_RIGHT = 0x2u;
constexpr DWORD_STYLE SS_ICON = 0x3u;
constexpr DWORD_STYLE SS_TYPEMASK = 0x1Fu;
constexpr DWORD_STYLE SS_NOPREFIX = 0x80u;

// Buttons.
constexpr DWORD_STYLE BS_PUSHBUTTON = 0x0u;
constexpr DWORD_STYLE BS_DEFPUSHBUTTON = 0x1u;
constexpr DWORD_STYLE BS_CHECKBOX = 0x2u;
constexpr DWORD_STYLE BS_AUTOCHECKBOX = 0x3u;
constexpr DWORD_STYLE BS_GROUPBOX = 0x7u;
constexpr DWORD_STYLE BS_TYPEMASK = 0xFu;
constexpr DWORD_STYLE BS_MULTILINE = 0x2000u;

// Combo boxes.
constexpr DWORD_STYLE CBS_SIMPLE = 0x1u;
constexpr DWORD_STYLE CBS_DROPDOWN = 0x2u;
constexpr DWORD_STYLE CBS_DROPDOWNLIST = 0x3u;
constexpr DWORD_STYLE CBS_AUTOHSCROLL = 0x40u;
constexpr DWORD_STYLE CBS_SORT = 0x100u;

// Edit and rich edit controls. ES_NUMBER and ES_DISABLENOSCROLL share a bit:
// the first belongs to plain edit fields, the second to rich edit ones.
constexpr DWORD_STYLE ES_LEFT = 0x0u;
constexpr DWORD_STYLE ES_MULTILINE = 0x4u;
constexpr DWORD_STYLE ES_AUTOVSCROLL = 0x40u;
constexpr DWORD_STYLE ES_AUTOHSCROLL = 0x80u;
constexpr DWORD_STYLE ES_READONLY = 0x800u;
constexpr DWORD_STYLE ES_WANTRETURN = 0x1000u;
constexpr DWORD_STYLE ES_NUMBER = 0x2000u;
constexpr DWORD_STYLE ES_DISABLENOSCROLL = 0x2000u;

// Standard command ids.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
