// Reading an unsigned number typed into a dialog field; no toolkit.
#include "framework/NumberText.h"

#include <cstdint>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool ReadUnsignedText(std::string_view text, unsigned& value) {
  // The field is read as a buffer of 32 characters holds it.
  text = text.substr(0, 31);
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i < text.size() && text[i] == '+') ++i;
  const std::size_t firstDigit = i;
  std::uint64_t n = 0;
  while (i < text.size() && IsDigit(text[i])) {
    if (n <= 0xFFFFFFFFu) n = n * 10 + static_cast<unsigned>(text[i] - '0');
    ++i;
  }
  if (i == firstDigit) return false;
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i != text.size()) return false;
  value = n > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned>(n);
  return true;
}
