// The control object that goes with a dialog template's window class.
#include <string>

#include "framework/AfxShared.h"

std::unique_ptr<CWnd> AfxNewControlObject(const char* pszClass) {
  const std::string cls = pszClass != nullptr ? pszClass : "";
  if (cls == WC_COMBOBOX) return std::make_unique<CComboBox>();
  if (cls == WC_RICHEDIT) return std::make_unique<CRichEditCtrl>();
  if (cls == WC_BUTTON) return std::make_unique<CButton>();
  if (cls == WC_EDIT) return std::make_unique<CEdit>();
  if (cls == WC_STATIC) return std::make_unique<CStatic>();
  return std::make_unique<CWnd>();
}
