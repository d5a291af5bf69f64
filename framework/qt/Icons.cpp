// Icons of the resources as images, loaded once for the life of the program.
#include <QApplication>
#include <QImage>

#include <map>
#include <memory>
#include <string>

#include "framework/qt/AfxQt.h"

namespace {

// Draws icon resources, stored as rows of palette characters, into pixmaps and caches them by
// resource ID. The HICON handed out is the address of an AfxIcon that the cache owns, so callers
// must not delete it.
QImage IconImageOf(const IconResource& res, const IconImage& img) {
  QImage out(img.nSize, img.nSize, QImage::Format_ARGB32);
  out.fill(Qt::transparent);
  const std::string keys = res.pszPaletteKeys;
  for (int y = 0; y < img.nSize; ++y) {
    const char* row = img.ppRows[y];
    // A row that ends early leaves its remaining pixels transparent, as does a character missing
    // from the palette keys.
    for (int x = 0; x < img.nSize && row[x] != '\0'; ++x) {
      const std::size_t k = keys.find(row[x]);
      if (k == std::string::npos) continue;
      out.setPixel(x, y, 0xFF000000u | res.pPalette[k]);
    }
  }
  return out;
}

}  // namespace

AfxIcon* AfxIconFromHandle(HICON h) { return reinterpret_cast<AfxIcon*>(h); }

HICON CWinApp::LoadIcon(UINT nIDResource) const {
  // Loaded once, kept for the life of the program, as icon resources are.
  static std::map<UINT, std::unique_ptr<AfxIcon>> s_icons;
  if (auto it = s_icons.find(nIDResource); it != s_icons.end()) return reinterpret_cast<HICON>(it->second.get());
  const IconResource* res = FindIconResource(static_cast<int>(nIDResource));
  // A failure is not cached, so a call made before the application object exists can succeed
  // later.
  if (res == nullptr || qApp == nullptr) return nullptr;
  auto icon = std::make_unique<AfxIcon>();
  for (int i = 0; i < res->nImages; ++i) {
    const QPixmap pm = QPixmap::fromImage(IconImageOf(*res, res->pImages[i]));
    icon->icon.addPixmap(pm);
    if (res->pImages[i].nSize == 32) icon->big = pm;
    if (res->pImages[i].nSize == 16) icon->small = pm;
  }
  if (icon->big.isNull()) icon->big = icon->icon.pixmap(32, 32);
  if (icon->small.isNull()) icon->small = icon->icon.pixmap(16, 16);
  // Taken before the move, which empties the local pointer but leaves the icon at the same
  // address.
  HICON h = reinterpret_cast<HICON>(icon.get());
  s_icons.emplace(nIDResource, std::move(icon));
  return h;
}
