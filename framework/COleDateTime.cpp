// COleDateTime: the local time, written with strftime; no toolkit.
#include "framework/COleDateTime.h"

// Reads the clock in whole seconds and converts to local time only when formatting.
COleDateTime COleDateTime::GetCurrentTime() { return COleDateTime(std::time(nullptr)); }

CString COleDateTime::Format(LPCTSTR pszFormat) const {
  if (pszFormat == nullptr || *pszFormat == '\0') return CString();
  std::tm local{};
#ifdef _WIN32
  // Windows' localtime_s takes the result first, localtime_r the time first.
  localtime_s(&local, &m_time);
#else
  localtime_r(&m_time, &local);
#endif
  char buf[256];
  const std::size_t n = std::strftime(buf, sizeof buf, pszFormat, &local);
  return CString(buf, static_cast<int>(n));
}
