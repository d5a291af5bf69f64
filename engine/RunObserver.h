// What a run tells whoever watches it, as it goes: its start, each request's
// outcome and its end. The engine writes, counts and alerts exactly as it
// does with no one watching; a watcher only reads.
#pragma once

#include <cstdint>
#include <string>

// How one request of a run ended.
enum class RequestOutcome {
  Reply,        // an accepted echo reply
  Timeout,      // nothing arrived in time (or the wait gave way to a stop)
  Lost,         // a datagram came that was not this request's reply
  SendTimeout,  // the request could not be sent in time
};

// The run's figures, as its statistics block shows them: counted once, by
// the engine, for the transcript and for whoever watches.
struct RunStatistics {
  int nSent = 0;      // requests sent
  int nReceived = 0;  // replies accepted
  int nLost = 0;
  int nLossPercent = 0;  // of the requests sent, in whole percent
  // Of the accepted replies, in ms; 0 while there is none.
  std::uint32_t dwMinimum = 0;
  std::uint32_t dwMaximum = 0;
  std::uint32_t dwAverage = 0;
};

struct RequestResult {
  int nRequest = 0;  // the request's place in the run, from 0
  RequestOutcome outcome = RequestOutcome::Timeout;
  // The tick count (ms) the request was stamped with as it went out.
  std::uint32_t dwSent = 0;
  // For a reply only: the round-trip time, the TTL and the byte count as
  // the reply line writes them ("time=%dms", "TTL=%d", "bytes=%d").
  std::uint32_t dwTime = 0;
  int nTTL = 0;
  int nBytes = 0;
  // The run's figures so far, this request counted.
  RunStatistics soFar;
};

enum class RunEnd {
  Finished,  // every request of the count went out and was judged
  Stopped,   // the user stopped it before its count
  Failed,    // a send or receive failed, or there was nothing to send with
};

class IRunObserver {
 public:
  virtual ~IRunObserver() = default;
  // strDest: the destination as dotted text, empty when none was set.
  virtual void OnRunStart(const std::string& strDest, int nCount, int nTimeout) = 0;
  virtual void OnRequest(const RequestResult& result) = 0;
  // stats: the run's figures, as the statistics block shows them (whether
  // or not the block is written).
  virtual void OnRunEnd(RunEnd end, const RunStatistics& stats) = 0;
};
