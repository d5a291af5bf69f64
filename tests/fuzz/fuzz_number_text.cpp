// ReadUnsignedText over any text: it accepts exactly what the field rule
// allows (blanks or tabs, an optional '+', digits, blanks or tabs, within the
// first 31 bytes), reads the number saturated at 32 bits, and leaves the
// value alone when it refuses.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/NumberText.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }

// The rule written out the other way round: trimmed from both ends.
bool Expected(std::string_view text, unsigned& value) {
  text = text.substr(0, 31);
  while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && Blank(text.back())) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  std::uint64_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<unsigned>(c - '0');
    if (n > 0xFFFFFFFFull) n = 0x100000000ull;
  }
  value = n > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<unsigned>(n);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  unsigned got = 0x5A5A5A5Au;
  unsigned want = 0x5A5A5A5Au;
  const bool ok = ReadUnsignedText(text, got);
  FUZZ_CHECK(ok == Expected(text, want));
  FUZZ_CHECK(got == want);
  return 0;
}
