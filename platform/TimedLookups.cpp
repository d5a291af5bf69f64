// Look-ups that the caller can give up on: reverse look-ups with a time
// limit for all of them together, and a forward look-up that a stop
// request ends. The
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
#include "platform/Window.h"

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

// What the caller of a forward look-up and its thread share.
struct HostAnswer {
  std::mutex mutex;
  std::condition_variable changed;
  bool bDone = false;
  bool bFound = false;
  std::string canonical;
  std::vector<in_addr> addrs;
};

void LookUpHost(HostLookup lookup, const std::shared_ptr<HostAnswer>& shared, const std::string& name) {
  std::string canonical;
  std::vector<in_addr> addrs;
  const bool found = lookup(name, canonical, addrs);
  {
    const std::lock_guard<std::mutex> lock(shared->mutex);
    shared->bFound = found;
    shared->canonical = std::move(canonical);
    shared->addrs = std::move(addrs);
    shared->bDone = true;
  }
  shared->changed.notify_all();
  --g_nRunning;
}

// Until pred holds or a stop is asked for, in slices, with the wait hook
// run between them; true when pred holds.
template <class Pred>
bool WaitUnlessStopped(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, Pred pred) {
  while (!pred()) {
    if (StopRequested()) return false;
    changed.wait_for(lock, std::chrono::milliseconds(kWaitSliceMs), pred);
    if (pred()) break;
    lock.unlock();
    RunWaitHook();
    lock.lock();
  }
  return true;
}

}  // namespace

LookupEnd LookUpHostUnlessStopped(HostLookup lookup, const std::string& name, std::string& canonical,
                                  std::vector<in_addr>& addrs) {
  canonical.clear();
  addrs.clear();
  if (StopRequested()) return LookupEnd::Stopped;
  // Look-ups given up on still run until the resolver gives up too; past
  // the bound this one waits for one of them to end, as for its answer.
  while (g_nRunning.fetch_add(1) >= kMaxRunning) {
    --g_nRunning;
    if (StopRequested()) return LookupEnd::Stopped;
    std::this_thread::sleep_for(std::chrono::milliseconds(kWaitSliceMs));
    RunWaitHook();
  }
  auto shared = std::make_shared<HostAnswer>();
  std::thread worker;
  try {
    worker = std::thread(LookUpHost, lookup, shared, name);
  } catch (const std::system_error&) {
    // No thread to be had: the look-up runs here, and holds the caller.
    --g_nRunning;
    return lookup(name, canonical, addrs) ? LookupEnd::Found : LookupEnd::NotFound;
  }
  std::unique_lock<std::mutex> lock(shared->mutex);
  if (!shared->bDone) {
    // What the windows were given (the date stamp) shows during the wait,
    // not after it, as before a wait for a datagram.
    lock.unlock();
    CurrentDesktop().BeforeWait();
    lock.lock();
  }
  if (!WaitUnlessStopped(lock, shared->changed, [&] { return shared->bDone; })) {
    worker.detach();
    return LookupEnd::Stopped;
  }
  canonical = shared->canonical;
  addrs = shared->addrs;
  const bool bFound = shared->bFound;
  lock.unlock();
  // The thread has answered and is ending. Waiting for its end lets it give
  // back what the resolver keeps for each thread before the program, which
  // may end next, goes on.
  worker.join();
  return bFound ? LookupEnd::Found : LookupEnd::NotFound;
}

void LookUpNamesWithin(NameLookup lookup, const in_addr* pAddrs, int n, int nLimitMs,
                       std::string* pNames) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(nLimitMs);
  auto shared = std::make_shared<Lookups>();
  shared->names.resize(static_cast<std::size_t>(n));
  shared->done.assign(static_cast<std::size_t>(n), false);
  std::vector<std::thread> workers(static_cast<std::size_t>(n));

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
      workers[static_cast<std::size_t>(i)] = std::thread(LookUp, lookup, shared, i, pAddrs[i]);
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
  std::vector<bool> done = shared->done;
  for (int i = 0; i < n; ++i)
    if (done[static_cast<std::size_t>(i)]) pNames[i] = shared->names[static_cast<std::size_t>(i)];
  lock.unlock();
  // Those that answered are ending: waited for, as for a forward look-up.
  // Those still asking go on alone until the resolver gives up.
  for (std::size_t i = 0; i < workers.size(); ++i) {
    if (!workers[i].joinable()) continue;
    if (done[i])
      workers[i].join();
    else
      workers[i].detach();
  }
}

}  // namespace plat
