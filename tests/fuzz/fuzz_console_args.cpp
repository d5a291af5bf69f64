// ParseConsoleArgs over any argument vector: the input split at NUL bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/ConsoleArgs.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// Whether text is well-formed UTF-8 with no control character in it: no
// C0, no DEL, no C1, and no byte that a terminal could read as one. Written
// apart from the code under test, from the encoding's own table.
bool ShowsNoControl(const std::string& text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned c = p[i];
    if (c < 0x20 || c == 0x7F) return false;
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = 0;
    unsigned lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) len = 2;
    else if (c == 0xE0) len = 3, lo = 0xA0;
    else if (c >= 0xE1 && c <= 0xEC) len = 3;
    else if (c == 0xED) len = 3, hi = 0x9F;
    else if (c >= 0xEE && c <= 0xEF) len = 3;
    else if (c == 0xF0) len = 4, lo = 0x90;
    else if (c >= 0xF1 && c <= 0xF3) len = 4;
    else if (c == 0xF4) len = 4, hi = 0x8F;
    else return false;
    if (i + len > n || p[i + 1] < lo || p[i + 1] > hi) return false;
    for (std::size_t k = 2; k < len; ++k)
      if (p[i + k] < 0x80 || p[i + k] > 0xBF) return false;
    if (c == 0xC2 && p[i + 1] <= 0x9F) return false;  // U+0080..U+009F
    i += len;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  std::string current;
  for (std::size_t i = 0; i < size && args.size() < 64; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  if (size > 0 && args.size() < 64) args.push_back(current);

  const ConsoleArgs a = ParseConsoleArgs(args);
  if (a.action == ConsoleArgs::Action::Error) {
    FUZZ_CHECK(!a.strError.empty());
    FUZZ_CHECK(ShowsNoControl(a.strError));
  } else {
    FUZZ_CHECK(a.strError.empty());
    FUZZ_CHECK(a.options.m_nCount >= PingOptions::kCountMin && a.options.m_nCount <= PingOptions::kCountMax);
    FUZZ_CHECK(a.options.m_nTimeout <= PingOptions::kTimeoutMax);
    FUZZ_CHECK(a.options.m_bShowDateTime == 0 || a.options.m_bShowDateTime == 1);
    FUZZ_CHECK(a.options.m_bShowStats == 0 || a.options.m_bShowStats == 1);
  }
  return 0;
}
