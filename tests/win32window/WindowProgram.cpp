// The program's side of the window tests: the real start-up (theApp's
// InitInstance, the main window's DoModal) over the scripted platform.
#include "tests/win32window/WindowProgram.h"

#include <chrono>
#include <thread>
#include <vector>

#include "framework/Afx.h"
#include "tests/support/fake/FakePlatform.h"
#include "platform/StopRequest.h"

namespace {

// Hosts the program on the calling thread over a scripted platform. The setters leave their values
// in these globals and RunProgram reads them as it starts, so they must be called before it. Each
// run resets the refusal flag and the clock.
std::vector<int> g_replyTimes;
unsigned (*g_pfnTicks)() = nullptr;
void (*g_pfnOnReceive)(int) = nullptr;
bool g_bForWantOfRight = false;
// Adapts the clock to DWORD, a type distinct from unsigned, so the pointer itself would not
// convert.
DWORD ProgramTicks() { return g_pfnTicks(); }

}  // namespace

void SetProgramRefusalForWantOfRight() { g_bForWantOfRight = true; }

void SetProgramClock(unsigned (*pfnTicks)()) { g_pfnTicks = pfnTicks; }

void SetProgramOnReceive(void (*pfnOnReceive)(int)) { g_pfnOnReceive = pfnOnReceive; }

// Copies the times, so the caller's array need not outlive the call.
void SetProgramReplyTimes(const int* pTimes, int nTimes) { g_replyTimes.assign(pTimes, pTimes + nTimes); }

int RunProgram(int nSlowReceiveMs, int nSocketError) {
  fake::FakePlatform fake;
  fake.hosts["localhost"] = fake::HostEntry{"localhost", {"127.0.0.1"}};
  fake.hosts["example.com"] = fake::HostEntry{"example.com", {"127.0.0.1"}};
  if (nSlowReceiveMs > 0) {
    fake.onRecv = [nSlowReceiveMs](fake::FakePlatform&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(nSlowReceiveMs));
    };
  } else if (!g_replyTimes.empty()) {
    // Times of 12 and -1 script a reply after 12 ms, then a time-out.
    for (int t : g_replyTimes)
      fake.recvSteps.push_back(t >= 0 ? fake::RecvStep::Reply(static_cast<DWORD>(t)) : fake::RecvStep::Timeout(1000));
    g_replyTimes.clear();
    if (g_pfnOnReceive != nullptr)
      fake.onRecv = [pfn = g_pfnOnReceive](fake::FakePlatform& p) { pfn(p.nRecvCalls); };
  } else {
    for (int i = 0; i < 100; ++i) fake.recvSteps.push_back(fake::RecvStep::Reply());
  }
  if (nSocketError != 0)
    for (int i = 0; i < 100; ++i) fake.socketResults.push_back(nSocketError);
  fake.bRefusalIsForWantOfRight = g_bForWantOfRight;
  g_bForWantOfRight = false;
  plat::ClearStop();
  plat::Install(&fake);
  char name[] = "tessaly";
  char* argv[] = {name, nullptr};
  AfxSetTickSource(g_pfnTicks != nullptr ? &ProgramTicks : nullptr);
  const int result = AfxWinMain(1, argv);
  // The source goes before the pointer it calls through is nulled.
  AfxSetTickSource(nullptr);
  g_pfnTicks = nullptr;
  // The platform is a local of this function, so it is uninstalled before it is destroyed.
  plat::Install(nullptr);
  return result;
}

const char* ProgramFileName() { return AfxGetAppName(); }
