// The console's file carries the program's version information and its
// icon, as Windows reads them: what Explorer shows in the file's
// properties. Only Windows' own calls are used here.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifndef TESSALY_CONSOLE_EXE
#error "TESSALY_CONSOLE_EXE must name the console's file, relative to this test's"
#endif

namespace {

std::wstring Wide(const char* utf8) {
  // A length of -1 makes the count include the terminating null: "Tessaly" gives 8.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, w.data(), n);
  // Drops that null, which would otherwise count as a character and make every comparison with a
  // value read from the file fail.
  w.resize(static_cast<std::size_t>(n - 1));
  return w;
}

// The console's file, found from this test program's own place.
std::wstring ConsolePath() {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path = self;
  // Keeps the last separator, so the relative name can be appended directly. With no separator,
  // npos + 1 wraps to 0 and the whole path is erased.
  path.erase(path.find_last_of(L"\\/") + 1);
  return path + Wide(TESSALY_CONSOLE_EXE);
}

class VersionResource : public ::testing::Test {
 protected:
  void SetUp() override {
    // The first call gives the size, the second fills the buffer. A failed assertion here keeps
    // the test body from running on missing data.
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
    ASSERT_GT(size, 0u) << "no version information, error " << GetLastError();
    data.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, data.data()));
  }

  // VerQueryValueW returns a pointer into data, so the text is copied out. A missing key gives a
  // marker text, which keeps it apart from a value that is present but empty.
  std::wstring Value(const std::wstring& block, const std::wstring& key) {
    void* p = nullptr;
    UINT n = 0;
    const std::wstring query = L"\\StringFileInfo\\" + block + L"\\" + key;
    if (!VerQueryValueW(data.data(), query.c_str(), &p, &n) || p == nullptr) return L"<missing>";
    return std::wstring(static_cast<const wchar_t*>(p));
  }

  std::wstring path = ConsolePath();
  std::vector<unsigned char> data;
};

TEST_F(VersionResource, FixedPartIsVersionOneZeroZeroOne) {
  void* p = nullptr;
  UINT n = 0;
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", &p, &n));
  ASSERT_EQ(n, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(p);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // Each half holds two 16-bit numbers, the higher one first: 0x00010000 is 1.0 and 0x00000001 is
  // 0.1, together 1.0.0.1.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);
  EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

TEST_F(VersionResource, TranslationIsChinesePrcInUnicode) {
  void* p = nullptr;
  UINT n = 0;
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &p, &n));
  // Four bytes are exactly one pair of language and code page, so a second translation would fail
  // here. The same pair in hex digits, 080404B0, names the string block that VersionStrings reads.
  ASSERT_EQ(n, 4u);
  const auto* words = static_cast<const WORD*>(p);
  EXPECT_EQ(words[0], 0x0804);
  EXPECT_EQ(words[1], 0x04B0);
}

struct StringCase {
  const char* key;
  const char* value;  // UTF-8
};

// VersionResource already derives from testing::Test, so the parameter comes through the bare
// interface; TestWithParam would bring in a second Test base.
class VersionStrings : public VersionResource, public ::testing::WithParamInterface<StringCase> {};

TEST_P(VersionStrings, StandInTheChineseBlock) {
  EXPECT_EQ(Value(L"080404B0", Wide(GetParam().key)), Wide(GetParam().value));
}

INSTANTIATE_TEST_SUITE_P(
    , VersionStrings,
    ::testing::Values(StringCase{"CompanyName", ""},
                      StringCase{"FileDescription", "Tessaly Microsoft 基础类应用程序"},
                      StringCase{"FileVersion", "1, 0, 0, 1"},
                      StringCase{"InternalName", "Tessaly"},
                      StringCase{"LegalCopyright", "Copyright (C) 2026 Tessaly"},
                      StringCase{"OriginalFilename", "tessaly-console.exe"},
                      StringCase{"ProductName", "Tessaly 应用程序"},
                      StringCase{"ProductVersion", "1, 0, 0, 1"}),
    [](const auto& tpi) { return std::string(tpi.param.key); });

TEST(MainIcon, IsResource128WithBothSizes) {
  const std::wstring path = ConsolePath();
  // Loaded as data, the file gives access to its resources without any of its code being run.
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr) << "error " << GetLastError();
  for (int size : {32, 16}) {
    HANDLE icon = LoadImageW(module, MAKEINTRESOURCEW(128), IMAGE_ICON, size, size, 0);
    EXPECT_NE(icon, nullptr) << size << " x " << size;
    ICONINFO info{};
    // GetIconInfo creates new bitmaps that the caller owns, hence the DeleteObject calls besides
    // DestroyIcon.
    if (icon != nullptr && GetIconInfo(static_cast<HICON>(icon), &info)) {
      BITMAP bm{};
      // A monochrome icon has no colour bitmap, and its mask is twice as high because it stacks
      // two images; the width is right in both cases.
      GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
      EXPECT_EQ(bm.bmWidth, size);
      if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
      if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
    }
    if (icon != nullptr) DestroyIcon(static_cast<HICON>(icon));
  }
  FreeLibrary(module);
}

}  // namespace
