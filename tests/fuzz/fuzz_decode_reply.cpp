// DecodeReply on any bytes, in a 1,024-byte receive buffer as the engine
// gives it. The bytes past what arrived are poisoned, so judging anything
// that did not arrive is reported.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/EchoEngine.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/fake/FakeWindow.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define TESSALY_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define TESSALY_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#endif
#endif
#ifndef TESSALY_POISON
#define TESSALY_POISON(p, n) ((void)(p), (void)(n))
#define TESSALY_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietStdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fake::FakeEnvironment env;
  static std::vector<char> buffer(CEchoEngine::kBufferSize);
  // A fresh engine for every datagram: what a run keeps of the datagrams it
  // judged (the record-route dumps' times) would otherwise grow with every
  // input, and every judging would walk all of it.
  CEchoEngine engine;

  // The environment lives as long as the fuzzer; what it recorded of the
  // last input goes, so that its memory stays flat however long the run.
  env.ClearRecords();

  fuzz::Reader in(data, size);
  // Five bytes set the scene, the rest is the datagram.
  const std::uint8_t scene = in.Byte();
  g_nReplyCount = (scene & 1) != 0 ? 0 : 1;
  engine.m_bShowBytes = (scene >> 1) & 1;
  engine.m_bShowTTL = (scene >> 2) & 1;
  env.platform.dwProcessId = (scene & 8) != 0 ? 0x00C0FFEE : 0;
  env.platform.reverseNames["127.0.0.1"] = "localhost";
  env.platform.dwTick = in.Dword();  // the clock when the datagram is judged

  std::size_t n = 0;
  const std::uint8_t* bytes = in.Take(CEchoEngine::kBufferSize, n);
  std::memset(buffer.data(), 0x5A, buffer.size());
  if (n > 0) std::memcpy(buffer.data(), bytes, n);
  TESSALY_POISON(buffer.data() + n, buffer.size() - n);

  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  engine.m_hDlg = env.hwnd();
  engine.DecodeReply(buffer.data(), static_cast<int>(n), &from);
  TESSALY_UNPOISON(buffer.data(), buffer.size());

  // Exactly one line for every datagram: a reply or "timeout".
  const std::string& line = env.Transcript();
  FUZZ_CHECK(line == "timeout\n" || line.rfind("Reply from 127.0.0.1: ", 0) == 0);
  FUZZ_CHECK(!line.empty() && line.back() == '\n' && line.find('\n') == line.size() - 1);
  return 0;
}
