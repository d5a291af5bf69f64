// The pieces of a Ping's transcript as its reader sees them, written out from
// the program's texts (not from the code that writes them): the header, a
// reply line, the statistics block and the separator.
#pragma once

#include <string>

namespace expected {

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

}  // namespace expected
