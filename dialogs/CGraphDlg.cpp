#include "dialogs/CGraphDlg.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr DrawColour kBackground = RGB(255, 255, 255);
constexpr DrawColour kInk = RGB(0, 0, 0);
constexpr DrawColour kGrid = graph::kGridColour;
constexpr DrawColour kMuted = RGB(96, 96, 96);

std::string Ms(std::uint32_t v) { return std::to_string(v) + "ms"; }

}  // namespace

CGraphDlg::CGraphDlg() {
  m_picture.m_pfnChanged = &CGraphDlg::OnChanged;
  m_picture.m_pChangedCtx = this;
  SetSummary(m_picture.Summary().c_str());
}

CGraphDlg::~CGraphDlg() = default;

void CGraphDlg::Show(CWnd* pOwner) {
  m_bSummaryDue = false;
  SetSummary(m_picture.Summary().c_str());
  Open(pOwner, graph::kCaption, kWidth, kHeight);
  Invalidate();
}

void CGraphDlg::OnChanged(void* ctx) {
  auto* self = static_cast<CGraphDlg*>(ctx);
  // Cheap at every reply: the picture and its summary are made again with
  // the screen's next frame, once for any number of replies.
  self->m_bSummaryDue = true;
  self->Invalidate();
}

std::uint32_t CGraphDlg::ScaleTop(std::uint32_t dwMax, std::uint32_t* pTick) {
  static constexpr std::uint32_t kSteps[] = {1, 2, 5};
  std::uint64_t magnitude = 1;
  for (;;) {
    for (std::uint32_t m : kSteps) {
      const std::uint64_t step = m * magnitude;
      const std::uint64_t ticks = dwMax / step + 1;
      if (ticks <= 5) {
        if (pTick != nullptr) *pTick = static_cast<std::uint32_t>(std::min<std::uint64_t>(step, 0xFFFFFFFFu));
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(ticks * step, 0xFFFFFFFFu));
      }
    }
    magnitude *= 10;
  }
}

int CGraphDlg::XOf(int i, int n) {
  const long long w = kPlotRight - kPlotLeft;
  if (n <= 0) return kPlotLeft;
  return kPlotLeft + static_cast<int>(((2LL * i + 1) * w) / (2LL * n));
}

int CGraphDlg::YOf(std::uint32_t dwTime, std::uint32_t dwTop) {
  const long long h = kPlotBottom - kPlotTop;
  if (dwTop == 0) return kPlotBottom;
  const long long t = std::min<long long>(dwTime, dwTop);
  return kPlotBottom - static_cast<int>((t * h + dwTop / 2) / dwTop);
}

