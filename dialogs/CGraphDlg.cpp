#include "dialogs/CGraphDlg.h"

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

// The picture's layout, colours and time text are the graph's own names.
using namespace graph;

namespace {


// The first request of n whose mark falls on column c of w or after it:
// request i is drawn on column floor((2i + 1) w / 2n).
int FirstOfColumn(int c, int n, int w) {
  const long long a = 2LL * c * n - w;
  const long long b = 2LL * w;
  return a <= 0 ? 0 : static_cast<int>(std::min<long long>((a + b - 1) / b, n));
}

// A name part that any file system takes.
std::string FileNamePart(const std::string& s) {
  std::string out;
  for (char ch : s) {
    const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '.' ||
                    ch == '-' || ch == '_';
    out += ok ? ch : '_';
  }
  while (!out.empty() && out.front() == '.') out.erase(out.begin());
  return out.empty() ? std::string("run") : out.substr(0, 64);
}

}  // namespace

CGraphDlg::CGraphDlg() {
  m_picture.m_pfnChanged = &CGraphDlg::OnChanged;
  m_picture.m_pChangedCtx = this;
  SetSummary(m_picture.Summary().c_str());
  SetPictureName("响应时间图");
  SetMinimumSize(graph::kMinWidth, graph::kMinHeight);
  MakeMenu();
}

CGraphDlg::~CGraphDlg() = default;

void CGraphDlg::Show(CWnd* pOwner, const CWnd* pKeepClear) {
  m_bSummaryDue = false;
  SetSummary(m_picture.Summary().c_str());
  MakeMenu();
  Open(pOwner, graph::kCaption, kWidth, kHeight, pKeepClear);
  InvalidateAll();
}

int CGraphDlg::MaxTicks(const graph::Plot& plot) {
  // About one tick to every 48 rows, as the picture as it opens has five.
  return std::clamp(plot.Height() / 48, 2, 10);
}

graph::Shown CGraphDlg::ShownNow() const {
  const CRunPicture& run = m_picture;
  graph::Shown s;
  s.bValid = m_th > 0;
  s.cx = m_cx;
  s.cy = m_cy;
  s.th = m_th;
  s.bHasRun = run.HasRun();
  s.bEnded = run.Ended();
  s.nSlots = std::max(run.Slots(), 1);
  s.dwTop = ScaleTop(run.Maximum(), nullptr, MaxTicks(graph::PlotFor(m_cx, m_cy)));
  s.nCurrent = m_nCurrent;
  s.nSent = run.Sent();
  s.bLevels = run.Received() > 0;
  s.levels[0] = run.Maximum();
  s.levels[1] = run.Average();
  s.levels[2] = run.Minimum();
  return s;
}

void CGraphDlg::InvalidateAll() {
  m_shown = ShownNow();
  m_bAllDue = true;
  Invalidate();
}

void CGraphDlg::InvalidateChanges() {
  // A closed window paints all of its picture when it opens.
  if (!IsOpen()) {
    m_shown.bValid = false;
    return;
  }
  if (m_bAllDue) {
    m_shown = ShownNow();
    return;
  }
  const graph::Shown now = ShownNow();
  m_parts.clear();
  if (!graph::ChangedParts(m_shown, now, m_parts)) {
    InvalidateAll();
    return;
  }
  m_shown = now;
  for (const graph::Part& p : m_parts) {
    const auto within = [&p](const graph::Part& d) {
      return p.left >= d.left && p.top >= d.top && p.right <= d.right && p.bottom <= d.bottom;
    };
    if (std::any_of(m_due.begin(), m_due.end(), within)) continue;
    // Asking for a part costs more than the reply that changed it: a part is
    // asked for a stretch further right, where the next replies go.
    const graph::Part grown{p.left, p.top, std::min(m_cx, p.right + m_cx / 8), p.bottom};
    if (m_due.size() >= kMostDue) {
      InvalidateAll();
      return;
    }
    m_due.push_back(grown);
    InvalidateRect(grown.left, grown.top, grown.right, grown.bottom);
  }
}

void CGraphDlg::OnChanged(void* ctx) {
  auto* self = static_cast<CGraphDlg*>(ctx);
  // Cheap at every reply: the picture and its summary are made again with
  // the screen's next frame, once for any number of replies.
  self->m_bSummaryDue = true;
  if (self->m_picture.Sent() == 0) {
    // A new run: the keys start again from its first request.
    self->m_nCurrent = -1;
    self->m_strKeyText.clear();
    if (!self->m_bPointerIn) self->SetPointText("");
  }
  if (self->m_bMenuSaves != self->CanSave()) self->MakeMenu();
  // What a reply adds is a column or a few of a picture hundreds wide.
  self->InvalidateChanges();
}

