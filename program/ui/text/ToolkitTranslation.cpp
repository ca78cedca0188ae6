#include "text/ToolkitTranslation.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include <cstdio>

#include "text/StringsClassUnit.h"

namespace prog {

namespace {

constexpr char kRussianFile[] = "qtbase_ru.qm";

// The translator installed now (a child of the application, so it goes with it; none in English)
// and the folder it came from.
QPointer<QTranslator> g_installed;
QString g_installedFrom;

void RemoveInstalled() {
    if (!g_installed) return;
    QCoreApplication::removeTranslator(g_installed);
    delete g_installed.data();
}

}  // namespace

QString ToolkitTranslationsFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

bool UseToolkitLanguage(uint8_t language, const QString& folder) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || (language != kLangRussian && language != kLangEnglish)) return false;
    if (language == kLangEnglish) {
        RemoveInstalled();
        return true;
    }
    if (g_installed && g_installedFrom == folder) return true;  // every window already follows it
    auto translator = new QTranslator(app);  // owned by the application
    if (!translator->load(QLatin1String(kRussianFile), folder)) {
        delete translator;
        // Qt's texts stay in one language, its own, rather than a half-translated mix.
        RemoveInstalled();
        static bool told = false;
        if (!told) {
            told = true;
            const QByteArray path = QDir(folder).filePath(QLatin1String(kRussianFile)).toLocal8Bit();
            std::fprintf(stderr,
                         "ZANDO_TDMA_1CH: %s is missing (package qt6-translations-l10n): Qt's own dialogs and "
                         "menus stay in English\n",
                         path.constData());
        }
        return false;
    }
    // Installed before the old one goes, so Qt changes language once.
    QCoreApplication::installTranslator(translator);
    RemoveInstalled();
    g_installed = translator;
    g_installedFrom = folder;
    return true;
}

}  // namespace prog
