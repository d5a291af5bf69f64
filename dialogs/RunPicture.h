// What the reply-time graph shows of a run, kept as the run goes: each
// request's outcome, and the figures of the summary under the picture, as
// the engine counted them for the statistics block.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "engine/RunObserver.h"

namespace graph {
// A time as the summary and the picture write it: "23ms".
std::string Ms(std::uint32_t v);
}  // namespace graph

class CRunPicture final : public IRunObserver {
 public:
  struct Sample {
    bool bReply;
    std::uint32_t dwTime;  // for a reply
    int nTTL;              // for a reply
    int nBytes;            // for a reply
    std::uint32_t dwSent;  // the tick count it was stamped with
  };

  // What the requests from nFirst up to, not including, nEnd come to.
  struct Span {
    int nRequests = 0;
    int nReplies = 0;
    std::uint32_t dwLow = 0, dwMedian = 0, dwHigh = 0;  // of the replies
    int Lost() const { return nRequests - nReplies; }
  };

  void OnRunStart(const std::string& strDest, int nCount, int nTimeout) override;
  void OnRequest(const RequestResult& result) override;
  void OnRunEnd(RunEnd end, const RunStatistics& stats) override;

  bool HasRun() const { return m_bHasRun; }
  const std::string& Destination() const { return m_strDest; }
  // The requests the run was asked for.
  int Count() const { return m_nCount; }
  // The requests the x axis spans: all that were asked for while the run
  // goes, those sent once it has ended (a stopped run sent fewer).
  int Slots() const { return m_bEnded && Sent() > 0 ? Sent() : m_nCount; }
  const std::vector<Sample>& Samples() const { return m_samples; }
  Span SpanOf(int nFirst, int nEnd) const;
  // The same, in room that the caller keeps from one span to the next.
  Span SpanOf(int nFirst, int nEnd, std::vector<std::uint32_t>& times) const;

  // The requests told so far, each a mark.
  int Sent() const { return static_cast<int>(m_samples.size()); }
  // The engine's figures of the run so far, and once it has ended.
  const RunStatistics& Statistics() const { return m_stats; }
  int Received() const { return m_stats.nReceived; }
  std::uint32_t Minimum() const { return m_stats.dwMinimum; }
  std::uint32_t Maximum() const { return m_stats.dwMaximum; }
  std::uint32_t Average() const { return m_stats.dwAverage; }
  // The mean absolute difference of successive replies' times, in whole ms.
  std::uint32_t Jitter() const {
    return m_stats.nReceived > 1 ? static_cast<std::uint32_t>(m_ullJitter / static_cast<unsigned>(m_stats.nReceived - 1))
                                 : 0;
  }
  bool Ended() const { return m_bEnded; }
  // The local time the run started, to the second.
  std::time_t Started() const { return m_tStarted; }

  // The summary line, in the program's labels with the transcript's numbers.
  std::string Summary() const;
  // What one request came to, and what a span of them did, as the window
  // says it under the picture: "请求 12：23ms", "请求 12：丢失".
  std::string RequestText(int nRequest) const;
  std::string SpanText(int nFirst, int nEnd) const;
  // The run's figures, one request a line: its number from 1, the local
  // time it was sent (to the millisecond), the reply's time in ms (empty
  // for a lost request), its TTL and byte count (empty likewise).
  std::string Csv() const;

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
  RunStatistics m_stats;
  unsigned long long m_ullJitter = 0;
  std::uint32_t m_dwLast = 0;
  // The wall clock at the start, in ms since the epoch, and in seconds.
  long long m_llStartMs = 0;
  std::time_t m_tStarted = 0;
};
