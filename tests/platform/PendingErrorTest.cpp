// ICMP errors about our requests that arrive while nobody receives, between
// a receive's return and the next send, or all through the sends: every send
// still goes out, and every error is still there for the receive after it.
// On a ping socket each error also leaves a pending socket error, which a
// plain send would report in place of sending.
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "tests/platform/PlatformFixture.h"

namespace ptest {
namespace {

bool IsError(const Bytes& d) { return d.size() > 20 && d[(d[0] & 0x0F) * 4u] == 3; }
bool IsReply(const Bytes& d, std::uint16_t seq) {
  const std::size_t h = (d[0] & 0x0F) * 4u;
  std::uint16_t got = 0;
  if (d.size() < h + 8 || d[h] != 0) return false;
  std::memcpy(&got, &d[h + 6], 2);
  return got == seq;
}

class PendingError : public EchoSocketTest {
 protected:
  // A destination-unreachable from a router on loopback, quoting request seq.
  Bytes ErrorAbout(std::uint16_t seq) const {
    const Bytes quoted = Ipv4("127.0.0.1", "127.0.0.1", 64, IPPROTO_ICMP, EchoRequest(id0, id1, seq));
    return Ipv4("127.0.0.5", "127.0.0.1", 64, IPPROTO_ICMP, IcmpError(3, 1, quoted));
  }
  // Until an error has reached the socket, read by nobody: on a ping socket
  // as its pending error, on a raw one as a datagram.
  bool ErrorArrived() const {
    pollfd p{static_cast<int>(sock), GetParam() == Path::Ping ? short{0} : short{POLLIN}, 0};
    return ::poll(&p, 1, 2000) == 1;
  }
  // Reads whatever is queued.
  void DrainAll() {
    ASSERT_EQ(SetTimeout(0), 0);
    for (int i = 0; i < 100000; ++i) {
      Bytes got;
      if (Receive(got) <= 0) break;
    }
    ASSERT_EQ(SetTimeout(2000), 0);
  }
  // Receives until the reply to seq; counts the errors on the way.
  void ReceiveUpTo(std::uint16_t seq, int& errors) {
    for (int i = 0; i < 2000; ++i) {
      Bytes got;
      ASSERT_GT(Receive(got), 0) << "no reply to request " << seq << " after " << errors
                                 << " errors; error " << platform.WSAGetLastError();
      if (IsError(got)) ++errors;
      if (IsReply(got, seq)) return;
    }
    FAIL() << "the reply to request " << seq << " never came";
  }
};

struct BurstCase {
  const char* name;
  int errors;  // sent between the reply to the request before and the next
  bool bFillsRawBuffer = false;
};
const BurstCase kBursts[] = {
    {"OneError", 1},
    {"TwoErrors", 2},
    // More than the error queue holds: some are dropped, and the socket's
    // pending error outlives the queue's room.
    {"MoreThanTheQueueHolds", 600, true},
    {"AfterAFullQueue", 1},
};

TEST_P(PendingError, ErrorsBetweenAReceiveAndTheNextSendFailNoSend) {
  ASSERT_EQ(SetTimeout(2000), 0);
  ASSERT_EQ(SendTo(EchoRequest(id0, id1, 1)), 44);
  int errors = 0;
  ASSERT_NO_FATAL_FAILURE(ReceiveUpTo(1, errors));
  std::uint16_t seq = 1;
  CraftedSender router;
  for (const BurstCase& c : kBursts) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < c.errors; ++i) router.Send(ErrorAbout(seq));
    ASSERT_TRUE(ErrorArrived());
    ++seq;
    ASSERT_EQ(SendTo(EchoRequest(id0, id1, seq)), 44) << "error " << platform.WSAGetLastError();
    if (c.bFillsRawBuffer && GetParam() == Path::Raw) {
      // The raw socket's receive buffer is full of errors and drops the
      // reply, as it drops whatever finds no room.
      DrainAll();
      continue;
    }
    errors = 0;
    ASSERT_NO_FATAL_FAILURE(ReceiveUpTo(seq, errors));
    EXPECT_GE(errors, 1) << "the errors were lost";
    if (c.errors <= 2) {
      EXPECT_EQ(errors, c.errors);
    }
  }
}

// A router that keeps reporting while the requests go out: errors land
// between any two system calls of a send, including after the queue was
// emptied for it.
TEST_P(PendingError, ErrorsAllThroughTheSendsFailNoSend) {
  ASSERT_EQ(SetTimeout(2000), 0);
  ASSERT_EQ(SendTo(EchoRequest(id0, id1, 1)), 44);
  int errors = 0;
  ASSERT_NO_FATAL_FAILURE(ReceiveUpTo(1, errors));
  std::atomic<bool> stop{false};
  std::atomic<int> sent{0};
  std::thread router([&] {
    CraftedSender s;
    const Bytes error = ErrorAbout(1);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!stop && std::chrono::steady_clock::now() < end) {
      s.Send(error);
      ++sent;
    }
  });
  while (sent == 0) std::this_thread::yield();
  int failed = 0, lastError = 0;
  for (std::uint16_t seq = 2; seq < 2002; ++seq) {
    if (SendTo(EchoRequest(id0, id1, seq)) != 44) {
      ++failed;
      lastError = platform.WSAGetLastError();
    }
    // Something is read now and then, as the engine does between requests.
    if (seq % 50 == 0) {
      Bytes got;
      Receive(got);
    }
  }
  stop = true;
  router.join();
  EXPECT_EQ(failed, 0) << "sends failed, the last with " << lastError << ", with " << sent
                       << " errors sent";
  // The socket still works once the errors stop and what queued is read.
  DrainAll();
  errors = 0;
  ASSERT_EQ(SendTo(EchoRequest(id0, id1, 9999)), 44) << platform.WSAGetLastError();
  ASSERT_NO_FATAL_FAILURE(ReceiveUpTo(9999, errors));
}

INSTANTIATE_TEST_SUITE_P(, PendingError, ::testing::Values(Path::Ping, Path::Raw),
                         [](const auto& tpi) { return PathName(tpi.param); });

}  // namespace
}  // namespace ptest
