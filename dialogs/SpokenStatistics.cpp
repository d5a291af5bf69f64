/*
 * Picks a run's packet and round-trip lines out of transcript text by searching for a line break
 * plus the line's opening; the break that TranscriptEnd puts before even the first line it copies
 * lets that line match too.
 */
#include "dialogs/SpokenStatistics.h"

#include <algorithm>

#include "framework/Afx.h"

namespace {

// The line of text that starts with what, less its indent; empty if none.
std::string LineFrom(const std::string& text, std::size_t from, const std::string& what) {
  const std::size_t at = text.find("\n    " + what, from);
  if (at == std::string::npos) return std::string();
  // Skips the line break and the four spaces of indent: 1 + 4 = 5.
  const std::size_t begin = at + 5;
  const std::size_t end = text.find('\n', begin);
  return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

}  // namespace

std::string SpokenStatistics(const std::string& strTranscript) {
  // Searched from the end, so that an earlier run's statistics are not taken for the last one's.
  const std::size_t header = strTranscript.rfind("Pinging ");
  const std::size_t stats =
      strTranscript.find("\nPing statistics for ", header == std::string::npos ? 0 : header);
  if (stats == std::string::npos) return std::string();
  const std::string packets = LineFrom(strTranscript, stats, "Packets: ");
  const std::string times = LineFrom(strTranscript, stats, "Minimum = ");
  if (packets.empty() || times.empty()) return std::string();
  return packets + " " + times;
}

std::string TranscriptEnd(const CRichEditCtrl& log, int nLines) {
  const int nCount = log.GetLineCount();
  std::string end;
  char line[512];
  for (int i = std::max(0, nCount - nLines); i < nCount; ++i) {
    end += '\n';
    end.append(line, static_cast<std::size_t>(log.GetLine(i, line, static_cast<int>(sizeof line))));
  }
  return end;
}
