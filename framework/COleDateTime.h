// A local date and time to the second.
#pragma once

#include <ctime>

#include "framework/CString.h"

class COleDateTime {
 public:
  COleDateTime() = default;
  explicit COleDateTime(std::time_t t) : m_time(t) {}

  static COleDateTime GetCurrentTime();
  // Written with strftime's conventions, in local time.
  CString Format(LPCTSTR pszFormat) const;

  std::time_t m_time = 0;
};
