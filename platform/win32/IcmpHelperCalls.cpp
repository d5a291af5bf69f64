#include "platform/win32/IcmpHelperCalls.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <icmpapi.h>

#include <algorithm>
#include <cstring>

static_assert(plat::helper_status::kSuccess == IP_SUCCESS);
static_assert(plat::helper_status::kBufferTooSmall == IP_BUF_TOO_SMALL);
static_assert(plat::helper_status::kGeneralFailure == IP_GENERAL_FAILURE);
static_assert(plat::helper_status::kNetUnreachable == IP_DEST_NET_UNREACHABLE);
static_assert(plat::helper_status::kHostUnreachable == IP_DEST_HOST_UNREACHABLE);
static_assert(plat::helper_status::kProtocolUnreachable == IP_DEST_PROT_UNREACHABLE);
static_assert(plat::helper_status::kPortUnreachable == IP_DEST_PORT_UNREACHABLE);
static_assert(plat::helper_status::kPacketTooBig == IP_PACKET_TOO_BIG);
static_assert(plat::helper_status::kTimedOut == IP_REQ_TIMED_OUT);
static_assert(plat::helper_status::kTtlExpiredTransit == IP_TTL_EXPIRED_TRANSIT);
static_assert(plat::helper_status::kTtlExpiredReassembly == IP_TTL_EXPIRED_REASSEM);
static_assert(plat::helper_status::kParameterProblem == IP_PARAM_PROBLEM);
static_assert(plat::helper_status::kSourceQuench == IP_SOURCE_QUENCH);

