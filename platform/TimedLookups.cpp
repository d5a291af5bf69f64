// Reverse look-ups with a time limit for all of them together. The
// systems' look-up calls cannot be told to give up: a name server that
// never answers, or one that the sender of a datagram controls, holds them
// for their own time-outs, several seconds an address. So each look-up runs
// on a thread of its own and the caller waits for them only as long as it
// may; a look-up still running then is left to finish by itself, and its
// answer is dropped.
#include "platform/TimedLookups.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/StopRequest.h"

namespace plat {

namespace {

// What the caller and its look-up threads share; it lives as long as the
// last of them.
struct Lookups {
  std::mutex mutex;
  std::condition_variable changed;
  int nPending = 0;
  std::vector<std::string> names;
  std::vector<bool> done;
};

// Look-ups still running, those given up on included. Past this many, a
// flood of datagrams would pile up threads; further addresses are then not
// looked up at all.
constexpr int kMaxRunning = 32;
std::atomic<int> g_nRunning{0};

void LookUp(NameLookup lookup, const std::shared_ptr<Lookups>& shared, int i, in_addr addr) {
  std::string host;
  const bool found = lookup(addr, host);
  {
    const std::lock_guard<std::mutex> lock(shared->mutex);
    if (found) shared->names[static_cast<std::size_t>(i)] = host;
    shared->done[static_cast<std::size_t>(i)] = true;
    --shared->nPending;
  }
  shared->changed.notify_all();
  --g_nRunning;
}

}  // namespace

void LookUpNamesWithin(NameLookup lookup, const in_addr* pAddrs, int n, int nLimitMs,
                       std::string* pNames) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(nLimitMs);
  auto shared = std::make_shared<Lookups>();
  shared->names.resize(static_cast<std::size_t>(n));
  shared->done.assign(static_cast<std::size_t>(n), false);

  for (int i = 0; i < n; ++i) {
    pNames[i].clear();
    if (g_nRunning.fetch_add(1) >= kMaxRunning) {
      --g_nRunning;
      continue;
    }
    {
      const std::lock_guard<std::mutex> lock(shared->mutex);
      ++shared->nPending;
    }
    try {
      std::thread(LookUp, lookup, shared, i, pAddrs[i]).detach();
    } catch (const std::system_error&) {
      // No thread to be had: this address goes without a name.
      const std::lock_guard<std::mutex> lock(shared->mutex);
      --shared->nPending;
      --g_nRunning;
    }
  }

  // Waited out in slices, so that a stop request ends the wait too and a
  // front end that must see its own events meanwhile gets the chance.
  std::unique_lock<std::mutex> lock(shared->mutex);
  while (shared->nPending > 0 && !StopRequested()) {
    const Clock::time_point now = Clock::now();
    if (now >= deadline) break;
    const Clock::time_point slice = now + std::chrono::milliseconds(kWaitSliceMs);
    shared->changed.wait_until(lock, slice < deadline ? slice : deadline,
                               [&] { return shared->nPending == 0; });
    if (shared->nPending > 0) {
      lock.unlock();
      RunWaitHook();
      lock.lock();
    }
  }
  for (int i = 0; i < n; ++i)
    if (shared->done[static_cast<std::size_t>(i)]) pNames[i] = shared->names[static_cast<std::size_t>(i)];
}

}  // namespace plat
