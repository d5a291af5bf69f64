#include "dialogs/RunPicture.h"

void CRunPicture::OnRunStart(const std::string& strDest, int nCount, int /*nTimeout*/) {
  m_bHasRun = true;
  m_bEnded = false;
  m_strDest = strDest;
  m_nCount = nCount > 0 ? nCount : 0;
  m_samples.clear();
  m_samples.reserve(static_cast<std::size_t>(m_nCount));
  m_nReceived = 0;
  m_dwMin = m_dwMax = 0;
  m_ullTotal = m_ullJitter = 0;
  m_dwLast = 0;
  Changed();
}

void CRunPicture::OnRequest(const RequestResult& result) {
  const bool bReply = result.outcome == RequestOutcome::Reply;
  m_samples.push_back({bReply, bReply ? result.dwTime : 0});
  if (bReply) {
    const std::uint32_t t = result.dwTime;
    if (m_nReceived == 0 || t < m_dwMin) m_dwMin = t;
    if (t > m_dwMax) m_dwMax = t;
    if (m_nReceived > 0) m_ullJitter += t > m_dwLast ? t - m_dwLast : m_dwLast - t;
    m_ullTotal += t;
    m_dwLast = t;
    ++m_nReceived;
  }
  Changed();
}

void CRunPicture::OnRunEnd(RunEnd) {
  m_bEnded = true;
  Changed();
}

std::string CRunPicture::Summary() const {
  if (!m_bHasRun) return "尚无运行：Ping 一个主机后，这里显示每次请求的往返时间。";
  const auto ms = [](std::uint32_t v) { return std::to_string(v) + "ms"; };
  return "发送 = " + std::to_string(Sent()) + "，接收 = " + std::to_string(Received()) + "，丢失 = " +
         std::to_string(Lost()) + " (" + std::to_string(LossPercent()) + "% 丢失)，最小 = " + ms(Minimum()) +
         "，平均 = " + ms(Average()) + "，最大 = " + ms(Maximum()) + "，抖动 = " + ms(Jitter());
}
