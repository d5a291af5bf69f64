// Whether a window still answers: WM_NULL sent to it over and over from a
// thread of its own, as a system that checks whether a program still
// answers does, keeping the longest time one took to come back.
#pragma once

#include "tests/win32window/WindowUser.h"  // <windows.h> first

#include <atomic>
#include <chrono>
#include <thread>

namespace user {

class Responsiveness {
 public:
  explicit Responsiveness(HWND h) : m_thread([this, h] {
    while (!m_stop.load()) {
      const auto t = std::chrono::steady_clock::now();
      DWORD_PTR result = 0;
      SendMessageTimeoutW(h, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
      // A probe still out when the measurement ended counts for nothing.
      if (m_stop.load()) break;
      if (ms > m_worstMs.load()) m_worstMs.store(ms);
      ++m_probes;
      Sleep(5);
    }
  }) {}
  ~Responsiveness() { Stop(); }
  Responsiveness(const Responsiveness&) = delete;
  Responsiveness& operator=(const Responsiveness&) = delete;
  void Stop() {
    m_stop.store(true);
    if (m_thread.joinable()) m_thread.join();
  }
  double WorstMs() const { return m_worstMs.load(); }
  int Probes() const { return m_probes.load(); }

 private:
  std::atomic<bool> m_stop{false};
  std::atomic<double> m_worstMs{0};
  std::atomic<int> m_probes{0};
  std::thread m_thread;
};

}  // namespace user
