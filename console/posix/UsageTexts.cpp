#include "console/UsageTexts.h"

const char* const kUsageStopLines =
    "and report each reply. Ctrl-C (SIGINT) or SIGTERM stops the run: the\n"
    "statistics of what was sent follow; a second Ctrl-C ends at once.\n";

const char* const kUsageNoSocketLines =
    "neither a ping socket nor a raw socket allowed, a refused option, a\n"
    "first send that failed), 130 after a second Ctrl-C.\n";