void CGraphDlg::MakeMenu() {
  m_bMenuSaves = CanSave();
  const UINT save = m_bMenuSaves ? MF_STRING : MF_STRING | MF_GRAYED;
  CMenu& menu = ContextMenu();
  menu.RemoveAll();
  menu.AppendMenu(save, kSavePicture, "保存图片(&S)...\tCtrl+S");
  menu.AppendMenu(save, kSaveFigures, "导出数据 (CSV)(&E)...\tCtrl+E");
  menu.AppendMenu(MF_SEPARATOR);
  menu.AppendMenu(MF_STRING, kCopySummary, "复制摘要(&C)\tCtrl+C");
}

std::uint32_t CGraphDlg::ScaleTop(std::uint32_t dwMax, std::uint32_t* pTick, int nMaxTicks) {
  static constexpr std::uint32_t kSteps[] = {1, 2, 5};
  const std::uint64_t maxTicks = static_cast<std::uint64_t>(std::max(nMaxTicks, 1));
  std::uint64_t magnitude = 1;
  for (;;) {
    for (std::uint32_t m : kSteps) {
      const std::uint64_t step = m * magnitude;
      const std::uint64_t ticks = dwMax / step + 1;
      if (ticks <= maxTicks) {
        if (pTick != nullptr) *pTick = static_cast<std::uint32_t>(std::min<std::uint64_t>(step, 0xFFFFFFFFu));
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(ticks * step, 0xFFFFFFFFu));
      }
    }
    magnitude *= 10;
  }
}

int CGraphDlg::XOf(int i, int n, const graph::Plot& plot) {
  const long long w = plot.Width();
  if (n <= 0) return plot.left;
  return plot.left + static_cast<int>(((2LL * i + 1) * w) / (2LL * n));
}

int CGraphDlg::YOf(std::uint32_t dwTime, std::uint32_t dwTop, const graph::Plot& plot) {
  const long long h = plot.Height();
  if (dwTop == 0) return plot.bottom;
  const long long t = std::min<long long>(dwTime, dwTop);
  return plot.bottom - static_cast<int>((t * h + dwTop / 2) / dwTop);
}

