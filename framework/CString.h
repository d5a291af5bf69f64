// Narrow text in UTF-8, with the operations the dialogs use. It is a
// std::string, so it passes wherever one is expected.
#pragma once

#include <string>

#include "framework/AfxTypes.h"

class CString : public std::string {
 public:
  CString() = default;
  CString(const char* psz) : std::string(psz != nullptr ? psz : "") {}  // NOLINT: implicit, so literals pass where a CString is asked for
  CString(const std::string& s) : std::string(s) {}                    // NOLINT
  CString(std::string&& s) : std::string(std::move(s)) {}              // NOLINT
  CString(const char* p, int n) : std::string(p, static_cast<std::size_t>(n)) {}

  CString& operator=(const char* psz) {
    assign(psz != nullptr ? psz : "");
    return *this;
  }
  CString& operator=(const std::string& s) {
    assign(s);
    return *this;
  }

  int GetLength() const { return static_cast<int>(size()); }
  BOOL IsEmpty() const { return empty() ? TRUE : FALSE; }
  void Empty() { clear(); }
  const char* GetString() const { return c_str(); }

  // The string nID of the program's string table; a missing one loads as
  // the empty text and gives FALSE.
  BOOL LoadString(UINT nID);
};
