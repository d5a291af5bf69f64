/*
 * Each query borrows the window's client-area accessible object through Ask, which releases it
 * after the callback, so a callback must return copied text and never keep the pointer.
 */
#include "tests/win32window/Accessible.h"

#include <oleacc.h>

#include <functional>

namespace user {
namespace {

// Calls ask with the window's own accessible object and its "self" child.
std::string Ask(HWND h, const std::function<std::string(IAccessible*, VARIANT)>& ask) {
  IAccessible* acc = nullptr;
  if (AccessibleObjectFromWindow(h, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                 reinterpret_cast<void**>(&acc)) != S_OK ||
      acc == nullptr)
    return "(no object)";
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  std::string out = ask(acc, self);
  acc->Release();
  return out;
}

}  // namespace

std::string AccessibleName(HWND h) {
  return Ask(h, [](IAccessible* acc, VARIANT self) {
    // Stays null if the call supplies no name, giving an empty string, distinct from "(no
    // object)".
    BSTR name = nullptr;
    acc->get_accName(self, &name);
    std::string out = name != nullptr ? U(name) : std::string();
    // The caller owns the BSTR; freeing null is harmless.
    SysFreeString(name);
    return out;
  });
}

std::string AccessibleRole(HWND h) {
  return Ask(h, [](IAccessible* acc, VARIANT self) {
    VARIANT role;
    // Starts as VT_EMPTY, so a role left unset reads "(none)"; a push button gives "43".
    VariantInit(&role);
    acc->get_accRole(self, &role);
    return role.vt == VT_I4 ? std::to_string(role.lVal) : std::string("(none)");
  });
}

}  // namespace user
