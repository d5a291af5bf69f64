#include "platform/posix/IcmpFilter.h"

#include <sys/socket.h>

#include "platform/IcmpDatagram.h"

namespace plat {

namespace {

constexpr std::uint32_t kAccept = 0x40000;  // keep the whole datagram
constexpr std::uint32_t kDrop = 0;

sock_filter Stmt(std::uint16_t code, std::uint32_t k) { return BPF_STMT(code, k); }
sock_filter Jump(std::uint16_t code, std::uint32_t k, std::uint8_t jt, std::uint8_t jf) {
  return BPF_JUMP(code, k, jt, jf);
}

}  // namespace

void FillEchoFilterProgram(sock_filter (&program)[kEchoFilterLength], std::uint8_t idByte0,
                           std::uint8_t idByte1) {
  // Loads read in network order: the identifier's first byte is the high one.
  const std::uint32_t id = (static_cast<std::uint32_t>(idByte0) << 8) | idByte1;
  // Out-of-range loads end the program with "drop", so a datagram too short
  // to hold a field never passes. The rule is IsAboutOurRequests'
  // (platform/IcmpDatagram.h); what it checks beyond this the kernel does
  // before: an IPv4 header of at least 20 bytes, and (the ICMP_FILTER that
  // every raw socket of ours has) an ICMP message of 8 bytes at least.
  const sock_filter steps[kEchoFilterLength] = {
      // X = the IP header's length; A = the ICMP type.
      /* 0 */ Stmt(BPF_LDX | BPF_B | BPF_MSH, 0),
      /* 1 */ Stmt(BPF_LD | BPF_B | BPF_IND, 0),
      /* 2 */ Jump(BPF_JMP | BPF_JEQ | BPF_K, kIcmpEchoReply, 5, 0),         // -> 8
      /* 3 */ Jump(BPF_JMP | BPF_JEQ | BPF_K, kIcmpUnreachable, 6, 0),       // -> 10
      /* 4 */ Jump(BPF_JMP | BPF_JEQ | BPF_K, kIcmpTimeExceeded, 5, 0),      // -> 10
      /* 5 */ Jump(BPF_JMP | BPF_JEQ | BPF_K, kIcmpParameterProblem, 4, 0),  // -> 10
      /* 6 */ Jump(BPF_JMP | BPF_JEQ | BPF_K, kIcmpSourceQuench, 3, 0),      // -> 10
      /* 7 */ Stmt(BPF_RET | BPF_K, kDrop),
      // An echo reply: its identifier must be ours.
      /* 8 */ Stmt(BPF_LD | BPF_H | BPF_IND, 4),
      /* 9 */ Jump(BPF_JMP | BPF_JEQ | BPF_K, id, 14, 13),  // -> 24 / 23
      // An error: it must quote an ICMP datagram...
      /* 10 */ Stmt(BPF_LD | BPF_B | BPF_IND, 8 + 9),
      /* 11 */ Jump(BPF_JMP | BPF_JEQ | BPF_K, kProtocolIcmp, 0, 11),  // -> 23
      // ...with a header of 20 bytes at least; X = outer header + quoted
      // header, so the quoted ICMP is at X + 8...
      /* 12 */ Stmt(BPF_LD | BPF_B | BPF_IND, 8),
      /* 13 */ Stmt(BPF_ALU | BPF_AND | BPF_K, 0x0F),
      /* 14 */ Stmt(BPF_ALU | BPF_LSH | BPF_K, 2),
      /* 15 */ Jump(BPF_JMP | BPF_JGE | BPF_K, kIpv4HeaderLength, 0, 7),  // -> 23
      /* 16 */ Stmt(BPF_ALU | BPF_ADD | BPF_X, 0),
      /* 17 */ Stmt(BPF_MISC | BPF_TAX, 0),
      // ...quoted whole (a load past the end drops)...
      /* 18 */ Stmt(BPF_LD | BPF_B | BPF_IND, 8 + 7),
      // ...and that must be an echo request with our identifier.
      /* 19 */ Stmt(BPF_LD | BPF_B | BPF_IND, 8),
      /* 20 */ Jump(BPF_JMP | BPF_JEQ | BPF_K, kIcmpEchoRequest, 0, 2),  // -> 23
      /* 21 */ Stmt(BPF_LD | BPF_H | BPF_IND, 8 + 4),
      /* 22 */ Jump(BPF_JMP | BPF_JEQ | BPF_K, id, 1, 0),  // -> 24 / 23
      /* 23 */ Stmt(BPF_RET | BPF_K, kDrop),
      /* 24 */ Stmt(BPF_RET | BPF_K, kAccept),
  };
  for (unsigned i = 0; i < kEchoFilterLength; ++i) program[i] = steps[i];
}

bool AttachEchoFilter(int fd, std::uint8_t idByte0, std::uint8_t idByte1) {
  sock_filter program[kEchoFilterLength];
  FillEchoFilterProgram(program, idByte0, idByte1);
  sock_fprog prog{static_cast<unsigned short>(kEchoFilterLength), program};
  return ::setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &prog, sizeof prog) == 0;
}

}  // namespace plat
