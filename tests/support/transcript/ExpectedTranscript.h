// The pieces of a Ping's transcript as its reader sees them, written out from
// the program's texts (not from the code that writes them): the window's two
// banners, the header, a reply line, the statistics block and the separator.
#pragma once

#include <regex>
#include <string>

#include "res/Credit.h"

namespace expected {

// What the transcript holds as the window opens, and after "清空": the
// credit line between two stars, then a rule.
inline std::string StartBanner() {
  return "\t\t\t\t\t\t☆" TESSALY_CREDIT_TEXT "☆\n\t\t" + std::string(22, ' ') + "\t\t\t" + std::string(40, '-') + "\n";
}
inline std::string ClearBanner() {
  return "\t\t\t\t\t\t☆" TESSALY_CREDIT_TEXT "☆\n\t\t\t\t" + std::string(26, '-') + "\n";
}

// "Pinging HOST [ADDRESS] with 32 bytes of data:" and a blank line.
inline std::string Header(const std::string& host, const std::string& address) {
  return "Pinging " + host + " [" + address + "] with 32 bytes of data:\n\n";
}

inline std::string ReplyLine(const std::string& from, unsigned ms) {
  return "Reply from " + from + ": time=" + std::to_string(ms) + "ms \n";
}

// The block after the replies; the times as given ("0" or a mask like "N").
inline std::string Statistics(const std::string& dest, int sent, int received, int lost, int lossPercent,
                              const std::string& minMs, const std::string& maxMs, const std::string& avgMs) {
  return "\nPing statistics for " + dest + ":\n    Packets: Sent = " + std::to_string(sent) +
         ", Received = " + std::to_string(received) + ", Lost = " + std::to_string(lost) + " (" +
         std::to_string(lossPercent) +
         "% loss),\nApproximate round trip times in milli-seconds:\n    Minimum = " + minMs +
         "ms, Maximum = " + maxMs + "ms, Average = " + avgMs + "ms\n\n";
}
inline std::string Statistics(const std::string& dest, int sent, int received, int lost, int lossPercent,
                              unsigned minMs, unsigned maxMs, unsigned avgMs) {
  return Statistics(dest, sent, received, lost, lossPercent, std::to_string(minMs), std::to_string(maxMs),
                    std::to_string(avgMs));
}

// The line of 120 dashes that ends every run.
inline std::string Separator() { return std::string(120, '-') + "\n"; }

// The reply-time graph's summary as the first statistics block in
// transcript gives its figures, up to the jitter, which the block has not.
inline std::string GraphSummaryOf(const std::string& transcript) {
  std::smatch p, t;
  const std::regex packets(R"(Sent = (\d+), Received = (\d+), Lost = (\d+) \((\d+)% loss\))");
  const std::regex times(R"(Minimum = (\d+)ms, Maximum = (\d+)ms, Average = (\d+)ms)");
  if (!std::regex_search(transcript, p, packets) || !std::regex_search(transcript, t, times)) return "no statistics";
  return "发送 = " + p[1].str() + "，接收 = " + p[2].str() + "，丢失 = " + p[3].str() + " (" + p[4].str() +
         "% 丢失)，最小 = " + t[1].str() + "ms，平均 = " + t[3].str() + "ms，最大 = " + t[2].str() + "ms";
}

}  // namespace expected
