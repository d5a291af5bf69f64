// The seven option values travel between the main window, the options
// dialog and a run's PingOptions, each to the member of the same name.
#pragma once

template <class From, class To>
void CopyOptions(const From& from, To& to) {
  to.m_bShowDateTime = from.m_bShowDateTime;
  to.m_bShowTTL = from.m_bShowTTL;
  to.m_bShowStats = from.m_bShowStats;
  to.m_bShowBytes = from.m_bShowBytes;
  to.m_bAllowLoop = from.m_bAllowLoop;
  to.m_nTimeout = from.m_nTimeout;
  to.m_nCount = from.m_nCount;
}
