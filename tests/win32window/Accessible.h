// What the system's accessibility layer (oleacc) tells a screen reader of
// a window: its name and its role.
#pragma once

#include "tests/win32window/WindowUser.h"  // <windows.h> first

#include <string>

namespace user {

std::string AccessibleName(HWND h);
// The role's number, as a string; "(no object)" or "(none)" where there is none.
std::string AccessibleRole(HWND h);

}  // namespace user
