/*
 * Constant data for the command-line help on Linux: pieces of usage text, the choice of option
 * spelling, and ping's options that are not taken, each with its reason. Nothing runs here. The
 * wording has to follow what the signal handler does, and the table ends in a null pair, so a walk
 * over it needs no count.
 */
#include "console/UsageTexts.h"

// Starts in mid-sentence, so the text put before it must lead into "and report".
const char* const kUsageStopLines =
    "and report each reply. Ctrl-C (SIGINT) or SIGTERM stops the run: the\n"
    "statistics of what was sent follow; a second Ctrl-C ends at once.\n";

// Explanations start at column 21, counted from 0, and continuation lines are padded to match.
// Ping's -W counts seconds: -W 1 is one second there and one millisecond here.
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

// Closes a parenthesis opened by the text before it. 130 is the handler's 128 + sig with SIGINT,
// which is 2.
const char* const kUsageNoSocketLines =
    "neither a ping socket nor a raw socket allowed, a refused option, a\n"
    "first send that failed), 130 after a second Ctrl-C.\n";

// Goes with the table below, where -n, -t and -w stand as ping(8) options that are not taken.
const bool kWindowsPingSpelling = false;

// ping(8)'s options that Tessaly does without (iputils' meanings).
const UnsupportedOption kUnsupportedOptions[] = {
    {"-a", "Tessaly makes no sound"},
    {"-A", "Tessaly sends each request as soon as the one before has ended"},
    {"-b", "Tessaly pings one host, never a broadcast address"},
    {"-f", "Tessaly sends each request once the one before has its reply or time-out"},
    {"-i", "Tessaly sends each request as soon as the one before has ended"},
    {"-I", "Tessaly sends from the interface and address the system chooses"},
    {"-l", "Tessaly sends one request at a time"},
    {"-n", "Tessaly shows addresses as numbers already; -c COUNT sets the count"},
    {"-p", "Tessaly sends its own 32 bytes of data"},
    {"-q", "Tessaly shows every reply line"},
    {"-Q", "Tessaly sends with the system's default type of service"},
    {"-r", "Tessaly sends through the system's routing"},
    {"-R", "Tessaly sends no record-route option"},
    {"-s", "Tessaly sends 32 bytes of data"},
    {"-t", "Tessaly sends with the system's default TTL"},
    {"-T", "Tessaly sends no timestamp option"},
    {"-w", "a run ends after its count of requests (-c COUNT); -W MS is the wait for each reply"},
    {"-4", "Tessaly pings over IPv4 always, and needs no option for it"},
    {"-6", "Tessaly pings IPv4 addresses only"},
    {nullptr, nullptr},
};
