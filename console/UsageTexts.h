// What differs between systems on the command line: the usage text's lines
// on how a run is stopped, on the options and on which sockets a run may be
// refused; and whether Windows ping's own spelling is taken too (/? and -?,
// -n COUNT, -w MS, -t, and their slash forms); and which of the system's
// ping options Tessaly does without, and why.
#pragma once

#include "engine/PingOptions.h"

// The option lines write the count's and the time-out's bounds and defaults
// out in words; they must change with PingOptions.
static_assert(PingOptions::kCountMin == 1 && PingOptions::kCountMax == 5000 && PingOptions{}.m_nCount == 4);
static_assert(PingOptions::kTimeoutMin == 0 && PingOptions::kTimeoutMax == 3000 &&
              PingOptions{}.m_nTimeout == 1000);

extern const char* const kUsageStopLines;
extern const char* const kUsageOptionLines;
extern const char* const kUsageNoSocketLines;
extern const bool kWindowsPingSpelling;

// The options of the system's own ping that Tessaly does without, each with
// the reason its message gives ("-l is not supported: Tessaly sends 32 bytes
// of data"); the list ends with a null name.
struct UnsupportedOption {
  const char* pszName;
  const char* pszWhy;
};
extern const UnsupportedOption kUnsupportedOptions[];
