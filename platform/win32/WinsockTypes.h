// Windows Sockets' own names for the few address types and constants that
// the engine speaks, with Winsock's layouts, for every file above the
// platform on Windows.
//
// Why not <winsock2.h> itself: it brings <windows.h>, whose macros (TRUE,
// IDOK, MB_OK, MessageBox, MAKEWORD, INVALID_SOCKET, ...) and types (LONG,
// POINT) collide with the names that the seam and the dialog framework
// declare for themselves. Only platform/win32/WinsockCalls.cpp includes the
// real headers, and it checks at compile time that every type and number
// here is exactly Winsock's.
#pragma once

#include <cstdint>

using u_char = unsigned char;
using u_short = unsigned short;
using u_long = std::uint32_t;  // Windows' unsigned long is 32 bits

struct in_addr {
  u_long s_addr;  // network order; Winsock spells it S_un.S_addr
};

struct sockaddr {
  u_short sa_family;
  char sa_data[14];
};

struct sockaddr_in {
  short sin_family;
  u_short sin_port;
  in_addr sin_addr;
  char sin_zero[8];
};

struct hostent {
  char* h_name;
  char** h_aliases;
  short h_addrtype;
  short h_length;
  char** h_addr_list;
};

constexpr int AF_INET = 2;
constexpr int AF_INET6 = 23;
constexpr int SOCK_RAW = 3;
constexpr int IPPROTO_IP = 0;
constexpr int IPPROTO_ICMP = 1;
constexpr int IP_OPTIONS = 1;
constexpr int SOL_SOCKET = 0xffff;
constexpr int SO_SNDTIMEO = 0x1005;
constexpr int SO_RCVTIMEO = 0x1006;
constexpr u_long INADDR_ANY = 0x00000000;
constexpr u_long INADDR_LOOPBACK = 0x7f000001;
constexpr u_long INADDR_NONE = 0xffffffff;
