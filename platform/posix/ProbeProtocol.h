// What the platform and tessaly-probe say to each other over their two
// pipes (one message a packet). The probe holds the raw
// ICMP socket; the platform asks it to send the engine's echo requests and
// is handed the datagrams about them. Both ends run on one machine, so the
// fields are in host order, except addresses, which stay in network order.
//
// Everything here is plain C-library code: the probe links it and nothing
// of the C++ library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace probe {

// The engine's echo request: 8 bytes of header, 4 of stamp, 32 of data.
constexpr std::size_t kEchoLength = 44;
constexpr std::size_t kMaxOptions = 40;
// The probe's descriptors besides the socketpair (standard input): the
// requests' pipe and the answers', both in packet mode (O_DIRECT), one
// message a packet.
constexpr int kRequestsFd = 3;
constexpr int kAnswersFd = 4;
// What one write to such a pipe keeps whole.
constexpr std::size_t kMaxMessage = 4096;
// The most of a datagram handed over; a longer one comes with its true
// length, which is all a receive that must refuse it needs.
constexpr std::size_t kMaxDatagram = 1536;

enum Kind : std::uint8_t {
  // platform -> probe
  kSend = 1,   // SendRequest
  kSync = 2,   // just the kind: "hand over what has arrived, then kSynced"
  // probe -> platform
  kReady = 0x81,     // Status: the socket is open, the identifier held
                     // (its wire bytes in result, see ReadyIdentifier)
                     // and every right given up
  kSent = 0x82,      // Status: the outcome of one kSend; a datagram that
                     // came with it may follow in the same message
                     // (DatagramHeader and its bytes after the Status)
  kDatagram = 0x83,  // DatagramHeader, then the datagram's first bytes
  kSynced = 0x84,
};

// Why a request was refused. Each has its text (RefusalText).
enum Refusal : std::uint8_t {
  kAccepted = 0,
  kBadSize,          // not a whole request of the engine's length
  kUnknownKind,      // neither a send nor a sync
  kNotEchoRequest,   // ICMP type other than 8, or code other than 0
  kBadChecksum,
  kNotEngineData,    // data other than the engine's 32 zero bytes
  kForeignIdentifier,  // not the client's own identifier
  kNotUnicast,       // 0/8 but 0.0.0.0 itself, multicast, reserved or broadcast
  kUnknownOption,    // any IP option but an empty record route
  kBadRecordRoute,   // a record route of the wrong length or pointer, or filled in
};
const char* RefusalText(std::uint8_t refusal);

// The request to send one echo request. Options are what IP_OPTIONS would
// be given: none, or a record-route option padded with End-of-List bytes.
struct SendRequest {
  std::uint8_t kind;        // kSend
  std::uint8_t ttl;         // 1-255, or 0 for the system's default
  std::uint8_t optionsLen;  // 0 to 40
  std::uint8_t reserved;    // 0
  std::uint32_t dest;       // network order
  std::uint8_t options[kMaxOptions];
  std::uint8_t icmp[kEchoLength];
};
static_assert(sizeof(SendRequest) == 8 + kMaxOptions + kEchoLength);

struct Status {
  std::uint8_t kind;     // kReady or kSent
  std::uint8_t refusal;  // kAccepted, or why the request was refused
  std::uint8_t stage;    // kReady: which step failed (Stage)
  std::uint8_t reserved;
  std::int32_t result;   // kSent: bytes sent; kReady: the identifier; or -errno
};

// kStageIdentifier: every identifier was held by another run (EADDRINUSE),
// or none could be reserved.
enum Stage : std::uint8_t { kStageNone = 0, kStageSocket, kStageFilter, kStageRights, kStageIdentifier };

// The identifier the probe holds for its client, as a kReady's result:
// the wire bytes, the first in the low 8 bits; never negative.
inline std::int32_t ReadyResult(const std::uint8_t id[2]) { return id[0] | (id[1] << 8); }
inline void ReadyIdentifier(std::int32_t result, std::uint8_t id[2]) {
  id[0] = static_cast<std::uint8_t>(result & 0xFF);
  id[1] = static_cast<std::uint8_t>((result >> 8) & 0xFF);
}

struct DatagramHeader {
  std::uint8_t kind;  // kDatagram
  std::uint8_t reserved[3];
  std::uint32_t from;     // the sender, network order
  std::uint32_t length;   // the datagram's whole length (what follows may be less)
  std::uint32_t reserved2;
  std::int64_t arrivalNs;  // CLOCK_MONOTONIC when the probe took it in
};

// The identifier's two bytes as the engine writes them for process pid:
// the one the probe holds for its client when no other run holds it.
void IdentifierOf(std::uint32_t pid, std::uint8_t id[2]);

// Gives the echo request of an accepted send the stamp `nowMs` in place of
// the client's, checksum filled in again. The stamp is the engine's: 4
// bytes after the 8 of the header, the clock's milliseconds as the
// platform reads them (CLOCK_MONOTONIC), in host order.
void Restamp(SendRequest& request, std::uint32_t nowMs);

// Checks one message from the client: Refusal kAccepted when it is a
// well-formed send or sync, with *isSync saying which. `id` is the only
// identifier the client may send.
std::uint8_t CheckRequest(const void* message, std::size_t len, const std::uint8_t id[2],
                          bool* isSync);

}  // namespace probe