void CGraphDlg::OnDraw(CDrawContext& dc, int cx, int cy) {
  if (m_bSummaryDue) {
    m_bSummaryDue = false;
    SetSummary(m_picture.Summary().c_str());
  }
  const int th = dc.TextHeight();
  // A picture drawn into a file leaves what the screen shows as it was.
  if (!m_bSaving) {
    // A picture of another size or text height than the last one shown is
    // painted whole (the window was resized, or shows for the first time):
    // what changes next is told from this.
    const bool bNew = !m_shown.bValid || cx != m_shown.cx || cy != m_shown.cy || th != m_shown.th;
    m_cx = cx;
    m_cy = cy;
    m_th = th;
    if (bNew) m_shown = ShownNow();
    // What was asked for is being painted; what changes next is asked for anew.
    m_due.clear();
    m_bAllDue = false;
  }
  const graph::Plot plot = graph::PlotFor(cx, cy);
  // In the theme's colours, as the window's own text is.
  const graph::Colours col = graph::ColoursOn(dc.Paper(), dc.Ink());
  dc.FillRect(0, 0, cx, cy, col.background);
  const CRunPicture& run = m_picture;
  if (plot.Width() < 2 || plot.Height() < 2) return;

  // The legend above the plot.
  {
    int x = plot.left;
    const int y = (plot.top - th) / 2;
    const auto key = [&](DrawColour c, bool bLine, const char* label) {
      if (bLine)
        dc.FillRect(x, y + th / 2, x + 14, y + th / 2 + 1, c);
      else
        dc.FillRect(x + 5, y + th / 2 - 1, x + 8, y + th / 2 + 2, c);
      x += 18;
      dc.Text(x, y, label, col.ink);
      x += dc.TextWidth(label) + 14;
    };
    key(col.reply, false, "回复");
    key(col.lost, false, "丢失 (顶边)");
    key(col.min, true, "最小");
    key(col.avg, true, "平均");
    key(col.max, true, "最大");
  }

  std::uint32_t dwTick = 1;
  const std::uint32_t dwTop = ScaleTop(run.Maximum(), &dwTick, MaxTicks(plot));

  // The time scale: a grid line and a label at each round tick.
  for (std::uint64_t v = 0; v <= dwTop; v += dwTick) {
    const int y = YOf(static_cast<std::uint32_t>(v), dwTop, plot);
    if (v > 0) dc.FillRect(plot.left + 1, y, plot.right, y + 1, col.grid);
    dc.FillRect(plot.left - 4, y, plot.left, y + 1, col.ink);
    dc.Text(plot.left - 6, y - th / 2, std::to_string(v).c_str(), col.ink, CDrawContext::Right);
  }
  dc.Text(plot.left - 6, (plot.top - th) / 2, "ms", col.muted, CDrawContext::Right);

  // The axes.
  dc.FillRect(plot.left, plot.top, plot.left + 1, plot.bottom + 1, col.ink);
  dc.FillRect(plot.left, plot.bottom, plot.right, plot.bottom + 1, col.ink);

  const int n = std::max(run.Slots(), 1);
  const int w = plot.Width();
  // The request scale: the first request and round numbers after it, about
  // one label to every 70 pixels.
  {
    std::uint32_t dwStep = 1;
    ScaleTop(static_cast<std::uint32_t>(static_cast<long long>(n) * 350 / w), &dwStep);
    const auto label = [&](int nRequest) {
      const int x = XOf(nRequest - 1, n, plot);
      dc.FillRect(x, plot.bottom + 1, x + 1, plot.bottom + 5, col.ink);
      dc.Text(x, plot.bottom + 6, std::to_string(nRequest).c_str(), col.ink, CDrawContext::Centre);
    };
    label(1);
    for (std::uint64_t r = dwStep; r <= static_cast<std::uint64_t>(n); r += dwStep)
      if (r > 1 && XOf(static_cast<int>(r) - 1, n, plot) - XOf(0, n, plot) > 24) label(static_cast<int>(r));
    // The axis counts what was sent; while a run goes, what it will send too.
    std::string axis = "请求";
    if (run.HasRun() && run.Ended())
      axis += " (共 " + std::to_string(run.Sent()) + " 个，发往 " + run.Destination() + ")";
    else if (run.HasRun())
      axis += " (已发 " + std::to_string(run.Sent()) + " 个，共 " + std::to_string(run.Count()) + " 个，发往 " +
              run.Destination() + ")";
    dc.Text((plot.left + plot.right) / 2, plot.bottom + 8 + th, axis.c_str(), col.muted, CDrawContext::Centre);
  }

  if (!run.HasRun()) return;

  const std::vector<CRunPicture::Sample>& samples = run.Samples();
  const int nSent = run.Sent();
  const auto lostRows = [&](int nLost, int nAll) {
    return std::max(1, (nLost * kLostMarkRows + nAll / 2) / std::max(nAll, 1));
  };
  if (n <= w) {
    // A mark for each request: five pixels wide while the requests leave
    // room, then three, then one.
    const int half = n * 5 <= w ? 2 : n * 3 <= w ? 1 : 0;
    const int rise = std::max(half, 1);
    for (int i = 0; i < nSent; ++i) {
      const int x = XOf(i, n, plot);
      if (!dc.Covers(x - half, plot.top, x + half + 1, plot.bottom + half + 1)) continue;
      const CRunPicture::Sample& s = samples[static_cast<std::size_t>(i)];
      if (!s.bReply) {
        dc.FillRect(x - half, plot.top, x + half + 1, plot.top + kLostMarkRows, col.lost);
        continue;
      }
      const int y = YOf(s.dwTime, dwTop, plot);
      dc.FillRect(x - half, std::max(y - rise, plot.top), x + half + 1, std::min(y + rise, plot.bottom + half) + 1,
                  col.reply);
    }
  } else {
    // Several requests to a column of pixels: their spread from least to
    // greatest faintly, their median as a line through it, and the share
    // of them lost as a red mark that long from the top edge. Filled layer
    // by layer, neighbouring columns alike as one: the columns are apart,
    // and each gets its spread, its median and its lost share in that order
    // as it would alone.
    m_columns.assign(static_cast<std::size_t>(w), Column{});
    for (int c = 0; c < w; ++c) {
      const int x = plot.left + c;
      const int nFirst = FirstOfColumn(c, n, w);
      const int nEnd = std::min(FirstOfColumn(c + 1, n, w), nSent);
      if (nEnd <= nFirst || !dc.Covers(x, plot.top, x + 1, plot.bottom + 1)) continue;
      const CRunPicture::Span s = run.SpanOf(nFirst, nEnd, m_spanTimes);
      Column& k = m_columns[static_cast<std::size_t>(c)];
      if (s.nReplies > 0) {
        const int yMid = YOf(s.dwMedian, dwTop, plot);
        k.rows[0] = {YOf(s.dwHigh, dwTop, plot), YOf(s.dwLow, dwTop, plot) + 1};
        k.rows[1] = {std::max(yMid - 1, plot.top), std::min(yMid + 1, plot.bottom) + 1};
      }
      if (s.Lost() > 0) k.rows[2] = {plot.top, plot.top + lostRows(s.Lost(), s.nRequests)};
    }
    const DrawColour layers[] = {col.spread, col.reply, col.lost};
    for (std::size_t l = 0; l < std::size(layers); ++l) {
      for (int c = 0; c < w;) {
        const std::pair<int, int> rows = m_columns[static_cast<std::size_t>(c)].rows[l];
        int e = c + 1;
        while (e < w && m_columns[static_cast<std::size_t>(e)].rows[l] == rows) ++e;
        if (rows.second > rows.first) dc.FillRect(plot.left + c, rows.first, plot.left + e, rows.second, layers[l]);
        c = e;
      }
    }
  }

  // The request the keys are at: a dotted line, through which its mark shows.
  if (m_nCurrent >= 0 && m_nCurrent < nSent) {
    const int x = XOf(m_nCurrent, n, plot);
    for (int y = plot.top; y < plot.bottom; y += 3) dc.FillRect(x, y, x + 1, y + 1, col.cursor);
  }

  // Minimum, average and maximum over the marks, each line's label on a
  // plate of its own at its right end: above the line, or under it when
  // that would cover the label before it; left out when both would (the
  // summary has every figure).
  if (run.Received() > 0) {
    struct Level {
      std::uint32_t v;
      DrawColour c;
      const char* label;
    };
    const Level levels[] = {{run.Maximum(), col.max, "最大"},
                            {run.Average(), col.avg, "平均"},
                            {run.Minimum(), col.min, "最小"}};
    for (const Level& l : levels) {
      const int y = YOf(l.v, dwTop, plot);
      dc.FillRect(plot.left + 1, y, plot.right, y + 1, l.c);
    }
    std::vector<std::pair<int, int>> taken;  // rows of the labels so far
    for (const Level& l : levels) {
      const int y = YOf(l.v, dwTop, plot);
      const std::string text = std::string(l.label) + " " + Ms(l.v);
      const int tw = dc.TextWidth(text.c_str());
      const auto free = [&](int top) {
        if (top < plot.top || top + th > plot.bottom) return false;
        for (const auto& [t0, t1] : taken)
          if (top < t1 && top + th > t0) return false;
        return true;
      };
      int top = y - th - 1;
      if (!free(top)) top = y + 2;
      if (!free(top)) continue;
      taken.emplace_back(top - 1, top + th + 1);
      const int xRight = plot.right - 2;
      dc.FillRect(xRight - tw - 3, top, xRight + 2, top + th, col.background);
      dc.Text(xRight, top, text.c_str(), l.c, CDrawContext::Right);
    }
  }
}

