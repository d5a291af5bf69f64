// After the last test of the process, nothing of ours may be left in
// /run/netns: a test that failed halfway must still have cleaned up.
#include <gtest/gtest.h>

#include "tests/support/net/NetNamespace.h"

namespace {

class NothingLeftBehind : public ::testing::Environment {
 public:
  void TearDown() override {
    if (!tnet::IsRoot()) return;
    const auto left = tnet::LeftoverNamespaces(true);
    std::string names;
    for (const auto& n : left) names += n + " ";
    EXPECT_TRUE(left.empty()) << "namespaces left behind: " << names;
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new NothingLeftBehind);
  return RUN_ALL_TESTS();
}
