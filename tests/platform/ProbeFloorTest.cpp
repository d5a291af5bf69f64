// The probe's floor for users: a client that paces its requests 2 ms apart
// is never held back, however unevenly they reach the probe; one that does
// not gets three at once and then one each 2 ms.
#include <gtest/gtest.h>

#include <vector>

#include "platform/posix/ProbeFloor.h"

namespace {

constexpr std::int64_t kUs = 1000;
constexpr std::int64_t kMs = 1000000;

struct FloorCase {
  const char* name;
  std::vector<std::int64_t> arrivalsUs;  // when each request reaches the probe
  std::vector<std::int64_t> sendsUs;     // when each may go out
};

std::ostream& operator<<(std::ostream& os, const FloorCase& c) { return os << c.name; }

// Paced by the client at 0, 2, 4, ... ms, each on the way for as long as listed.
std::vector<std::int64_t> Paced(const std::vector<std::int64_t>& onTheWayUs) {
  std::vector<std::int64_t> at;
  for (std::size_t i = 0; i < onTheWayUs.size(); ++i)
    at.push_back(static_cast<std::int64_t>(i) * 2000 + onTheWayUs[i]);
  return at;
}

const FloorCase kCases[] = {
    {"PacedAndEven", Paced({20, 20, 20, 20, 20}), Paced({20, 20, 20, 20, 20})},
    // The request after a slow one comes less than 2 ms after it.
    {"PacedOneSlowThenPromptOnes", Paced({20, 900, 15, 15, 1800, 10, 10}),
     Paced({20, 900, 15, 15, 1800, 10, 10})},
    {"PacedThreeMillisecondsLateOnce", Paced({10, 3000, 10, 10, 10}), Paced({10, 3000, 10, 10, 10})},
    {"PacedSeveralSlowInARow", Paced({10, 1500, 1500, 3900, 10, 3900, 10, 10}),
     Paced({10, 1500, 1500, 3900, 10, 3900, 10, 10})},
    {"PacedAfterAPause", {0, 2000, 500000, 500000 + 2000}, {0, 2000, 500000, 500000 + 2000}},
    // A client that does not pace: three at once, then one each 2 ms.
    {"AFlood", {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 2000, 4000, 6000, 8000}},
    {"OneEachHalfMillisecond", {0, 500, 1000, 1500, 2000, 2500}, {0, 500, 1000, 2000, 4000, 6000}},
    {"AFloodAfterAPause", {0, 0, 0, 0, 100000, 100000, 100000, 100000},
     {0, 0, 0, 2000, 100000, 100000, 100000, 102000}},
};

class ProbeFloor : public ::testing::TestWithParam<FloorCase> {};

TEST_P(ProbeFloor, HoldsBackOnlyWhatComesTooSoon) {
  const FloorCase& c = GetParam();
  const std::int64_t start = 1000 * kMs;
  probe::Floor floor;
  std::vector<std::int64_t> sends;
  for (std::int64_t at : c.arrivalsUs) sends.push_back((probe::FloorSendNs(floor, start + at * kUs) - start) / kUs);
  EXPECT_EQ(sends, c.sendsUs);
}

INSTANTIATE_TEST_SUITE_P(, ProbeFloor, ::testing::ValuesIn(kCases),
                         [](const auto& tpi) { return std::string(tpi.param.name); });

// However a client sends, what goes out keeps to the rate over any stretch.
TEST(ProbeFloorRate, NoStretchCarriesMoreThanThreePlusOneEachTwoMilliseconds) {
  probe::Floor floor;
  std::vector<std::int64_t> sends;
  std::int64_t now = 0;
  for (int i = 0; i < 2000; ++i) {
    now += (i * 7919) % 5 == 0 ? 3 * kMs : 100 * kUs;
    sends.push_back(probe::FloorSendNs(floor, now));
    ASSERT_GE(sends.back(), now);
  }
  for (std::size_t i = 0; i < sends.size(); ++i)
    for (std::size_t j = i + 1; j < sends.size() && j < i + 50; ++j)
      ASSERT_LE(static_cast<std::int64_t>(j - i + 1), probe::kFloorBurst + (sends[j] - sends[i]) / probe::kFloorIntervalNs)
          << i << ".." << j;
}

}  // namespace
