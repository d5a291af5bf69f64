// The reply-time graph: a modeless window of the main window that draws the
// run under way, or the last one, as it goes, at whatever size the user
// gives it. x: the run's requests in order; y: round-trip time in ms on a
// scale of round ticks; a mark per reply, a red mark at the top edge for
// each lost request; where a column of pixels holds several requests, their
// spread faintly, their median as a line through it and the share lost in
// red; lines at the minimum, average and maximum over the marks; the
// summary under it. The pointer and the arrow keys tell of each request;
// the context menu saves the picture or the figures and copies the summary.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/GraphChanges.h"
#include "dialogs/GraphLayout.h"
#include "dialogs/RunPicture.h"
#include "framework/Afx.h"

class CGraphDlg final : public CViewWnd {
 public:
  CGraphDlg();
  ~CGraphDlg() override;

  // Opens the window beside the main window (pKeepClear: the transcript,
  // hidden as little as can be when there is no room beside it), or brings
  // it to the front.
  void Show(CWnd* pOwner, const CWnd* pKeepClear = nullptr);

  // What the engine tells while a run goes; its watcher.
  CRunPicture& Picture() { return m_picture; }
  // The host the next run pings, as the user typed it: file names are
  // proposed from it.
  void SetHost(const std::string& strHost) { m_strHost = strHost; }

  // The request the keys are at, from 0; -1 for none.
  int Current() const { return m_nCurrent; }
  // The names proposed for the picture and the figures of the last run.
  std::string ProposedName(const char* pszExt) const;

  // The context menu's commands, and the keys that stand for them.
  enum Command : UINT { kSavePicture = 1, kSaveFigures = 2, kCopySummary = 3 };
  // Saves as the commands do, to a path given; the text said afterwards
  // under the picture (or the error shown in a box).
  BOOL SavePictureTo(const std::string& strPath);
  BOOL SaveFiguresTo(const std::string& strPath);

  // The scale's top for replies up to dwMax: a round number of round ticks
  // (1, 2 or 5 times a power of ten), at most nMaxTicks of them, strictly
  // above dwMax so a reply never sits on the top edge with the lost ones.
  static std::uint32_t ScaleTop(std::uint32_t dwMax, std::uint32_t* pTick = nullptr, int nMaxTicks = 5);
  // Where request i of n is drawn, and where a time shows on a scale.
  static int XOf(int i, int n, const graph::Plot& plot);
  static int YOf(std::uint32_t dwTime, std::uint32_t dwTop, const graph::Plot& plot);

 protected:
  void OnDraw(CDrawContext& dc, int cx, int cy) override;
  void OnPointer(int x, int y) override;
  BOOL OnViewKey(UINT nKey, BOOL bCtrl) override;
  void OnViewCommand(UINT nID) override;
  void OnSavePath(UINT nID, LPCTSTR lpszPath) override;

 private:
  static void OnChanged(void* ctx);
  // Paints again what differs from what was shown, or all of it.
  void InvalidateChanges();
  void InvalidateAll();
  graph::Shown ShownNow() const;
  // The most ticks the time scale has in a plot this high.
  static int MaxTicks(const graph::Plot& plot);
  void MakeMenu();
  void GoTo(int nRequest);
  void Say(const std::string& text);
  void SaveAs(bool bPicture);
  bool CanSave() const;

  CRunPicture m_picture;
  bool m_bSummaryDue = false;
  bool m_bMenuSaves = false;
  std::string m_strHost;
  int m_nCurrent = -1;
  bool m_bPointerIn = false;
  std::string m_strKeyText;
  // What the picture shows, or is to show once the changes asked for are
  // painted.
  graph::Shown m_shown;
  // The parts asked for since the last painting, or all of the picture.
  std::vector<graph::Part> m_due;
  bool m_bAllDue = false;
  bool m_bSaving = false;  // drawing into a file, not on the screen
  static constexpr std::size_t kMostDue = 16;
  std::vector<graph::Part> m_parts;  // kept for its room
  // The rows a column of several requests fills, from and up to: its
  // spread, its median and its lost share; none alike.
  struct Column {
    std::pair<int, int> rows[3] = {};
  };
  std::vector<Column> m_columns;           // kept for its room
  std::vector<std::uint32_t> m_spanTimes;  // kept for its room
  int m_th = 0;  // the text's height, as last painted
  // The picture's size as last painted, for the pointer's arithmetic.
  int m_cx = graph::kWidth;
  int m_cy = graph::kHeight;
};
