#include "dialogs/SpokenStatistics.h"

namespace {

// The line of text that starts with what, less its indent; empty if none.
std::string LineFrom(const std::string& text, std::size_t from, const std::string& what) {
  const std::size_t at = text.find("\n    " + what, from);
  if (at == std::string::npos) return std::string();
  const std::size_t begin = at + 5;
  const std::size_t end = text.find('\n', begin);
  return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

}  // namespace

std::string SpokenStatistics(const std::string& strTranscript) {
  const std::size_t header = strTranscript.rfind("Pinging ");
  if (header == std::string::npos) return std::string();
  const std::size_t stats = strTranscript.find("\nPing statistics for ", header);
  if (stats == std::string::npos) return std::string();
  const std::string packets = LineFrom(strTranscript, stats, "Packets: ");
  const std::string times = LineFrom(strTranscript, stats, "Minimum = ");
  if (packets.empty() || times.empty()) return std::string();
  return packets + " " + times;
}
