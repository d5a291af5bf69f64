/*
 * Records a run as the engine reports it and turns the record into medians, texts and CSV. The
 * start clears everything, each request adds a sample and brings the engine's running statistics,
 * and the end replaces those with the final ones; all three notify last, so the callback reads
 * finished state. Span figures and CSV rows come from the samples, while the summary takes the
 * engine's counts and adds the jitter summed here.
 */
#include "dialogs/RunPicture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

std::string graph::Ms(std::uint32_t v) { return std::to_string(v) + "ms"; }

using graph::Ms;

namespace {

// Local time of day with its date, as "2026-12-26 06:50:01.123".
std::string LocalStamp(long long llMs) {
  // Whole seconds go through localtime, which drops the milliseconds; the remainder is printed
  // separately.
  const std::time_t t = static_cast<std::time_t>(llMs / 1000);
  const std::tm* tm = std::localtime(&t);
  if (tm == nullptr) return std::string();
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tm->tm_year + 1900, tm->tm_mon + 1,
                tm->tm_mday, tm->tm_hour, tm->tm_min, tm->tm_sec, static_cast<int>(llMs % 1000));
  return text;
}

}  // namespace

void CRunPicture::OnRunStart(const std::string& strDest, int nCount, int /*nTimeout*/) {
  m_bHasRun = true;
  m_bEnded = false;
  m_strDest = strDest;
  // A negative count would become an enormous size in the reserve below.
  m_nCount = nCount > 0 ? nCount : 0;
  m_samples.clear();
  m_samples.reserve(static_cast<std::size_t>(m_nCount));
  m_stats = RunStatistics();
  m_ullJitter = 0;
  m_dwLast = 0;
  const auto now = std::chrono::system_clock::now();
  m_llStartMs = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  m_tStarted = std::chrono::system_clock::to_time_t(now);
  Changed();
}

void CRunPicture::OnRequest(const RequestResult& result) {
  const bool bReply = result.outcome == RequestOutcome::Reply;
  m_samples.push_back({bReply, bReply ? result.dwTime : 0, bReply ? result.nTTL : 0, bReply ? result.nBytes : 0,
                       result.dwSent});
  if (bReply) {
    const std::uint32_t t = result.dwTime;
    // m_stats still holds the figures before this request, so the first reply adds nothing.
    // Replies of 20, 26 and 23 ms add 6 and 3, and Jitter() gives 9 / 2 = 4. A lost request in
    // between leaves m_dwLast alone. The larger time comes first because the subtraction is
    // unsigned.
    if (m_stats.nReceived > 0) m_ullJitter += t > m_dwLast ? t - m_dwLast : m_dwLast - t;
    m_dwLast = t;
  }
  m_stats = result.soFar;
  Changed();
}

void CRunPicture::OnRunEnd(RunEnd, const RunStatistics& stats) {
  m_bEnded = true;
  m_stats = stats;
  Changed();
}

CRunPicture::Span CRunPicture::SpanOf(int nFirst, int nEnd) const {
  std::vector<std::uint32_t> times;
  return SpanOf(nFirst, nEnd, times);
}

// The range is clamped to the samples held, and an empty one returns all zeros. The caller's
// vector is overwritten and left reordered.
CRunPicture::Span CRunPicture::SpanOf(int nFirst, int nEnd, std::vector<std::uint32_t>& times) const {
  Span s;
  nFirst = std::max(nFirst, 0);
  nEnd = std::min(nEnd, Sent());
  if (nEnd <= nFirst) return s;
  times.clear();
  for (int i = nFirst; i < nEnd; ++i)
    if (m_samples[static_cast<std::size_t>(i)].bReply) times.push_back(m_samples[static_cast<std::size_t>(i)].dwTime);
  s.nRequests = nEnd - nFirst;
  s.nReplies = static_cast<int>(times.size());
  if (times.empty()) return s;
  // With an even number of replies this is the upper middle one: 10, 20, 30, 40 gives index 2, so
  // 30.
  const auto mid = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
  std::nth_element(times.begin(), mid, times.end());
  s.dwMedian = *mid;
  const auto [lo, hi] = std::minmax_element(times.begin(), times.end());
  s.dwLow = *lo;
  s.dwHigh = *hi;
  return s;
}

std::string CRunPicture::Summary() const {
  if (!m_bHasRun) return "尚无运行：Ping 一个主机后，这里显示每次请求的往返时间。";
  const RunStatistics& s = m_stats;
  return "发送 = " + std::to_string(s.nSent) + "，接收 = " + std::to_string(s.nReceived) + "，丢失 = " +
         std::to_string(s.nLost) + " (" + std::to_string(s.nLossPercent) + "% 丢失)，最小 = " + Ms(s.dwMinimum) +
         "，平均 = " + Ms(s.dwAverage) + "，最大 = " + Ms(s.dwMaximum) + "，抖动 = " + Ms(Jitter());
}

std::string CRunPicture::RequestText(int nRequest) const {
  if (nRequest < 0 || nRequest >= Sent()) return std::string();
  const Sample& s = m_samples[static_cast<std::size_t>(nRequest)];
  return "请求 " + std::to_string(nRequest + 1) + "：" + (s.bReply ? Ms(s.dwTime) : std::string("丢失"));
}

std::string CRunPicture::SpanText(int nFirst, int nEnd) const {
  nEnd = std::min(nEnd, Sent());
  // A single request, or none, is worded by RequestText, which also keeps nRequests above zero for
  // the division below.
  if (nEnd - nFirst <= 1) return RequestText(nFirst);
  const Span s = SpanOf(nFirst, nEnd);
  std::string text = "请求 " + std::to_string(nFirst + 1) + "–" + std::to_string(nEnd) + "：";
  if (s.nReplies > 0)
    text += "中位 " + Ms(s.dwMedian) + " (" + Ms(s.dwLow) + "–" + Ms(s.dwHigh) + ")，";
  text += "丢失 " + std::to_string(s.Lost()) + " 个 (" + std::to_string(s.Lost() * 100 / s.nRequests) + "%)";
  return text;
}

std::string CRunPicture::Csv() const {
  std::string csv = "request,sent,time_ms,ttl,bytes\r\n";
  if (m_samples.empty()) return csv;
  const std::uint32_t dwFirst = m_samples.front().dwSent;
  for (std::size_t i = 0; i < m_samples.size(); ++i) {
    const Sample& s = m_samples[i];
    // The ticks wrap every 49.7 days; the difference does not.
    const long long llSent = m_llStartMs + static_cast<std::uint32_t>(s.dwSent - dwFirst);
    csv += std::to_string(i + 1) + "," + LocalStamp(llSent) + ",";
    if (s.bReply) csv += std::to_string(s.dwTime) + "," + std::to_string(s.nTTL) + "," + std::to_string(s.nBytes);
    else csv += ",,";
    csv += "\r\n";
  }
  return csv;
}
