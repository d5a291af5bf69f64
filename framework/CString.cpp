// CString's loading from the program's string table; no toolkit.
#include "framework/CString.h"

#include "res/DialogTemplate.h"

BOOL CString::LoadString(UINT nID) {
  const char* psz = FindStringResource(static_cast<int>(nID));
  assign(psz != nullptr ? psz : "");
  return psz != nullptr ? TRUE : FALSE;
}
