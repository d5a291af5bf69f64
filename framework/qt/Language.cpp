// The system's language where the toolkit speaks: its own texts (the edit
// menu of a text field, the standard buttons) from its translations, and the
// caption of the boxes that no window owns, as the desktop's own would be.
#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "framework/qt/AfxQt.h"

namespace {

QTranslator* g_pTranslator = nullptr;
QLocale g_language(QLocale::English);

}  // namespace

void AfxUseLanguage(const QLocale& locale) {
  g_language = locale;
  if (qApp == nullptr) return;
  if (g_pTranslator != nullptr) {
    QCoreApplication::removeTranslator(g_pTranslator);
    delete g_pTranslator;
    g_pTranslator = nullptr;
  }
  // Where the translations are not installed, the toolkit speaks English.
  auto* translator = new QTranslator(qApp);
  if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
    g_pTranslator = translator;
  } else {
    delete translator;
  }
}

QString AfxDesktopCaption() {
  // As the desktop the program was made for captions a box without one.
  if (g_language.language() == QLocale::Chinese)
    return QString::fromUtf8(g_language.script() == QLocale::TraditionalHanScript ? "錯誤" : "错误");
  return QStringLiteral("Error");
}