void CGraphDlg::OnPointer(int x, int y) {
  const graph::Plot plot = graph::PlotFor(m_cx, m_cy);
  const int nSent = m_picture.Sent();
  const bool bIn = x >= plot.left && x < plot.right && y >= 0 && y < m_cy && nSent > 0;
  if (!bIn) {
    if (m_bPointerIn) {
      m_bPointerIn = false;
      SetPointText(m_strKeyText.c_str());
    }
    return;
  }
  m_bPointerIn = true;
  const int n = std::max(m_picture.Slots(), 1);
  const int w = plot.Width();
  const int c = x - plot.left;
  std::string text;
  if (n <= w) {
    const int i = std::clamp(static_cast<int>(static_cast<long long>(c) * n / w), 0, n - 1);
    text = m_picture.RequestText(i);
  } else {
    text = m_picture.SpanText(FirstOfColumn(c, n, w), FirstOfColumn(c + 1, n, w));
  }
  SetPointText(text.c_str());
}

void CGraphDlg::Say(const std::string& text) {
  m_strKeyText = text;
  SetPointText(text.c_str());
}

void CGraphDlg::GoTo(int nRequest) {
  const int nSent = m_picture.Sent();
  if (nSent == 0) {
    Say(m_picture.HasRun() ? "尚无请求。" : "尚无运行。");
    return;
  }
  m_nCurrent = std::clamp(nRequest, 0, nSent - 1);
  Say(m_picture.RequestText(m_nCurrent));
  InvalidateAll();
}

