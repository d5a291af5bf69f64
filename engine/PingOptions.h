// The seven values that shape a Ping, with their defaults at every start and
// the bounds that the options dialog and the console's arguments enforce.
// The main window and the options dialog hold them under these names, the
// console fills them from its arguments, and a run reads them as they are.
#pragma once

struct PingOptions {
  static constexpr unsigned kTimeoutMin = 0;
  static constexpr unsigned kTimeoutMax = 3000;
  static constexpr unsigned kCountMin = 1;
  static constexpr unsigned kCountMax = 5000;

  int m_bShowDateTime = 1;
  int m_bShowTTL = 0;
  int m_bShowStats = 1;
  int m_bShowBytes = 0;
  int m_bAllowLoop = 0;   // unlocks the options dialog's count; no run reads it
  unsigned m_nTimeout = 1000;  // receive time-out, ms
  unsigned m_nCount = 4;       // echo requests per run

  bool operator==(const PingOptions&) const = default;
};
