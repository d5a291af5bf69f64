// The program's version information, as data: a fixed part and one string
// table, shown by --version, the About box and the installed desktop entry.
#pragma once

#include <cstdint>

struct VersionString {
  const char* pszKey;
  const char* pszValue;
};

struct VersionInfo {
  std::uint16_t wFileVersion[4];
  std::uint16_t wProductVersion[4];
  std::uint32_t dwFileFlagsMask;
  std::uint32_t dwFileFlags;
  std::uint32_t dwFileOS;
  std::uint32_t dwFileType;
  std::uint32_t dwFileSubtype;
  std::uint64_t qwFileDate;
  const char* pszStringTableKey;  // language and code page, as hex text
  const VersionString* pStrings;
  int nStrings;
  std::uint16_t wLanguage;
  std::uint16_t wCodePage;
};

const VersionInfo& GetVersionInfo();
// A value of the string table; empty when the key is missing.
const char* FindVersionString(const char* pszKey);