BOOL CGraphDlg::OnViewKey(UINT nKey, BOOL bCtrl) {
  const int nSent = m_picture.Sent();
  const int nPage = std::max(1, nSent / 10);
  if (bCtrl != FALSE) {
    switch (nKey) {
      case 'S': OnViewCommand(kSavePicture); return TRUE;
      case 'E': OnViewCommand(kSaveFigures); return TRUE;
      case 'C': OnViewCommand(kCopySummary); return TRUE;
      default: return FALSE;
    }
  }
  const bool bNone = m_nCurrent < 0 || m_nCurrent >= nSent;
  switch (nKey) {
    case VK_LEFT: GoTo(bNone ? 0 : m_nCurrent - 1); return TRUE;
    case VK_RIGHT: GoTo(bNone ? 0 : m_nCurrent + 1); return TRUE;
    case VK_PRIOR: GoTo(bNone ? 0 : m_nCurrent - nPage); return TRUE;
    case VK_NEXT: GoTo(bNone ? 0 : m_nCurrent + nPage); return TRUE;
    case VK_HOME: GoTo(0); return TRUE;
    case VK_END: GoTo(nSent - 1); return TRUE;
    default: return FALSE;
  }
}

std::string CGraphDlg::ProposedName(const char* pszExt) const {
  const std::string host = !m_strHost.empty() ? m_strHost : m_picture.Destination();
  char stamp[32] = "";
  std::time_t t = m_picture.Started();
  if (const std::tm* tm = std::localtime(&t)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", tm);
  return "tessaly-" + FileNamePart(host) + "-" + stamp + "." + pszExt;
}

BOOL CGraphDlg::SavePictureTo(const std::string& strPath) {
  CString strError;
  m_bSaving = true;
  const BOOL bSaved = SavePicture(strPath.c_str(), strError);
  m_bSaving = false;
  if (!bSaved) {
    MessageBox(("无法保存图片 “" + strPath + "”：" + strError.GetString()).c_str(), MB_ICONEXCLAMATION);
    return FALSE;
  }
  Say("图片已保存到 " + strPath);
  return TRUE;
}

BOOL CGraphDlg::SaveFiguresTo(const std::string& strPath) {
  CString strError;
  if (!AfxWriteFile(strPath.c_str(), m_picture.Csv(), strError)) {
    MessageBox(("无法导出数据 “" + strPath + "”：" + strError.GetString()).c_str(), MB_ICONEXCLAMATION);
    return FALSE;
  }
  Say("数据已导出到 " + strPath);
  return TRUE;
}

// Where a save dialog would hold up a run under way, the figures are saved
// once the run has ended.
bool CGraphDlg::CanSave() const { return m_picture.HasRun() && (m_picture.Ended() || PromptKeepsRunning() != FALSE); }

void CGraphDlg::SaveAs(bool bPicture) {
  if (!m_picture.HasRun()) {
    Say("尚无运行，没有可保存的内容。");
    return;
  }
  if (!CanSave()) {
    Say("运行结束后才能保存。");
    return;
  }
  PromptSaveFile(ProposedName(bPicture ? "png" : "csv").c_str(), bPicture ? "PNG 图片" : "CSV 数据",
                 bPicture ? "png" : "csv", bPicture ? kSavePicture : kSaveFigures);
}

// What is saved is what the graph holds as the user accepts: a run that
// went on meanwhile is saved as far as it has come.
void CGraphDlg::OnSavePath(UINT nID, LPCTSTR lpszPath) {
  if (nID == kSavePicture)
    SavePictureTo(lpszPath);
  else if (nID == kSaveFigures)
    SaveFiguresTo(lpszPath);
}

void CGraphDlg::OnViewCommand(UINT nID) {
  switch (nID) {
    case kSavePicture: SaveAs(true); break;
    case kSaveFigures: SaveAs(false); break;
    case kCopySummary:
      if (AfxCopyText(m_picture.Summary().c_str()))
        Say("摘要已复制。");
      else
        MessageBox("无法复制摘要：剪贴板不可用。", MB_ICONEXCLAMATION);
      break;
    default: break;
  }
}
