// Windows has no SIGTERM; its raw socket is an administrator's, and the
// system's ICMP helper pings for everyone else. Its users know ping's own
// spelling, which is taken beside the long options.
#include "console/UsageTexts.h"

// Continues a sentence begun before it. Both keys raise the same counter in OnConsoleControl, so
// Ctrl+C followed by Ctrl+Break also ends at once, without the statistics.
const char* const kUsageStopLines =
    "and report each reply. Ctrl+C or Ctrl+Break stops the run: the\n"
    "statistics of what was sent follow; a second one ends at once.\n";

// With -t, a reply after 40 ms still leaves the next request until the second is up, while -w 3000
// without a reply takes three seconds. Either case holds for /n, /w and /t only: after a dash,
// case can matter, as -s and -S have separate entries in the table below.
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
    "  -V, --version        show the version and exit\n"
    "/n, /w and /t stand for -n, -w and -t, in either case, as with ping.\n";

// The closing parenthesis belongs to text that comes before. 130 is the exit code OnConsoleControl
// hands to TerminateProcess, for a second Ctrl+Break as well.
const char* const kUsageNoSocketLines =
    "no socket allowed, a refused option, a first send that failed),\n"
    "130 after a second Ctrl+C.\n";

// Must agree with the option lines above and the table below: -n, -w and -t are taken here, so the
// table has no entry for them.
const bool kWindowsPingSpelling = true;

// Windows ping's options beyond -n, -w, -t; -c stays Tessaly's count.
const UnsupportedOption kUnsupportedOptions[] = {
    {"-a", "Tessaly shows addresses as they are and looks no name up for them"},
    {"-l", "Tessaly sends 32 bytes of data"},
    {"-f", "Tessaly leaves the Don't Fragment flag to the system"},
    {"-i", "Tessaly sends with the system's default TTL"},
    {"-v", "Tessaly sends with the system's default type of service"},
    {"-r", "Tessaly sends no record-route option"},
    {"-s", "Tessaly sends no timestamp option"},
    {"-j", "Tessaly sends no source route"},
    {"-k", "Tessaly sends no source route"},
    {"-S", "Tessaly sends from the address the system chooses"},
    {"-R", "Tessaly pings IPv4 addresses only"},
    {"-p", "Tessaly pings hosts, not Hyper-V provider addresses"},
    {"-4", "Tessaly pings over IPv4 always, and needs no option for it"},
    {"-6", "Tessaly pings IPv4 addresses only"},
    {nullptr, nullptr},
};
