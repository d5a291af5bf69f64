/*
 * Holds the program's version record as constant data and looks up its strings by key. The numeric
 * and text versions both come from the macros of res/Version.h, so a new version is set there.
 */
#include "res/VersionInfo.h"

#include <cstring>

#include "res/Credit.h"
#include "res/Version.h"

namespace {

const VersionString kStrings[] = {
    {"CompanyName", ""},
    {"FileDescription", "Tessaly Microsoft 基础类应用程序"},
    {"FileVersion", TESSALY_VERSION_COMMAS},
    {"InternalName", "Tessaly"},
    {"LegalCopyright", TESSALY_ABOUT_LINE},  // the About box shows the same line
    {"LegalTrademarks", ""},
    {"OriginalFilename", "tessaly"},
    {"ProductName", "Tessaly 应用程序"},
    {"ProductVersion", TESSALY_VERSION_COMMAS},
};

// The text key joins the two numbers at the end, 0x0804 and 0x04B0, in hexadecimal; change them
// together.
const VersionInfo kVersion = {
    {TESSALY_VERSION_MAJOR, TESSALY_VERSION_MINOR, TESSALY_VERSION_PATCH, TESSALY_VERSION_TWEAK},
    {TESSALY_VERSION_MAJOR, TESSALY_VERSION_MINOR, TESSALY_VERSION_PATCH, TESSALY_VERSION_TWEAK},
    0x3F,
    0,
    4,  // VOS__WINDOWS32: a 32-bit Windows program
    1,  // an application
    0,
    0,
    "080404B0",
    kStrings,
    static_cast<int>(sizeof kStrings / sizeof kStrings[0]),
    0x0804,
    0x04B0,
};

}  // namespace

const VersionInfo& GetVersionInfo() { return kVersion; }

// Keys match exactly, case included, and pszKey must not be null, since strcmp reads it. An
// unknown key gives an empty string, not null.
const char* FindVersionString(const char* pszKey) {
  for (const VersionString& s : kStrings)
    if (std::strcmp(s.pszKey, pszKey) == 0) return s.pszValue;
  return "";
}
