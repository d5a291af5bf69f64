// As root, the whole test process moves into a network namespace of its own
// with only loopback up, before any test runs: whatever it sends stays there,
// and its ping_group_range is its own to open and close.
#include <gtest/gtest.h>

#include "tests/platform/PlatformFixture.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ptest::EnterPrivateNetwork();
  return RUN_ALL_TESTS();
}
