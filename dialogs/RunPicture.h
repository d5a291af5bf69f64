// What the reply-time graph shows of a run, kept as the run goes: each
// request's outcome, and the figures of the summary under the picture,
// counted as the statistics block counts them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/RunObserver.h"

class CRunPicture final : public IRunObserver {
 public:
  struct Sample {
    bool bReply;
    std::uint32_t dwTime;  // for a reply
  };

  void OnRunStart(const std::string& strDest, int nCount, int nTimeout) override;
  void OnRequest(const RequestResult& result) override;
  void OnRunEnd(RunEnd end) override;

  bool HasRun() const { return m_bHasRun; }
  const std::string& Destination() const { return m_strDest; }
  // The requests the run was asked for: the x axis spans them all.
  int Count() const { return m_nCount; }
  const std::vector<Sample>& Samples() const { return m_samples; }

  int Sent() const { return static_cast<int>(m_samples.size()); }
  int Received() const { return m_nReceived; }
  int Lost() const { return Sent() - m_nReceived; }
  int LossPercent() const { return Sent() > 0 ? Lost() * 100 / Sent() : 0; }
  // 0 with no reply, as the statistics block shows them then.
  std::uint32_t Minimum() const { return m_nReceived > 0 ? m_dwMin : 0; }
  std::uint32_t Maximum() const { return m_dwMax; }
  std::uint32_t Average() const {
    return m_nReceived > 0 ? static_cast<std::uint32_t>(m_ullTotal / static_cast<unsigned>(m_nReceived)) : 0;
  }
  // The mean absolute difference of successive replies' times, in whole ms.
  std::uint32_t Jitter() const {
    return m_nReceived > 1 ? static_cast<std::uint32_t>(m_ullJitter / static_cast<unsigned>(m_nReceived - 1)) : 0;
  }
  bool Ended() const { return m_bEnded; }

  // The summary line, in the program's labels with the transcript's numbers.
  std::string Summary() const;

  // Told when anything changed, so the window can repaint.
  void (*m_pfnChanged)(void* ctx) = nullptr;
  void* m_pChangedCtx = nullptr;

 private:
  void Changed() {
    if (m_pfnChanged != nullptr) m_pfnChanged(m_pChangedCtx);
  }

  bool m_bHasRun = false;
  bool m_bEnded = false;
  std::string m_strDest;
  int m_nCount = 0;
  std::vector<Sample> m_samples;
  int m_nReceived = 0;
  std::uint32_t m_dwMin = 0;
  std::uint32_t m_dwMax = 0;
  unsigned long long m_ullTotal = 0;
  unsigned long long m_ullJitter = 0;
  std::uint32_t m_dwLast = 0;
};
