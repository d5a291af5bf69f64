// The console's command line, as a table: what each form sets, and that
// every bad argument is refused on one line that names it and its bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/ConsoleArgs.h"

namespace {

using Action = ConsoleArgs::Action;
using Args = std::vector<std::string>;

// The expected values are written out rather than read from a default-constructed object, so a
// changed default fails here. GoodCase repeats the same numbers in its member initialisers, and
// the two places have to change together.
TEST(ConsoleArgs, DefaultsAreThoseOfEveryStart) {
  const ConsoleArgs a = ParseConsoleArgs({"127.0.0.1"});
  EXPECT_EQ(a.action, Action::Ping);
  EXPECT_EQ(a.strHost, "127.0.0.1");
  EXPECT_EQ(a.options.m_nCount, 4u);
  EXPECT_EQ(a.options.m_nTimeout, 1000u);
  EXPECT_EQ(a.options.m_bShowDateTime, 1);
  EXPECT_EQ(a.options.m_bShowTTL, 0);
  EXPECT_EQ(a.options.m_bShowStats, 1);
  EXPECT_EQ(a.options.m_bShowBytes, 0);
  // GoodCase has no field for this flag, so of the tests here only this one looks at it.
  EXPECT_EQ(a.options.m_bAllowLoop, 0);
  EXPECT_TRUE(a.strError.empty());
}

// A missing host is a state of its own, not an error: the action is NoHost and the message stays
// empty, so a caller can tell it from a refused argument.
TEST(ConsoleArgs, WithoutAHostThereIsNothingToPing) {
  // Three ways to end up without a host: no arguments at all; "-c 2", where the 2 is used up as
  // the count and must not be taken for a host; and a "--" that ends the options with nothing
  // behind it.
  for (const Args& args : {Args{}, Args{"-c", "2"}, Args{"--ttl", "--"}}) {
    const ConsoleArgs a = ParseConsoleArgs(args);
    EXPECT_EQ(a.action, Action::NoHost);
    EXPECT_EQ(a.strHost, "");
    EXPECT_TRUE(a.strError.empty());
  }
  // Asking for help or the version needs no host.
  EXPECT_EQ(ParseConsoleArgs({"--help"}).action, Action::Help);
  // Without the -V this command line would give NoHost, so the action asked for takes precedence
  // over the missing host.
  EXPECT_EQ(ParseConsoleArgs({"-V"}).action, Action::Version);
}

// A good command line and the values it sets; fields not named keep their
// defaults. A case that names no host is run with 127.0.0.1 after it.
struct GoodCase {
  // Becomes the last part of the test's name through the lambda at the end of the table.
  // GoogleTest requires such names to be unique within the suite and made of letters, digits and
  // underscores.
  const char* name;
  Args args;
  // Also decides what is run: while it holds this default, the test appends the address to the
  // arguments. A case with another value must have that host in args already.
  std::string host = "127.0.0.1";
  unsigned count = 4;
  unsigned timeout = 1000;
  // Order matters here, because some table rows fill the members by position. The row "Everything"
  // ends in 9, 10, 0, 1, 0, 1, which reads as count 9, timeout 10, no date, TTL, no statistics,
  // bytes.
  int date = 1, ttl = 0, stats = 1, bytes = 0;
  // Kept last so that the rows written by position can stop before it and still expect a ping.
  Action action = Action::Ping;
};

class GoodArgs : public ::testing::TestWithParam<GoodCase> {};

// Checks every field of the case, not just the one its option sets, so an option that disturbs a
// neighbouring setting fails too.
TEST_P(GoodArgs, SetWhatTheySay) {
  const GoodCase& c = GetParam();
  Args args = c.args;
  if (c.host == "127.0.0.1") args.push_back("127.0.0.1");
  const ConsoleArgs a = ParseConsoleArgs(args);
  // A refused command line shows up first as a wrong action, so the parser's own message is
  // printed with it to say which argument was at fault.
  EXPECT_EQ(a.action, c.action) << a.strError;
  // Holds for the help and version rows as well: the address appended after -h or -V must still be
  // stored, so parsing goes on past those options.
  EXPECT_EQ(a.strHost, c.host);
  EXPECT_EQ(a.options.m_nCount, c.count);
  EXPECT_EQ(a.options.m_nTimeout, c.timeout);
  EXPECT_EQ(a.options.m_bShowDateTime, c.date);
  EXPECT_EQ(a.options.m_bShowTTL, c.ttl);
  EXPECT_EQ(a.options.m_bShowStats, c.stats);
  EXPECT_EQ(a.options.m_bShowBytes, c.bytes);
  EXPECT_TRUE(a.strError.empty());
}

// This and the four builders after it start from GoodCase's defaults and change only what their
// name says, so a row shows just its difference. As the host given here replaces the default, the
// test appends nothing and args must contain it.
GoodCase Host(const char* name, Args args, std::string host) {
  GoodCase c{name, std::move(args)};
  c.host = std::move(host);
  return c;
}
GoodCase Count(const char* name, Args args, unsigned count) {
  GoodCase c{name, std::move(args)};
  c.count = count;
  return c;
}
// Builds on Count and then sets the host, for rows that check that the host may stand before or
// after the options.
GoodCase HostAndCount(const char* name, Args args, std::string host, unsigned count) {
  GoodCase c = Count(name, std::move(args), count);
  c.host = std::move(host);
  return c;
}
GoodCase Timeout(const char* name, Args args, unsigned timeout) {
  GoodCase c{name, std::move(args)};
  c.timeout = timeout;
  return c;
}
GoodCase Acts(const char* name, Args args, Action action) {
  GoodCase c{name, std::move(args)};
  c.action = action;
  return c;
}

// The limits are tried from inside here, counts 1 and 5000 and timeouts 0 and 3000, and from
// outside in the BadArgs table. "0007" must give 7, so leading zeros are allowed. "EmptyHostKept"
// passes an empty argument and still expects a ping, unlike an absent host: what counts is that
// the argument was given. After "--", even "-c" is a host.
INSTANTIATE_TEST_SUITE_P(
    Parse, GoodArgs,
    ::testing::Values(
        Host("HostOnly", {"localhost"}, "localhost"),
        HostAndCount("HostFirst", {"127.0.0.2", "-c", "2"}, "127.0.0.2", 2),
        HostAndCount("HostLast", {"-c", "2", "127.0.0.3"}, "127.0.0.3", 2),
        Host("DashIsAHost", {"-"}, "-"),
        Host("EmptyHostKept", {""}, ""),
        Host("DoubleDashThenDashHost", {"--", "-c"}, "-c"),
        Host("HostWithSpaces", {" 127.0.0.1 "}, " 127.0.0.1 "),
        Count("CountSeparate", {"-c", "5"}, 5),
        Count("CountJoined", {"-c5"}, 5),
        Count("CountLongEquals", {"--count=5"}, 5),
        Count("CountLongSeparate", {"--count", "5"}, 5),
        Count("CountLowest", {"-c", "1"}, 1),
        Count("CountHighest", {"-c", "5000"}, 5000),
        Count("CountLeadingZeros", {"-c", "0007"}, 7),
        Count("LastCountWins", {"-c", "2", "--count=3"}, 3),
        Timeout("TimeoutSeparate", {"-W", "250"}, 250),
        Timeout("TimeoutJoined", {"-W0"}, 0),
        Timeout("TimeoutLongEquals", {"--timeout=3000"}, 3000),
        Timeout("TimeoutLongSeparate", {"--timeout", "0"}, 0),
        GoodCase{"Ttl", {"--ttl"}, "127.0.0.1", 4, 1000, 1, 1, 1, 0},
        GoodCase{"Bytes", {"--bytes"}, "127.0.0.1", 4, 1000, 1, 0, 1, 1},
        GoodCase{"NoStats", {"--no-stats"}, "127.0.0.1", 4, 1000, 1, 0, 0, 0},
        GoodCase{"NoDate", {"--no-date"}, "127.0.0.1", 4, 1000, 0, 0, 1, 0},
        GoodCase{"Everything",
                 {"--ttl", "--bytes", "--no-stats", "--no-date", "-c", "9", "-W", "10", "host"},
                 "host", 9, 10, 0, 1, 0, 1},
        Acts("HelpShort", {"-h"}, Action::Help),
        Acts("HelpLong", {"--help"}, Action::Help),
        Acts("VersionShort", {"-V"}, Action::Version),
        Acts("VersionLong", {"--version"}, Action::Version)),
    [](const ::testing::TestParamInfo<GoodCase>& param) { return std::string(param.param.name); });

// A bad command line and the pieces its one-line message must hold.
struct BadCase {
  const char* name;
  Args args;
  // Each piece is looked for on its own, in any order, so the message may be reworded as long as
  // it still contains them all.
  std::vector<std::string> mentions;
};

class BadArgs : public ::testing::TestWithParam<BadCase> {};

// The arguments are run exactly as listed, with no host added. Many rows have none, so these also
// show that a bad argument is reported as an error and not as a missing host.
TEST_P(BadArgs, AreRefusedOnOneLineNamingTheArgument) {
  const BadCase& c = GetParam();
  const ConsoleArgs a = ParseConsoleArgs(c.args);
  EXPECT_EQ(a.action, Action::Error);
  EXPECT_FALSE(a.strError.empty());
  // Matters most for rows whose argument itself contains a line break, such as "5\nInjected": the
  // message quotes arguments, so it has to escape them to remain one line.
  EXPECT_EQ(a.strError.find('\n'), std::string::npos) << a.strError;
  EXPECT_EQ(a.strError.find('\r'), std::string::npos) << a.strError;
  for (const std::string& m : c.mentions)
    EXPECT_NE(a.strError.find(m), std::string::npos) << "'" << m << "' not in: " << a.strError;
}

// Limits as text, because they are searched for in messages. The good rows, the usage test and the
// Windows spelling test carry the same limits, so a new limit has to be entered there too.
const std::vector<std::string> kCountBounds = {"1", "5000"};
const std::vector<std::string> kTimeoutBounds = {"0", "3000"};

// Takes both lists by value, so the shared bounds stay unchanged. With({"-c", "'0'"},
// kCountBounds) gives "-c", "'0'", "1", "5000".
std::vector<std::string> With(std::vector<std::string> v, std::vector<std::string> more) {
  v.insert(v.end(), more.begin(), more.end());
  return v;
}

// Quotes are part of a piece where the bare text would prove nothing: a 0 is also found in "5000",
// and a b in many words. 4294967297 is 2^32 + 1, which cut to 32 bits would become the valid count
// 1; the twenty nines do not fit in 64 bits either. In "-c --ttl" the second word is taken as the
// count's value and refused as such, not read as an option.
INSTANTIATE_TEST_SUITE_P(
    Parse, BadArgs,
    ::testing::Values(
        BadCase{"CountZero", {"-c", "0"}, With({"-c", "'0'"}, kCountBounds)},
        BadCase{"CountAboveMax", {"-c", "5001"}, With({"-c", "5001"}, kCountBounds)},
        BadCase{"CountNegative", {"-c", "-5"}, With({"-c", "-5"}, kCountBounds)},
        BadCase{"CountHuge", {"--count=99999999999999999999"}, With({"--count", "99999999999999999999"}, kCountBounds)},
        BadCase{"CountWrapsAt32Bits", {"-c", "4294967297"}, With({"-c", "4294967297"}, kCountBounds)},
        BadCase{"CountJunk", {"-c5x"}, With({"-c", "5x"}, kCountBounds)},
        BadCase{"CountSpaces", {"-c", " 5"}, With({"-c"}, kCountBounds)},
        BadCase{"CountPlus", {"-c", "+5"}, With({"-c", "+5"}, kCountBounds)},
        BadCase{"CountEmpty", {"--count="}, With({"--count"}, kCountBounds)},
        BadCase{"CountMissing", {"-c"}, With({"-c"}, kCountBounds)},
        BadCase{"CountLongMissing", {"host", "--count"}, With({"--count"}, kCountBounds)},
        BadCase{"CountNotANumber", {"-c", "--ttl"}, With({"-c", "--ttl"}, kCountBounds)},
        BadCase{"TimeoutAboveMax", {"-W", "3001"}, With({"-W", "3001"}, kTimeoutBounds)},
        BadCase{"TimeoutNegative", {"--timeout=-1"}, With({"--timeout", "-1"}, kTimeoutBounds)},
        BadCase{"TimeoutJunk", {"-W", "1s"}, With({"-W", "1s"}, kTimeoutBounds)},
        BadCase{"TimeoutMissing", {"-W"}, With({"-W"}, kTimeoutBounds)},
        BadCase{"TwoHosts", {"127.0.0.1", "127.0.0.2"}, {"127.0.0.2"}},
        BadCase{"TwoHostsAfterDoubleDash", {"--", "a", "b"}, {"'b'"}},
        BadCase{"UnknownShort", {"-x"}, {"-x"}},
        BadCase{"UnknownLong", {"--colour"}, {"--colour"}},
        BadCase{"FlagWithValue", {"--ttl=1"}, {"--ttl"}},
        BadCase{"HelpWithValue", {"--help=yes"}, {"--help"}},
        BadCase{"JoinedFlag", {"-hV"}, {"-hV"}},
        BadCase{"NewlineInValue", {"-c", "5\nInjected"}, With({"-c"}, kCountBounds)},
        BadCase{"NewlineInOption", {"--bogus\r\nx"}, {"--bogus"}},
        BadCase{"EscapeInHost", {"a", "\x1b[2J"}, {"only one host"}}),
    [](const ::testing::TestParamInfo<BadCase>& param) { return std::string(param.param.name); });

// Every control character and every byte outside well-formed UTF-8 shows
// as \xNN; printable text, in any script, shows as itself.
struct ShownCase {
  const char* name;
  // A std::string rather than a C string, because one of the texts contains a NUL byte.
  std::string text;
  std::string shown;
};

class Shown : public ::testing::TestWithParam<ShownCase> {};

// Checks the escaping twice, directly and through an error message. The second check needs a text
// that -c refuses, so a row must never be a valid count such as "5".
TEST_P(Shown, EscapesControlsAndBrokenUtf8) {
  const ShownCase& c = GetParam();
  EXPECT_EQ(ShownArgument(c.text), c.shown);
  // And so does the message of a bad argument that carries it.
  const ConsoleArgs a = ParseConsoleArgs({"-c", c.text});
  // Stops the test here if the text was accepted as a count, since there would be no message to
  // search.
  ASSERT_EQ(a.action, Action::Error);
  // With the quotes on both sides the whole argument must match, so nothing may be added to or
  // left out of the escaped text.
  EXPECT_NE(a.strError.find("'" + c.shown + "'"), std::string::npos) << a.strError;
}

// Some literals are split, as in "\x9b" "2J", because a hex escape takes in every hex digit that
// follows and would swallow the 2. The NUL row passes its length, or the string would end at the
// NUL. C2 9B is well-formed UTF-8 for the control U+009B and is escaped, while C2 A0, just past
// that range, stays. ED A0 80 would be the surrogate U+D800, and F4 90 80 80 the value 0x110000,
// one past the last code point. In the last row only the broken lead byte is escaped; the "a"
// after it survives.
INSTANTIATE_TEST_SUITE_P(
    Bytes, Shown,
    ::testing::Values(
        ShownCase{"Printable", "abc 5!~", "abc 5!~"},
        ShownCase{"C0Newline", "a\nb", "a\\x0ab"},
        ShownCase{"C0Nul", std::string("a\0b", 3), "a\\x00b"},
        ShownCase{"C0Escape", "\x1b[2J", "\\x1b[2J"},
        ShownCase{"C0Last", "\x1f", "\\x1f"},
        ShownCase{"Delete", "\x7f", "\\x7f"},
        ShownCase{"C1InUtf8Csi", "\xc2\x9b" "2J", "\\xc2\\x9b" "2J"},
        ShownCase{"C1InUtf8Osc", "\xc2\x9d" "0;t\xc2\x9c", "\\xc2\\x9d" "0;t\\xc2\\x9c"},
        ShownCase{"C1InUtf8First", "\xc2\x80", "\\xc2\\x80"},
        ShownCase{"NoBreakSpaceIsNotC1", "\xc2\xa0", "\xc2\xa0"},
        ShownCase{"C1Raw", "\x9b" "2J", "\\x9b" "2J"},
        ShownCase{"RawHighByte", "\xff", "\\xff"},
        ShownCase{"LoneContinuation", "\x80", "\\x80"},
        ShownCase{"CutSequence", "\xe4\xb8", "\\xe4\\xb8"},
        ShownCase{"Overlong", "\xc0\xaf", "\\xc0\\xaf"},
        ShownCase{"OverlongThreeBytes", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
        ShownCase{"Surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        ShownCase{"PastUnicode", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        ShownCase{"Chinese", "\xe4\xb8\xad", "\xe4\xb8\xad"},
        ShownCase{"FourByte", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
        ShownCase{"BrokenThenGood", "\xe4" "a", "\\xe4" "a"}),
    [](const ::testing::TestParamInfo<ShownCase>& param) { return std::string(param.param.name); });

// Looks for pieces of the text, not its layout. The bounds are included so that the help cannot
// drift from the limits the parser tests expect.
TEST(ConsoleArgs, UsageNamesEveryOptionAndItsBounds) {
  const std::string usage = ConsoleUsage("tessaly-console");
  for (const char* piece : {"Usage: tessaly-console", "--count", "-W", "--timeout", "--ttl", "--bytes",
                            "--no-stats", "--no-date", "--help", "--version", "1 to 5000", "0 to 3000"})
    EXPECT_NE(usage.find(piece), std::string::npos) << piece;
}

}  // namespace

namespace {

// Windows ping's own spelling, taken by the Windows console only; elsewhere
// "/?" is a host like any other and -n, -w, -t are unknown.
TEST(ConsoleArgs, WindowsPingSpellingOnWindowsOnly) {
#ifdef _WIN32
  EXPECT_EQ(ParseConsoleArgs({"/?"}).action, Action::Help);
  EXPECT_EQ(ParseConsoleArgs({"-?"}).action, Action::Help);
  // The help form counts even after a host has been read.
  EXPECT_EQ(ParseConsoleArgs({"host", "/?"}).action, Action::Help);
  // Behind "--" the same text is a host, so a name of this form can still be given.
  EXPECT_EQ(ParseConsoleArgs({"--", "/?"}).strHost, "/?");
  const ConsoleArgs n = ParseConsoleArgs({"-n", "7", "-w", "250", "host"});
  EXPECT_EQ(n.action, Action::Ping);
  EXPECT_EQ(n.options.m_nCount, 7u);
  EXPECT_EQ(n.options.m_nTimeout, 250u);
  EXPECT_EQ(ParseConsoleArgs({"-n3", "host"}).options.m_nCount, 3u);
  EXPECT_EQ(ParseConsoleArgs({"-w0", "host"}).options.m_nTimeout, 0u);
  const ConsoleArgs t = ParseConsoleArgs({"-t", "host"});
  EXPECT_EQ(t.action, Action::Ping);
  // Running without end is expressed as a special value of the count, not as a separate flag.
  EXPECT_EQ(t.options.m_nCount, ConsoleArgs::kUntilStopped);
  const ConsoleArgs bad = ParseConsoleArgs({"-n", "0", "host"});
  EXPECT_EQ(bad.action, Action::Error);
  EXPECT_NE(bad.strError.find("'-n'"), std::string::npos) << bad.strError;
  EXPECT_NE(bad.strError.find("1 to 5000"), std::string::npos) << bad.strError;
  const std::string usage = ConsoleUsage("tessaly-console");
  for (const char* piece : {"/?", "-n COUNT", "-w MS", "-t ", "Ctrl+Break"})
    EXPECT_NE(usage.find(piece), std::string::npos) << piece;
  EXPECT_EQ(usage.find("ping's -W"), std::string::npos) << "another system's ping has no place here";
#else
  const ConsoleArgs host = ParseConsoleArgs({"/?"});
  EXPECT_EQ(host.action, Action::Ping);
  EXPECT_EQ(host.strHost, "/?");
  // Only the refusal is checked here. For -w and -t, the LinuxPing table further down also pins
  // the whole message.
  for (const char* opt : {"-n", "-w", "-t", "-?"})
    EXPECT_EQ(ParseConsoleArgs({opt, "3", "host"}).action, Action::Error) << opt;
#endif
}

}  // namespace

namespace {

// Windows ping's slash forms, in either case, as its users type them: the
// Windows console takes them as the dash forms; elsewhere they are no
// option at all.
struct SlashCase {
  const char* name;
  Args args;
  // Unlike GoodCase, this struct has no defaults: a row states all three numbers, including the
  // usual 4 and 1000 for what it leaves alone.
  unsigned count;
  unsigned timeout;
  // Milliseconds, compared with nIntervalMs, which belongs to ConsoleArgs itself and not to its
  // options. The rows expect 0 unless /t is given, and 1000 with it.
  unsigned interval;
};

class SlashForms : public ::testing::TestWithParam<SlashCase> {};

TEST_P(SlashForms, AreTakenAsWindowsPingTakesThem) {
  const SlashCase& c = GetParam();
  Args args = c.args;
  // Needed on both sides of the #ifdef. On Windows it is the host to ping; elsewhere it makes a
  // lone "/t" fail, since "/t" is then the first host and this address a second one.
  args.push_back("127.0.0.1");
  const ConsoleArgs a = ParseConsoleArgs(args);
#ifdef _WIN32
  // The settings below mean little if the line was refused, so the test ends here and prints the
  // reason.
  ASSERT_EQ(a.action, Action::Ping) << a.strError;
  EXPECT_EQ(a.strHost, "127.0.0.1");
  EXPECT_EQ(a.options.m_nCount, c.count);
  EXPECT_EQ(a.options.m_nTimeout, c.timeout);
  EXPECT_EQ(a.nIntervalMs, c.interval);
#else
  EXPECT_EQ(a.action, Action::Error) << "a slash is no option here, and only one host can be given";
#endif
}

// A short name that keeps the rows below readable.
constexpr unsigned kUntil = ConsoleArgs::kUntilStopped;

// "AllThree" shows how the forms combine: /t asks for an endless run with an interval of 1000,
// then "/n 2" replaces only the count, so the result is 2 requests with the interval still 1000.
// The last row mixes a dash form with a slash form in one command line.
INSTANTIATE_TEST_SUITE_P(
    Parse, SlashForms,
    ::testing::Values(SlashCase{"CountLower", {"/n", "3"}, 3, 1000, 0},
                      SlashCase{"CountUpper", {"/N", "3"}, 3, 1000, 0},
                      SlashCase{"CountJoined", {"/n7"}, 7, 1000, 0},
                      SlashCase{"TimeoutLower", {"/w", "500"}, 4, 500, 0},
                      SlashCase{"TimeoutUpper", {"/W", "0"}, 4, 0, 0},
                      SlashCase{"UntilStoppedLower", {"/t"}, kUntil, 1000, 1000},
                      SlashCase{"UntilStoppedUpper", {"/T"}, kUntil, 1000, 1000},
                      SlashCase{"AllThree", {"/t", "/n", "2", "/w", "250"}, 2, 250, 1000},
                      SlashCase{"BesideDashForms", {"-n", "5", "/W", "100"}, 5, 100, 0}),
    [](const ::testing::TestParamInfo<SlashCase>& p) { return std::string(p.param.name); });

// On other systems the body is empty and the test passes without checking anything; SlashForms
// covers the refusal there.
TEST(ConsoleArgs, SlashHelpAndBadSlashForms) {
#ifdef _WIN32
  EXPECT_EQ(ParseConsoleArgs({"/?"}).action, Action::Help);
  for (const Args& args : {Args{"/n", "0", "host"}, Args{"/N", "x", "host"}, Args{"/w", "3001", "host"}}) {
    const ConsoleArgs a = ParseConsoleArgs(args);
    EXPECT_EQ(a.action, Action::Error);
    // args[0] is the option as typed, so "/N" must come back as "/N" and not as the dash form or
    // lower case it is equivalent to.
    EXPECT_NE(a.strError.find("'" + args[0] + "'"), std::string::npos) << "names the form typed: " << a.strError;
  }
  const ConsoleArgs missing = ParseConsoleArgs({"host", "/n"});
  EXPECT_EQ(missing.action, Action::Error);
  EXPECT_NE(missing.strError.find("'/n'"), std::string::npos) << missing.strError;
  // "/tx" is refused because /t takes no joined value, unlike "/n7".
  for (const char* bad : {"/tx", "/x", "/c"}) {
    const ConsoleArgs a = ParseConsoleArgs({bad, "host"});
    EXPECT_EQ(a.action, Action::Error) << bad;
    // Compares the first two characters only: for "/tx" the message need contain just "/t", for
    // the others the whole option.
    EXPECT_NE(a.strError.find(std::string(bad).substr(0, 2)), std::string::npos) << a.strError;
  }
  // After "--" a slash is a host's, as any other text.
  EXPECT_EQ(ParseConsoleArgs({"--", "/n"}).strHost, "/n");
  EXPECT_NE(ConsoleUsage("tessaly-console").find("/n, /w and /t"), std::string::npos);
#endif
}

// Another ping's options that Tessaly does without: a message that names
// the option and why, status 2 (Action::Error), whatever follows it.
struct UnsupportedCase {
  const char* name;
  Args args;
  std::string message;  // the whole message
};

class Unsupported : public ::testing::TestWithParam<UnsupportedCase> {};

// Compares the entire message, so any rewording has to be made in the tables too. It also proves
// that the option itself is reported: for "-l 64" the 64 and the address after it could otherwise
// be taken for two hosts.
TEST_P(Unsupported, NameTheOptionAndWhy) {
  const UnsupportedCase& c = GetParam();
  Args args = c.args;
  args.push_back("127.0.0.1");
  const ConsoleArgs a = ParseConsoleArgs(args);
  EXPECT_EQ(a.action, Action::Error);
  EXPECT_EQ(a.strError, c.message);
}

#ifdef _WIN32
// A joined value is left out of the message, so "-l64" is reported as -l, while a slash form keeps
// its slash. Case matters among the dash forms: -s is the timestamp option and -S the source
// address, -r records the route and -R reverses it.
INSTANTIATE_TEST_SUITE_P(
    WindowsPing, Unsupported,
    ::testing::Values(
        UnsupportedCase{"Size", {"-l", "64"}, "-l is not supported: Tessaly sends 32 bytes of data"},
        UnsupportedCase{"SizeJoined", {"-l64"}, "-l is not supported: Tessaly sends 32 bytes of data"},
        UnsupportedCase{"SizeSlash", {"/l", "64"}, "/l is not supported: Tessaly sends 32 bytes of data"},
        UnsupportedCase{"Ttl", {"-i", "9"}, "-i is not supported: Tessaly sends with the system's default TTL"},
        UnsupportedCase{"ResolveAddresses", {"-a"},
                        "-a is not supported: Tessaly shows addresses as they are and looks no name up for them"},
        UnsupportedCase{"DontFragment", {"-f"}, "-f is not supported: Tessaly leaves the Don't Fragment flag to the system"},
        UnsupportedCase{"TypeOfService", {"-v", "8"},
                        "-v is not supported: Tessaly sends with the system's default type of service"},
        UnsupportedCase{"RecordRoute", {"-r", "9"}, "-r is not supported: Tessaly sends no record-route option"},
        UnsupportedCase{"Timestamp", {"-s", "4"}, "-s is not supported: Tessaly sends no timestamp option"},
        UnsupportedCase{"LooseRoute", {"-j", "10.0.0.1"}, "-j is not supported: Tessaly sends no source route"},
        UnsupportedCase{"StrictRoute", {"-k", "10.0.0.1"}, "-k is not supported: Tessaly sends no source route"},
        UnsupportedCase{"Source", {"-S", "10.0.0.1"},
                        "-S is not supported: Tessaly sends from the address the system chooses"},
        UnsupportedCase{"ReverseRoute", {"-R"}, "-R is not supported: Tessaly pings IPv4 addresses only"},
        UnsupportedCase{"HyperV", {"-p"}, "-p is not supported: Tessaly pings hosts, not Hyper-V provider addresses"},
        UnsupportedCase{"Four", {"-4"}, "-4 is not supported: Tessaly pings over IPv4 always, and needs no option for it"},
        UnsupportedCase{"Six", {"-6"}, "-6 is not supported: Tessaly pings IPv4 addresses only"},
        UnsupportedCase{"SixSlash", {"/6"}, "/6 is not supported: Tessaly pings IPv4 addresses only"}),
    [](const ::testing::TestParamInfo<UnsupportedCase>& p) { return std::string(p.param.name); });
#else
// The same letters carry other meanings than in the Windows table: here -s is the size, -i the
// interval, -t the TTL and -l the preload. The reason given must therefore suit the system's own
// ping, and the two lists cannot be merged. The -w message points to -c and -W, the supported
// options nearest to it.
INSTANTIATE_TEST_SUITE_P(
    LinuxPing, Unsupported,
    ::testing::Values(
        UnsupportedCase{"Size", {"-s", "64"}, "-s is not supported: Tessaly sends 32 bytes of data"},
        UnsupportedCase{"SizeJoined", {"-s64"}, "-s is not supported: Tessaly sends 32 bytes of data"},
        UnsupportedCase{"Interval", {"-i", "0.2"},
                        "-i is not supported: Tessaly sends each request as soon as the one before has ended"},
        UnsupportedCase{"Ttl", {"-t", "9"}, "-t is not supported: Tessaly sends with the system's default TTL"},
        UnsupportedCase{"Preload", {"-l", "3"}, "-l is not supported: Tessaly sends one request at a time"},
        UnsupportedCase{"Flood", {"-f"},
                        "-f is not supported: Tessaly sends each request once the one before has its reply or time-out"},
        UnsupportedCase{"Interface", {"-I", "lo"},
                        "-I is not supported: Tessaly sends from the interface and address the system chooses"},
        UnsupportedCase{"Deadline", {"-w", "5"},
                        "-w is not supported: a run ends after its count of requests (-c COUNT); -W MS is the wait for "
                        "each reply"},
        UnsupportedCase{"Four", {"-4"}, "-4 is not supported: Tessaly pings over IPv4 always, and needs no option for it"},
        UnsupportedCase{"Six", {"-6"}, "-6 is not supported: Tessaly pings IPv4 addresses only"}),
    [](const ::testing::TestParamInfo<UnsupportedCase>& p) { return std::string(p.param.name); });
#endif

}  // namespace
