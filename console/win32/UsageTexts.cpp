// Windows has no SIGTERM, and no ICMP socket but the raw one, which it
// gives to an administrator only.
#include "console/UsageTexts.h"

const char* const kUsageStopLines =
    "and report each reply. Ctrl+C or Ctrl+Break stops the run: the\n"
    "statistics of what was sent follow; a second one ends at once.\n";

const char* const kUsageNoSocketLines =
    "no raw socket allowed (it needs an administrator), a refused option,\n"
    "a first send that failed), 130 after a second Ctrl+C.\n";
