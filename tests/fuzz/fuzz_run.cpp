// A whole run of the real engine (its step sequence, as the Ping command
// runs it) over the fake platform, with the input read as the script of what
// the platform answers: start-up, socket and option failures, allocation
// failures, and for each request its send result and the datagram, time-out
// or error that the receive gives. After the run the books must balance.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/EchoEngine.h"
#include "engine/EchoRun.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/fake/FakeWindow.h"

namespace {

const int kErrors[] = {plat::WSAETIMEDOUT, plat::WSAEMSGSIZE, plat::WSAENETDOWN,
                       plat::WSAECONNREFUSED, plat::WSAEHOSTUNREACH, plat::WSAEINTR};

int PickError(std::uint8_t b) { return kErrors[b % (sizeof kErrors / sizeof kErrors[0])]; }

fake::RecvStep ReadRecv(fuzz::Reader& in) {
  const std::uint8_t kind = in.Byte();
  const plat::DWORD delay = in.Byte() * ((kind & 0x80) != 0 ? 1000u : 1u);
  switch (kind & 0x07) {
    case 0:
      return fake::RecvStep::Timeout(delay);
    case 1: {
      fake::RecvStep s = fake::RecvStep::Fail(PickError(in.Byte()));
      s.dwDelay = delay;
      return s;
    }
    case 2:
    case 3:
    case 4: {
      // A reply built around one of the requests, with fields bent.
      const std::uint8_t shape = in.Byte();
      fake::ReplySpec spec;
      spec.nHeaderLen = (shape & 0x0F) * 4;
      spec.byTTL = in.Byte();
      if ((shape & 0x10) != 0) spec.byType = in.Byte();
      if ((shape & 0x20) != 0) spec.wIdentifier = in.Word();
      if ((shape & 0x40) != 0) spec.dwStamp = in.Dword();
      if ((shape & 0x80) != 0) spec.nTotalLen = in.Word() % 1200;
      if (spec.nHeaderLen == 60) spec.options = fake::RecordRouteOption(in.Byte(), {"127.0.0.1", "127.0.0.2"});
      const int which = (kind & 0x07) == 2 ? -1 : in.Byte() % 8;
      fake::RecvStep s = which < 0 ? fake::RecvStep::Reply(delay, spec) : fake::RecvStep::ReplyTo(which, delay, spec);
      s.strFrom = (kind & 0x40) != 0 ? "127.0.0.9" : "127.0.0.1";
      return s;
    }
    default: {
      // Raw bytes, as any stranger may send.
      std::size_t n = 0;
      const std::uint8_t* p = in.Take(in.Word() % 1100, n);
      return fake::RecvStep::Bytes(std::vector<char>(p, p + n), "127.0.0.1", delay);
    }
  }
}

int Count(const std::string& text, const std::string& piece) {
  int n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietStdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A fresh environment for every input: each execution gives back all it
  // took, so the memory stays flat and libFuzzer's leak check has nothing
  // to look into (a long-lived one kept growing its containers, and every
  // input that grew them ran a leak scan).
  fake::FakeEnvironment env;
  fake::FakePlatform& p = env.platform;
  fuzz::Reader in(data, size);

  const std::uint8_t setup = in.Byte();
  const std::uint8_t faults = in.Byte();
  const int nCount = 1 + in.Byte() % 12;
  g_nReplyCount = (setup & 0x08) != 0 ? 0 : 1;
  p.dwTick = in.Dword();
  p.dwTickStep = in.Byte() % 4;
  p.dwProcessId = 0x00C0FFEE;

  // Rare failures of the set-up steps: only when the fault byte says so.
  if ((faults & 0x81) == 0x81) p.startupResults = {plat::WSASYSNOTREADY};
  if ((faults & 0x82) == 0x82) p.socketResults = {plat::WSAEACCES};
  if ((faults & 0x84) == 0x84) p.optionErrors[{IPPROTO_IP, IP_OPTIONS}] = plat::WSAEINVAL;
  if ((faults & 0x88) == 0x88) p.optionErrors[{SOL_SOCKET, SO_RCVTIMEO}] = plat::WSAEINVAL;
  if ((faults & 0x90) == 0x90) p.optionErrors[{SOL_SOCKET, SO_SNDTIMEO}] = plat::WSAEINVAL;
  if ((faults & 0xA0) == 0xA0) p.failingAllocs = {1 + ((faults >> 6) & 1)};

  for (int i = 0; i < nCount && !in.Empty(); ++i) {
    const std::uint8_t send = in.Byte();
    if ((send & 0x07) == 0x07) p.sendSteps.push_back(fake::SendStep::Fail(PickError(send >> 3)));
    else if ((send & 0x07) == 0x06) p.sendSteps.push_back(fake::SendStep::Timeout(send >> 3));
    else p.sendSteps.push_back(fake::SendStep::Ok(send >> 3));
    p.recvSteps.push_back(ReadRecv(in));
  }

  PingOptions options;
  options.m_nTimeout = (setup & 0x20) != 0 ? 0 : 1000;
  options.m_nCount = static_cast<unsigned>(nCount);
  options.m_bShowTTL = (setup >> 1) & 1;
  options.m_bShowStats = (setup & 0x01) != 0 ? 0 : 1;
  options.m_bShowBytes = (setup >> 2) & 1;
  RunEcho(theEngine, env.hwnd(), (setup & 0x10) != 0 ? "no-such-host" : "127.0.0.1", options);

  // Everything given back, once.
  FUZZ_CHECK(p.StartupCount() == 0);
  FUZZ_CHECK(p.nBadCleanups == 0);
  FUZZ_CHECK(p.OpenSockets() == 0);
  FUZZ_CHECK(p.nBadCloses == 0);
  FUZZ_CHECK(p.LiveAllocations() == 0);
  FUZZ_CHECK(p.nBadFrees == 0);
  FUZZ_CHECK(p.nSendCalls <= nCount);
  for (const fake::SentDatagram& d : p.sent) FUZZ_CHECK(d.ToText() == "127.0.0.1");

  const std::string& t = env.Transcript();
  const int replies = Count(t, "Reply from ");
  const int timeouts = Count(t, "timeout\n");
  int sendTimeouts = 0;
  for (const fake::Alert& a : env.alertLog.alerts) {
    FUZZ_CHECK(a.hOwner == nullptr);
    if (a.strText == "timed out") ++sendTimeouts;
  }
  FUZZ_CHECK(replies + timeouts + sendTimeouts <= nCount);

  const std::size_t at = t.find("    Packets: Sent = ");
  if (at != std::string::npos) {
    int sent = -1, received = -1, lost = -1, percent = -1;
    FUZZ_CHECK(std::sscanf(t.c_str() + at, "    Packets: Sent = %d, Received = %d, Lost = %d (%d%% loss)",
                           &sent, &received, &lost, &percent) == 4);
    FUZZ_CHECK(sent == nCount);
    FUZZ_CHECK(sent == received + lost);
    FUZZ_CHECK(lost >= 0 && lost <= sent);
    FUZZ_CHECK(received == replies);
    FUZZ_CHECK(lost == timeouts + sendTimeouts);
    FUZZ_CHECK(percent == lost * 100 / sent);
    if (received == 0) FUZZ_CHECK(t.find("Minimum = 0ms, Maximum = 0ms, Average = 0ms") != std::string::npos);
  }
  return 0;
}
