// The seven values that shape a Ping, with their defaults at every start and
// the bounds that the options dialog and the console's arguments enforce;
// and the console's own pace between requests.
#pragma once

struct PingOptions {
  static constexpr unsigned kTimeoutMin = 0;
  static constexpr unsigned kTimeoutMax = 3000;
  static constexpr unsigned kCountMin = 1;
  static constexpr unsigned kCountMax = 5000;

  static constexpr int kDefaultShowDateTime = 1;
  static constexpr int kDefaultShowTTL = 0;
  static constexpr int kDefaultShowStats = 1;
  static constexpr int kDefaultShowBytes = 0;
  static constexpr int kDefaultAllowLoop = 0;
  static constexpr unsigned kDefaultTimeout = 1000;
  static constexpr unsigned kDefaultCount = 4;

  int m_bShowDateTime = kDefaultShowDateTime;
  int m_bShowTTL = kDefaultShowTTL;
  int m_bShowStats = kDefaultShowStats;
  int m_bShowBytes = kDefaultShowBytes;
  int m_bAllowLoop = kDefaultAllowLoop;
  unsigned m_nTimeout = kDefaultTimeout;
  unsigned m_nCount = kDefaultCount;
  // The least time from one request to the next, in ms: none in the window
  // and for a counted run; a second for the console's -t, as Windows ping
  // paces it (a reply that comes sooner waits out the second; a longer
  // time-out is the wait itself).
  unsigned m_nIntervalMs = 0;
  static constexpr unsigned kUntilStoppedIntervalMs = 1000;
};
