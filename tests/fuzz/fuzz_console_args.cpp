// ParseConsoleArgs over any argument vector: the input split at NUL bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ConsoleArgs.h"
#include "FuzzSupport.h"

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
    for (const char c : a.strError) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  } else {
    FUZZ_CHECK(a.strError.empty());
    FUZZ_CHECK(a.options.m_nCount >= PingOptions::kCountMin && a.options.m_nCount <= PingOptions::kCountMax);
    FUZZ_CHECK(a.options.m_nTimeout <= PingOptions::kTimeoutMax);
    FUZZ_CHECK(a.options.m_bShowDateTime == 0 || a.options.m_bShowDateTime == 1);
    FUZZ_CHECK(a.options.m_bShowStats == 0 || a.options.m_bShowStats == 1);
  }
  return 0;
}
