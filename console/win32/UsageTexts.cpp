// Windows has no SIGTERM; its raw socket is an administrator's, and the
// system's ICMP helper pings for everyone else. Its users know ping's own
// spelling, which is taken beside the long options.
#include "console/UsageTexts.h"

const char* const kUsageStopLines =
    "and report each reply. Ctrl+C or Ctrl+Break stops the run: the\n"
    "statistics of what was sent follow; a second one ends at once.\n";

const char* const kUsageOptionLines =
    "  -n COUNT, -c COUNT   send COUNT requests, 1 to 5000 (default 4);\n"
    "                       also --count COUNT\n"
    "  -t                   send until Ctrl+C or Ctrl+Break stops the run,\n"
    "                       one request a second: a reply that comes sooner\n"
    "                       waits out the second, a longer time-out is the wait\n"
    "  -w MS, -W MS         wait MS milliseconds for each reply, 0 to 3000\n"
    "                       (default 1000); also --timeout MS\n"
    "  --ttl                show the TTL in reply lines\n"
    "  --bytes              show the byte count in reply lines\n"
    "  --no-stats           leave out the statistics block\n"
    "  --no-date            leave out the date and time stamp\n"
    "  /?, -?, -h, --help   show this help and exit\n"
    "  -V, --version        show the version and exit\n";

const char* const kUsageNoSocketLines =
    "no socket allowed, a refused option, a first send that failed),\n"
    "130 after a second Ctrl+C.\n";

const bool kWindowsPingSpelling = true;
