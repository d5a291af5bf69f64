// Writes the Windows resources of one program from res/'s data, for
// windres: the icon IDR_MAINFRAME as an .ico file, and a resource script
// with that icon, the version information and, when given, a manifest.
//   tessaly-rc-gen OUT.rc OUT.ico FILENAME.exe [MANIFEST]
// It is built for and run on the build machine, so that the cross build
// never needs to run a Windows program.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "res/DialogTemplate.h"
#include "res/VersionInfo.h"
#include "res/resource.h"

namespace {

void PutLe16(std::vector<unsigned char>& out, std::uint32_t v) {
  out.push_back(static_cast<unsigned char>(v));
  out.push_back(static_cast<unsigned char>(v >> 8));
}

void PutLe32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// One image as Windows keeps it in an icon: a 16-colour bitmap (header,
// palette, pixels bottom row first) followed by its transparency mask.
std::vector<unsigned char> IconBitmap(const IconResource& icon, const IconImage& image) {
  const int n = image.nSize;
  const int colourStride = ((n * 4 + 31) / 32) * 4;
  const int maskStride = ((n + 31) / 32) * 4;
  std::vector<unsigned char> out;
  PutLe32(out, 40);                 // biSize
  PutLe32(out, static_cast<std::uint32_t>(n));
  PutLe32(out, static_cast<std::uint32_t>(2 * n));  // colour and mask together
  PutLe16(out, 1);                  // planes
  PutLe16(out, 4);                  // bits per pixel
  PutLe32(out, 0);                  // no compression
  PutLe32(out, static_cast<std::uint32_t>((colourStride + maskStride) * n));
  PutLe32(out, 0);
  PutLe32(out, 0);
  PutLe32(out, 16);
  PutLe32(out, 0);
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t rgb = icon.pPalette[i];
    out.push_back(static_cast<unsigned char>(rgb));        // blue
    out.push_back(static_cast<unsigned char>(rgb >> 8));   // green
    out.push_back(static_cast<unsigned char>(rgb >> 16));  // red
    out.push_back(0);
  }
  for (int y = n - 1; y >= 0; --y) {
    std::vector<unsigned char> row(static_cast<std::size_t>(colourStride), 0);
    for (int x = 0; x < n; ++x) {
      const char key = image.ppRows[y][x];
      const char* found = key == '.' ? nullptr : std::strchr(icon.pszPaletteKeys, key);
      const int index = found != nullptr ? static_cast<int>(found - icon.pszPaletteKeys) : 0;
      row[static_cast<std::size_t>(x / 2)] |=
          static_cast<unsigned char>(x % 2 == 0 ? index << 4 : index);
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  for (int y = n - 1; y >= 0; --y) {
    std::vector<unsigned char> row(static_cast<std::size_t>(maskStride), 0);
    for (int x = 0; x < n; ++x)
      if (image.ppRows[y][x] == '.') row[static_cast<std::size_t>(x / 8)] |= 0x80 >> (x % 8);
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

std::vector<unsigned char> IconFile(const IconResource& icon) {
  std::vector<std::vector<unsigned char>> images;
  for (int i = 0; i < icon.nImages; ++i) images.push_back(IconBitmap(icon, icon.pImages[i]));
  std::vector<unsigned char> out;
  PutLe16(out, 0);
  PutLe16(out, 1);  // an icon
  PutLe16(out, static_cast<std::uint32_t>(images.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (int i = 0; i < icon.nImages; ++i) {
    const int n = icon.pImages[i].nSize;
    out.push_back(static_cast<unsigned char>(n));
    out.push_back(static_cast<unsigned char>(n));
    out.push_back(16);  // colours
    out.push_back(0);
    PutLe16(out, 1);
    PutLe16(out, 4);
    PutLe32(out, static_cast<std::uint32_t>(images[static_cast<std::size_t>(i)].size()));
    PutLe32(out, offset);
    offset += static_cast<std::uint32_t>(images[static_cast<std::size_t>(i)].size());
  }
  for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
  return out;
}

// A resource-script string: quotes doubled, backslashes escaped.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += "\"\"";
    else if (c == '\\') out += "\\\\";
    else out += c;
  }
  return out + "\"";
}

std::string Numbers(const std::uint16_t v[4]) {
  return std::to_string(v[0]) + "," + std::to_string(v[1]) + "," + std::to_string(v[2]) + "," +
         std::to_string(v[3]);
}

std::string Hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(v));
  return text;
}

std::string Script(const std::string& icoPath, const std::string& fileName,
                   const char* pszManifest) {
  const VersionInfo& v = GetVersionInfo();
  std::string rc;
  rc += "// Made by tessaly-rc-gen from res/'s data; do not edit.\n";
  rc += "#pragma code_page(65001)\n";
  // The resources' language is the version information's (Chinese, PRC).
  rc += "LANGUAGE " + Hex(v.wLanguage & 0x3FFu) + ", " + Hex(v.wLanguage >> 10) + "\n\n";
  rc += std::to_string(IDR_MAINFRAME) + " ICON " + Quoted(icoPath) + "\n\n";
  if (pszManifest != nullptr)
    rc += "1 24 " + Quoted(pszManifest) + "\n\n";  // the process's manifest
  rc += "1 VERSIONINFO\n";
  rc += " FILEVERSION " + Numbers(v.wFileVersion) + "\n";
  rc += " PRODUCTVERSION " + Numbers(v.wProductVersion) + "\n";
  rc += " FILEFLAGSMASK " + Hex(v.dwFileFlagsMask) + "\n";
  rc += " FILEFLAGS " + Hex(v.dwFileFlags) + "\n";
  rc += " FILEOS " + Hex(v.dwFileOS) + "\n";
  rc += " FILETYPE " + Hex(v.dwFileType) + "\n";
  rc += " FILESUBTYPE " + Hex(v.dwFileSubtype) + "\n";
  rc += "BEGIN\n  BLOCK \"StringFileInfo\"\n  BEGIN\n";
  rc += "    BLOCK " + Quoted(v.pszStringTableKey) + "\n    BEGIN\n";
  for (int i = 0; i < v.nStrings; ++i) {
    std::string value = v.pStrings[i].pszValue;
    // On Windows a program's file is named with its extension.
    if (std::strcmp(v.pStrings[i].pszKey, "OriginalFilename") == 0) value = fileName;
    rc += "      VALUE " + Quoted(v.pStrings[i].pszKey) + ", " + Quoted(value) + "\n";
  }
  rc += "    END\n  END\n";
  rc += "  BLOCK \"VarFileInfo\"\n  BEGIN\n";
  rc += "    VALUE \"Translation\", " + Hex(v.wLanguage) + ", " + std::to_string(v.wCodePage) + "\n";
  rc += "  END\nEND\n";
  return rc;
}

bool WriteFile(const char* path, const void* data, std::size_t size) {
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) {
    std::perror(path);
    return false;
  }
  const bool ok = std::fwrite(data, 1, size, out) == size;
  if (std::fclose(out) != 0 || !ok) {
    std::perror(path);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: %s OUT.rc OUT.ico FILENAME.exe [MANIFEST]\n", argv[0]);
    return 2;
  }
  const IconResource* icon = FindIconResource(IDR_MAINFRAME);
  if (icon == nullptr || std::strlen(icon->pszPaletteKeys) > 16) {
    std::fprintf(stderr, "%s: the main icon is missing or has more than 16 colours\n", argv[0]);
    return 1;
  }
  const std::vector<unsigned char> ico = IconFile(*icon);
  const std::string rc = Script(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
  if (!WriteFile(argv[2], ico.data(), ico.size())) return 1;
  if (!WriteFile(argv[1], rc.data(), rc.size())) return 1;
  return 0;
}
