// The reply-time graph: a modeless window of the main window that draws the
// run under way, or the last one, as it goes. x: the run's requests in
// order; y: round-trip time in ms on a scale of round ticks; a mark per
// reply, a red mark at the top edge for each lost request, lines at the
// minimum, average and maximum; the summary under it.
#pragma once

#include <cstdint>

#include "dialogs/GraphLayout.h"
#include "dialogs/RunPicture.h"
#include "framework/Afx.h"

class CGraphDlg final : public CViewWnd {
 public:
  CGraphDlg();
  ~CGraphDlg() override;

  // Opens the window over the main window, or brings it to the front.
  void Show(CWnd* pOwner);

  // What the engine tells while a run goes; its watcher.
  CRunPicture& Picture() { return m_picture; }

  // The picture's size, the plot's place in it and its colours, as the tests
  // read them from a grab.
  static constexpr int kWidth = graph::kWidth;
  static constexpr int kHeight = graph::kHeight;
  static constexpr int kPlotLeft = graph::kPlotLeft;
  static constexpr int kPlotTop = graph::kPlotTop;
  static constexpr int kPlotRight = graph::kPlotRight;
  static constexpr int kPlotBottom = graph::kPlotBottom;
  static constexpr DrawColour kReplyColour = graph::kReplyColour;
  static constexpr DrawColour kLostColour = graph::kLostColour;
  static constexpr DrawColour kMinColour = graph::kMinColour;
  static constexpr DrawColour kAvgColour = graph::kAvgColour;
  static constexpr DrawColour kMaxColour = graph::kMaxColour;
  static constexpr int kLostMarkRows = graph::kLostMarkRows;

  // The scale's top for replies up to dwMax: a round number of round ticks
  // (1, 2 or 5 times a power of ten), at most five of them, strictly above
  // dwMax so a reply never sits on the top edge with the lost ones.
  static std::uint32_t ScaleTop(std::uint32_t dwMax, std::uint32_t* pTick = nullptr);
  // Where request i of n is drawn, and where a time shows on a scale.
  static int XOf(int i, int n);
  static int YOf(std::uint32_t dwTime, std::uint32_t dwTop);

 protected:
  void OnDraw(CDrawContext& dc, int cx, int cy) override;

 private:
  static void OnChanged(void* ctx);
  CRunPicture m_picture;
  bool m_bSummaryDue = false;
};
