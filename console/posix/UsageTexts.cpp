#include "console/UsageTexts.h"

const char* const kUsageStopLines =
    "and report each reply. Ctrl-C (SIGINT) or SIGTERM stops the run: the\n"
    "statistics of what was sent follow; a second Ctrl-C ends at once.\n";

const char* const kUsageOptionLines =
    "  -c, --count N      send N requests, 1 to 5000 (default 4)\n"
    "  -W, --timeout MS   wait MS milliseconds for each reply, 0 to 3000\n"
    "                     (default 1000); unlike ping's -W, in milliseconds\n"
    "      --ttl          show the TTL in reply lines\n"
    "      --bytes        show the byte count in reply lines\n"
    "      --no-stats     leave out the statistics block\n"
    "      --no-date      leave out the date and time stamp\n"
    "  -h, --help         show this help and exit\n"
    "  -V, --version      show the version and exit\n";

const char* const kUsageNoSocketLines =
    "neither a ping socket nor a raw socket allowed, a refused option, a\n"
    "first send that failed), 130 after a second Ctrl-C.\n";

const bool kWindowsPingSpelling = false;
