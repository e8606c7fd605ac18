#include "monitor/QtTranslation.h"

#include "model/Log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace {
// Lives until the application object goes; removed from it when replaced.
std::unique_ptr<QTranslator> g_qtTranslator;
} // namespace

bool UseQtTranslation(int languageId) {
    if (g_qtTranslator != nullptr) {
        QCoreApplication::removeTranslator(g_qtTranslator.get());
        g_qtTranslator.reset();
    }
    if (languageId == 1033)
        return true;
    if (languageId != 1036)
        return false;
    auto translator = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                          folder)) {
        // Debian's qt6-translations-l10n holds it; without it the buttons stay English.
        LogMessage("Qt's French texts not found in " + folder.toStdString());
        return false;
    }
    QCoreApplication::installTranslator(translator.get());
    g_qtTranslator = std::move(translator);
    return true;
}