namespace plat::win32 {

struct IcmpEcho {
  HANDLE event = nullptr;
  std::vector<unsigned char> reply;  // the helper writes the answer here
  std::vector<unsigned char> data;   // the request's data, kept while it runs
  std::vector<unsigned char> options;
  IP_OPTION_INFORMATION info{};
  bool bDone = false;
  bool bRead = false;
  HelperReply answer;  // once read
};

IcmpHandle OpenIcmp() {
  HANDLE h = IcmpCreateFile();
  return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

void CloseIcmp(IcmpHandle h) {
  if (h != nullptr) IcmpCloseHandle(h);
}

IcmpEcho* StartEcho(IcmpHandle h, const EchoRequest& r, int& err) {
  auto* e = new IcmpEcho;
  e->event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (e->event == nullptr) {
    err = static_cast<int>(GetLastError());
    delete e;
    return nullptr;
  }
  const auto* data = static_cast<const unsigned char*>(r.pData);
  e->data.assign(data, data + std::max(r.nData, 0));
  e->options.assign(r.pOptions, r.pOptions + std::max(r.nOptions, 0));
  // Room for the answer's fields and the largest datagram: a peer may
  // answer with more than it was sent, and a raw socket would see it all
  // (the receive then tells it apart as too large).
  e->reply.resize(sizeof(ICMP_ECHO_REPLY) + 65535 + 8);
  IP_OPTION_INFORMATION* info = nullptr;
  if (r.nTtl >= 0 || r.nTos >= 0 || !e->options.empty()) {
    e->info.Ttl = static_cast<UCHAR>(r.nTtl >= 0 ? r.nTtl : 128);
    e->info.Tos = static_cast<UCHAR>(r.nTos >= 0 ? r.nTos : 0);
    e->info.OptionsSize = static_cast<UCHAR>(e->options.size());
    e->info.OptionsData = e->options.empty() ? nullptr : e->options.data();
    info = &e->info;
  }
  const DWORD n = IcmpSendEcho2(h, e->event, nullptr, nullptr, r.destination,
                                e->data.empty() ? nullptr : e->data.data(), static_cast<WORD>(e->data.size()),
                                info, e->reply.data(), static_cast<DWORD>(e->reply.size()),
                                static_cast<DWORD>(std::max(r.nTimeoutMs, 1)));
  if (n != 0) {
    e->bDone = true;  // answered at once
    return e;
  }
  const DWORD why = GetLastError();
  if (why == ERROR_IO_PENDING) return e;
  // A status of the answer's own comes back as the error: the answer is in.
  if (why >= IP_STATUS_BASE && why <= IP_GENERAL_FAILURE) {
    auto* reply = reinterpret_cast<ICMP_ECHO_REPLY*>(e->reply.data());
    if (reply->Status == 0) reply->Status = why;
    e->bDone = true;
    return e;
  }
  err = static_cast<int>(why);
  CloseHandle(e->event);
  delete e;
  return nullptr;
}

int WaitAnyEcho(IcmpEcho* const* echoes, int n, int ms) {
  HANDLE events[MAXIMUM_WAIT_OBJECTS];
  const int watched = std::min(n, static_cast<int>(MAXIMUM_WAIT_OBJECTS));
  for (int i = 0; i < watched; ++i) {
    if (echoes[i]->bDone) return i;
    events[i] = echoes[i]->event;
  }
  if (watched == 0) {
    if (ms > 0) Sleep(static_cast<DWORD>(ms));
    return -1;
  }
  const DWORD r = WaitForMultipleObjects(static_cast<DWORD>(watched), events, FALSE, static_cast<DWORD>(std::max(ms, 0)));
  if (r >= WAIT_OBJECT_0 && r < WAIT_OBJECT_0 + static_cast<DWORD>(watched)) {
    const int i = static_cast<int>(r - WAIT_OBJECT_0);
    echoes[i]->bDone = true;
    return i;
  }
  return -1;
}

bool EchoDone(IcmpEcho* e) {
  if (!e->bDone && WaitForSingleObject(e->event, 0) == WAIT_OBJECT_0) e->bDone = true;
  return e->bDone;
}

HelperReply ReadEcho(IcmpEcho* e) {
  // Read once: the helper's parse works on the buffer in place.
  if (e->bRead) return e->answer;
  e->bRead = true;
  HelperReply& out = e->answer;
  const DWORD n = IcmpParseReplies(e->reply.data(), static_cast<DWORD>(e->reply.size()));
  const auto* reply = reinterpret_cast<const ICMP_ECHO_REPLY*>(e->reply.data());
  out.status = reply->Status;
  // No answer and no status: the request itself failed (Wine refused the
  // socket underneath, say).
  if (n == 0 && out.status == IP_SUCCESS) out.status = IP_GENERAL_FAILURE;
  out.address = reply->Address;
  out.ttl = reply->Options.Ttl;
  out.tos = reply->Options.Tos;
  out.flags = reply->Options.Flags;
  const auto* begin = e->reply.data();
  const auto* end = begin + e->reply.size();
  // Pointers into the buffer only: a helper that says more than it wrote
  // gives less, never a read past the answer.
  auto inside = [&](const void* p, std::size_t len) {
    const auto* q = static_cast<const unsigned char*>(p);
    return q != nullptr && q >= begin && q <= end && len <= static_cast<std::size_t>(end - q);
  };
  if (reply->Options.OptionsSize > 0 && inside(reply->Options.OptionsData, reply->Options.OptionsSize))
    out.options.assign(reply->Options.OptionsData, reply->Options.OptionsData + reply->Options.OptionsSize);
  if (out.status == IP_SUCCESS && reply->DataSize > 0 && inside(reply->Data, reply->DataSize)) {
    const auto* d = static_cast<const unsigned char*>(reply->Data);
    out.data.assign(d, d + reply->DataSize);
  }
  return out;
}

void FreeEcho(IcmpEcho* e) {
  if (e == nullptr) return;
  CloseHandle(e->event);
  delete e;
}

void Pause(int ms) {
  if (ms > 0) Sleep(static_cast<DWORD>(ms));
}

int LastSystemError() { return static_cast<int>(GetLastError()); }

}  // namespace plat::win32
