// The platform tells the desktop before a receive waits, so that a window
// can put on the screen what it was given before the wait, not after it.
#include "platform/Window.h"
#include "tests/platform/PlatformFixture.h"
#include "tests/support/fake/CountingDesktop.h"

namespace ptest {
namespace {

class PlatformWait : public EchoSocketTest {};

TEST_P(PlatformWait, AReceiveThatWaitsTellsTheDesktopOnceFirst) {
  CountingDesktop desktop;
  ASSERT_EQ(SetTimeout(60), 0);
  Bytes got;
  EXPECT_EQ(Receive(got), plat::SOCKET_ERROR);
  EXPECT_EQ(platform.WSAGetLastError(), plat::WSAETIMEDOUT);
  EXPECT_EQ(desktop.nWaits, 1);
}

TEST_P(PlatformWait, AReceiveThatWaitsForNothingTellsNobody) {
  CountingDesktop desktop;
  ASSERT_EQ(SetTimeout(0), 0);
  Bytes got;
  EXPECT_EQ(Receive(got), plat::SOCKET_ERROR);
  EXPECT_EQ(platform.WSAGetLastError(), plat::WSAETIMEDOUT);
  EXPECT_EQ(desktop.nWaits, 0);
}

INSTANTIATE_TEST_SUITE_P(, PlatformWait, ::testing::Values(Path::Ping, Path::Raw),
                         [](const auto& tpi) { return PathName(tpi.param); });

}  // namespace
}  // namespace ptest
