// A transcript's text during a run: one insertion into a Rich Edit control
// costs tens of milliseconds once it has started to scroll (the control lays
// out and scrolls for each), so lines that come faster than that wait here
// and go in together, at most once a frame and, when the insertions are
// dear, no more often than keeps them within a tenth of the time. Every
// read of a control takes its waiting text in first.
#include <algorithm>
#include <chrono>
#include <map>
#include <string>

#include "framework/win32/AfxWin32.h"

namespace {

constexpr std::int64_t kFrameMs = 16;
// How long waiting text may wait for a run's last lines after Esc: long
// enough for the run to end, short enough that lines still show if not.
constexpr std::int64_t kDeferMs = 250;

std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

struct Pending {
  std::map<afxw::Hwnd, std::string> texts;
  std::int64_t nextDueMs = 0;
};

Pending& State() {
  static Pending s_pending;
  return s_pending;
}

void Insert(afxw::Hwnd h, const std::string& text) { afxw::RichAppend(h, text); }

}  // namespace

void AfxQueueText(afxw::Hwnd h, std::string_view text) {
  if (h == nullptr || text.empty()) return;
  State().texts[h].append(text);
}

bool AfxHasQueuedText(afxw::Hwnd h) { return State().texts.count(h) != 0; }

void AfxFlushText(afxw::Hwnd h) {
  auto& texts = State().texts;
  const auto it = texts.find(h);
  if (it == texts.end()) return;
  const std::string text = std::move(it->second);
  texts.erase(it);
  Insert(h, text);
}

bool AfxTextDue() { return !State().texts.empty() && NowMs() >= State().nextDueMs; }

void AfxDeferText() { State().nextDueMs = std::max(State().nextDueMs, NowMs() + kDeferMs); }

void AfxFlushAllText(afxw::Hwnd hTop) {
  Pending& p = State();
  if (p.texts.empty()) return;
  const std::int64_t start = NowMs();
  std::map<afxw::Hwnd, std::string> texts;
  texts.swap(p.texts);
  for (const auto& [h, text] : texts) Insert(h, text);
  if (hTop != nullptr) afxw::UpdateNow(hTop);
  const std::int64_t end = NowMs();
  // The next insertion waits a frame, or nine times what this one cost.
  p.nextDueMs = end + std::max(kFrameMs, 9 * (end - start));
}

void AfxForgetText(afxw::Hwnd h) { State().texts.erase(h); }
