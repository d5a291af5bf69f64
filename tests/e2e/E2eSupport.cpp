#include "tests/e2e/E2eSupport.h"

#include <regex>

#include "tests/support/transcript/ExpectedTranscript.h"

namespace e2e {

std::string ConsolePath() { return TESSALY_CONSOLE_PATH; }
std::string PeerPath() { return TESSALY_CRAFTED_PEER_PATH; }

std::string PathName(Path p) { return p == Path::Raw ? "RawSocket" : "PingSocket"; }

void UsePath(const tnet::Namespace& ns, Path p) {
  ns.Sysctl("net.ipv4.ping_group_range", p == Path::PingSocket ? "0 2147483647" : "1 0");
}

std::vector<std::string> Unprivileged(const std::vector<std::string>& argv) {
  std::vector<std::string> out{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                               "--inh-caps=-all", "--bounding-set=-all"};
  out.insert(out.end(), argv.begin(), argv.end());
  return out;
}

std::vector<std::string> OnPath(Path p, const std::vector<std::string>& argv) {
  return p == Path::PingSocket ? Unprivileged(argv) : argv;
}

std::string NoSocketLine(const std::string& consolePath) {
  return "tessaly-console: this system allows this user neither an ICMP datagram (ping) socket nor a "
         "raw socket; as root, either open ping sockets to the user's group with "
         "`sysctl -w net.ipv4.ping_group_range=\"0 2147483647\"`, or run `setcap cap_net_raw+ep " +
         consolePath + "`\n";
}

std::string MaskTimes(const std::string& transcript) {
  static const std::regex time("time=[0-9]+ms");
  static const std::regex stat("(Minimum|Maximum|Average) = [0-9]+ms");
  return std::regex_replace(std::regex_replace(transcript, time, "time=Nms"), stat, "$1 = Nms");
}

std::string ExpectedTranscript(const std::string& host, const std::string& address,
                               const std::vector<std::string>& lines, bool stats, int sent) {
  std::string text = expected::Header(host, address);
  int received = 0;
  for (const std::string& line : lines) {
    text += line;
    if (line.rfind("Reply from ", 0) == 0) ++received;
  }
  if (stats) {
    const int lost = sent - received;
    text += expected::Statistics(address, sent, received, lost, lost * 100 / sent, "N", "N", "N");
  }
  text += expected::Separator();
  return text;
}

Counts ParseCounts(const std::string& transcript) {
  static const std::regex packets("Sent = ([0-9]+), Received = (-?[0-9]+), Lost = ([0-9]+)");
  Counts c;
  std::smatch m;
  if (!std::regex_search(transcript, m, packets)) return c;
  c.found = true;
  c.sent = std::stoi(m[1]);
  c.received = std::stoi(m[2]);
  c.lost = std::stoi(m[3]);
  return c;
}

std::vector<unsigned> ReplyTimes(const std::string& transcript) {
  static const std::regex time("time=([0-9]+)ms");
  std::vector<unsigned> times;
  for (auto it = std::sregex_iterator(transcript.begin(), transcript.end(), time);
       it != std::sregex_iterator(); ++it)
    times.push_back(static_cast<unsigned>(std::stoul((*it)[1])));
  return times;
}

int CountOccurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
    ++n;
  return n;
}

void ExpectCleanEnd(const tnet::RunResult& r) {
  EXPECT_FALSE(r.timedOut) << "hung: " << r.Describe();
  EXPECT_EQ(r.signal, 0) << "crashed: " << r.Describe();
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.Describe();
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.Describe();
}

}  // namespace e2e
