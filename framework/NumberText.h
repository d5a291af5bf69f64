// The reading of an unsigned number typed into a dialog field. No toolkit
// here, so that fuzzers and tests can drive it alone.
#pragma once

#include <string_view>

// Reads at most the first 31 bytes of text: blanks or tabs, an optional '+',
// at least one decimal digit, blanks or tabs, and nothing else. A number
// beyond 32 bits reads as 4294967295. Gives false, leaving value alone, for
// any other text.
bool ReadUnsignedText(std::string_view text, unsigned& value);
