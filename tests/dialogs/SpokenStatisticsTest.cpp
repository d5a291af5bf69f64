// What a screen reader is told at a run's end: the last run's figures, on
// one line, or nothing when that run wrote none.
#include <gtest/gtest.h>

#include <string>

#include "dialogs/SpokenStatistics.h"
#include "tests/support/transcript/ExpectedTranscript.h"

namespace {

const std::string kBanner = "\t\t\t\t\t\t☆Tessaly☆\n";
const std::string kReply = "Reply from 127.0.0.1: time=3ms \n";

// Builds one run in transcript order: header, reply lines, statistics if `bStats` is set,
// separator. The statistics are fixed and not counted from `lines`, so a case that sets `bStats`
// should pass one reply and one timeout to agree with 2 sent, 1 received, 50% lost.
std::string Run(const std::string& host, const std::string& lines, bool bStats) {
  return expected::Header(host, "127.0.0.1") + lines +
         (bStats ? expected::Statistics("127.0.0.1", 2, 1, 1, 50, 3u, 3u, 3u) : std::string()) +
         expected::Separator();
}

struct SpokenCase {
  // Becomes the test's name suffix through the generator lambda, so it must be unique and hold
  // only letters, digits or underscores.
  const char* name;
  std::string transcript;
  std::string spoken;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// `SpokenCase`.
void PrintTo(const SpokenCase& c, std::ostream* os) { *os << c.name; }

class Spoken : public ::testing::TestWithParam<SpokenCase> {};

TEST_P(Spoken, IsTheLastRunsFiguresOnOneLine) { EXPECT_EQ(SpokenStatistics(GetParam().transcript), GetParam().spoken); }

// Mirrors the arguments 2, 1, 1, 50 and 3, 3, 3 given to `expected::Statistics`; change them
// together.
const std::string kFigures =
    "Packets: Sent = 2, Received = 1, Lost = 1 (50% loss), Minimum = 3ms, Maximum = 3ms, Average = 3ms";

// An earlier run's figures must not stand in for a last run that has none, and a transcript cut
// off above its header must still yield them.
INSTANTIATE_TEST_SUITE_P(
    Transcripts, Spoken,
    ::testing::Values(
        SpokenCase{"ARun", kBanner + Run("localhost", kReply + "timeout\n", true), kFigures},
        SpokenCase{"WithoutStatistics", kBanner + Run("localhost", kReply, false), ""},
        SpokenCase{"WithoutStatisticsAfterOneWith",
                   kBanner + Run("a", kReply + "timeout\n", true) + Run("b", kReply, false), ""},
        SpokenCase{"TheLastOfTwo",
                   kBanner + Run("a", kReply, false) + Run("b", kReply + "timeout\n", true), kFigures},
        SpokenCase{"NoRunYet", kBanner, ""},
        // The last lines of a long run, its header far above them.
        SpokenCase{"TheEndOfALongRun", "\n" + kReply + "timeout\n" + expected::Statistics("127.0.0.1", 2, 1, 1, 50, 3u, 3u, 3u) +
                   expected::Separator(), kFigures},
        SpokenCase{"TheEndOfARunWithoutStatistics", "\n" + kReply + kReply + expected::Separator(), ""},
        SpokenCase{"AHostTextThatLooksLikeFigures",
                   kBanner + Run("    Packets: x", kReply, false), ""}),
    [](const ::testing::TestParamInfo<SpokenCase>& i) { return std::string(i.param.name); });

}  // namespace
