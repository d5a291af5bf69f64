// The platform's end of tessaly-probe: starts the probe with a socketpair
// and two pipes, asks it to send echo requests, and takes the datagrams it hands back.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/posix/ProbeProtocol.h"

namespace plat {

// Where the probe is: beside the running program's directory, in
// ../lib/tessaly/ (as installed, and as built); a test may name another.
std::string ProbePath();
void SetProbePath(const std::string& path);
// The raw path goes through the probe even for a process that could open
// the raw socket itself (tests and benchmarks of that path, run as root).
void PreferProbe(bool bAlways);
bool ProbePreferred();

struct ProbeDatagram {
  std::vector<std::uint8_t> bytes;  // at most probe::kMaxDatagram of them
  std::uint32_t length = 0;         // the whole datagram's
  std::uint32_t from = 0;           // network order
  std::int64_t arrivalNs = 0;       // CLOCK_MONOTONIC
};

class ProbeClient {
 public:
  ProbeClient() = default;
  ~ProbeClient();
  ProbeClient(const ProbeClient&) = delete;
  ProbeClient& operator=(const ProbeClient&) = delete;

  // Starts the probe at path and waits until it is ready; false with errno
  // set when it could not start or could not open its socket (EPERM or
  // EACCES: it holds no right to one; EADDRINUSE: other runs hold every
  // identifier), or EINTR when a stop request came first.
  bool Start(const std::string& path);
  // The descriptor that is readable when the probe has said something.
  int Fd() const { return m_fromProbe; }
  // The socketpair that holds the probe to its client.
  int LifelineFd() const { return m_fd; }
  pid_t Pid() const { return m_pid; }
  // The identifier the probe holds for this client, its wire bytes: the
  // engine's own unless another run holds that one.
  const std::uint8_t* Identifier() const { return m_id; }

  // How long the probe may take to answer a request (the request's own
  // time-out and a second more) before it is taken as gone.
  void SetAnswerLimit(int nTimeoutMs);

  // Sends one request and waits for its outcome: the bytes sent, or -errno;
  // *refusal says why the probe refused it, if it did. -EPIPE: the probe
  // went, or stopped answering (Trouble says which); -EINTR: a stop
  // request came first. Neither the write nor the wait outlasts a stop.
  int Send(const probe::SendRequest& request, std::uint8_t* refusal);
  // Any message as is (for tests of what the probe refuses); same outcome.
  int SendRaw(const void* message, std::size_t len, std::uint8_t* refusal);

  enum class Fetch { Got, Empty, Failed };
  // The next datagram handed over, without waiting.
  Fetch Take(ProbeDatagram& out);
  // Waits until everything that reached the probe so far is handed over,
  // a second at most; false (errno EINTR) when a stop request came first,
  // else false when the probe went or did not answer (Trouble says which).
  bool Sync();

  enum class Trouble { None, Silent, Ended };
  // Why the probe serves no more, once it does not.
  Trouble GetTrouble() const { return m_trouble; }
  // The console's line for it, naming the probe (no trailing newline).
  std::string TroubleText() const;

  // Ends the probe and reaps it.
  void Stop();

 private:
  // Reads one message: without waiting when waitMs is 0, else waiting up
  // to waitMs or until a stop request. false when the probe is gone
  // (errno EPIPE) or said something unexpected, on time-out (ETIMEDOUT),
  // or on a stop request (EINTR).
  bool ReadOne(int waitMs);
  // Writes one message, waiting for room until the answer limit; -errno
  // as Send gives it.
  int Write(const void* message, std::size_t len, std::int64_t untilMs);
  // The outcome of a failed exchange: the probe's trouble noted.
  int Failed(int e);
  // One message as read; false (errno) when it ends the channel or is no
  // message of the probe's.
  bool Accept(const std::uint8_t* message, std::size_t len);
  // A datagram's header and bytes; false when they are not one.
  bool AcceptDatagram(const std::uint8_t* part, std::size_t len);

  int m_fd = -1;
  int m_toProbe = -1;
  int m_fromProbe = -1;
  pid_t m_pid = -1;
  std::string m_path;
  int m_nAnswerLimitMs = 4000;
  Trouble m_trouble = Trouble::None;
  std::deque<ProbeDatagram> m_queue;
  bool m_bHaveStatus = false;
  probe::Status m_status{};
  bool m_bSynced = false;
  std::uint8_t m_id[2] = {0, 0};
};

}  // namespace plat