void CGraphDlg::OnDraw(CDrawContext& dc, int cx, int cy) {
  if (m_bSummaryDue) {
    m_bSummaryDue = false;
    SetSummary(m_picture.Summary().c_str());
  }
  dc.FillRect(0, 0, cx, cy, kBackground);
  const CRunPicture& run = m_picture;
  const int th = dc.TextHeight();

  // The legend above the plot.
  {
    int x = kPlotLeft;
    const int y = (kPlotTop - th) / 2;
    const auto key = [&](DrawColour c, bool bLine, const char* label) {
      if (bLine)
        dc.FillRect(x, y + th / 2, x + 14, y + th / 2 + 1, c);
      else
        dc.FillRect(x + 5, y + th / 2 - 1, x + 8, y + th / 2 + 2, c);
      x += 18;
      dc.Text(x, y, label, kInk);
      x += dc.TextWidth(label) + 14;
    };
    key(kReplyColour, false, "回复");
    key(kLostColour, false, "丢失 (顶边)");
    key(kMinColour, true, "最小");
    key(kAvgColour, true, "平均");
    key(kMaxColour, true, "最大");
  }

  std::uint32_t dwTick = 1;
  const std::uint32_t dwTop = ScaleTop(run.Maximum(), &dwTick);

  // The time scale: a grid line and a label at each round tick.
  for (std::uint64_t v = 0; v <= dwTop; v += dwTick) {
    const int y = YOf(static_cast<std::uint32_t>(v), dwTop);
    if (v > 0) dc.FillRect(kPlotLeft + 1, y, kPlotRight, y + 1, kGrid);
    dc.FillRect(kPlotLeft - 4, y, kPlotLeft, y + 1, kInk);
    dc.Text(kPlotLeft - 6, y - th / 2, std::to_string(v).c_str(), kInk, CDrawContext::Right);
  }
  dc.Text(kPlotLeft - 6, (kPlotTop - th) / 2, "ms", kMuted, CDrawContext::Right);

  // The axes.
  dc.FillRect(kPlotLeft, kPlotTop, kPlotLeft + 1, kPlotBottom + 1, kInk);
  dc.FillRect(kPlotLeft, kPlotBottom, kPlotRight, kPlotBottom + 1, kInk);

  const int n = std::max(run.Count(), 1);
  // The request scale: the first request and round numbers after it.
  {
    std::uint32_t dwStep = 1;
    ScaleTop(static_cast<std::uint32_t>(n) * 5 / 8, &dwStep);  // about eight labels at most
    const auto label = [&](int nRequest) {
      const int x = XOf(nRequest - 1, n);
      dc.FillRect(x, kPlotBottom + 1, x + 1, kPlotBottom + 5, kInk);
      dc.Text(x, kPlotBottom + 6, std::to_string(nRequest).c_str(), kInk, CDrawContext::Centre);
    };
    label(1);
    for (std::uint64_t r = dwStep; r <= static_cast<std::uint64_t>(n); r += dwStep)
      if (r > 1 && XOf(static_cast<int>(r) - 1, n) - XOf(0, n) > 24) label(static_cast<int>(r));
    const std::string axis = run.HasRun() ? "请求 (共 " + std::to_string(run.Count()) + " 个，发往 " +
                                                run.Destination() + ")"
                                          : std::string("请求");
    dc.Text((kPlotLeft + kPlotRight) / 2, kPlotBottom + 8 + th, axis.c_str(), kMuted, CDrawContext::Centre);
  }

  if (!run.HasRun()) return;

  // Minimum, average and maximum, under the marks.
  if (run.Received() > 0) {
    // Each line's label above its right end; a label that would cover the
    // one before it is left out (the summary has every figure).
    int yLastLabel = -1000;
    const auto level = [&](std::uint32_t v, DrawColour c, const char* label) {
      const int y = YOf(v, dwTop);
      dc.FillRect(kPlotLeft + 1, y, kPlotRight, y + 1, c);
      if (y - yLastLabel < th) return;
      yLastLabel = y;
      dc.Text(kPlotRight - 2, y - th, (std::string(label) + " " + Ms(v)).c_str(), c, CDrawContext::Right);
    };
    level(run.Maximum(), kMaxColour, "最大");
    level(run.Average(), kAvgColour, "平均");
    level(run.Minimum(), kMinColour, "最小");
  }

  // The marks, combined per column of pixels: however many requests fall on
  // a column, it shows the span of their times and whether any was lost.
  const int w = kPlotRight - kPlotLeft;
  struct Column {
    std::uint32_t dwLow = 0, dwHigh = 0;
    bool bReply = false, bLost = false;
  };
  std::vector<Column> columns(static_cast<std::size_t>(w));
  const std::vector<CRunPicture::Sample>& samples = run.Samples();
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const int c = std::clamp(XOf(static_cast<int>(i), n) - kPlotLeft, 0, w - 1);
    Column& col = columns[static_cast<std::size_t>(c)];
    if (!samples[i].bReply) {
      col.bLost = true;
      continue;
    }
    const std::uint32_t t = samples[i].dwTime;
    if (!col.bReply || t < col.dwLow) col.dwLow = t;
    if (!col.bReply || t > col.dwHigh) col.dwHigh = t;
    col.bReply = true;
  }
  // Marks five pixels wide while the requests leave room, then three, then
  // one.
  const int half = n * 5 <= w ? 2 : n * 3 <= w ? 1 : 0;
  for (int c = 0; c < w; ++c) {
    const Column& col = columns[static_cast<std::size_t>(c)];
    const int x = kPlotLeft + c;
    if (col.bReply) {
      const int yTop = YOf(col.dwHigh, dwTop) - std::max(half, 1);
      const int yBottom = YOf(col.dwLow, dwTop) + std::max(half, 1);
      dc.FillRect(x - half, std::max(yTop, kPlotTop), x + half + 1, std::min(yBottom, kPlotBottom + half) + 1, kReplyColour);
    }
    if (col.bLost) dc.FillRect(x - half, kPlotTop, x + half + 1, kPlotTop + kLostMarkRows, kLostColour);
  }
}
