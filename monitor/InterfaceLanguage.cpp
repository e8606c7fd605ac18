#include "monitor/InterfaceLanguage.h"

#include "monitor/QtTranslation.h"

#include "model/Log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QTranslator>

namespace {
QString g_folder;
} // namespace

int UserLanguageId() {
    switch (QLocale::system().language()) {
    case QLocale::French:
        return kLanguageFrench;
    case QLocale::English:
        return kLanguageEnglish;
    default:
        return 0;
    }
}

void SetTranslationFolder(const QString &folder) {
    g_folder = folder;
}

QString TranslationFolder() {
    return g_folder.isEmpty() ? QCoreApplication::applicationDirPath() : g_folder;
}

QString TranslationFile(const QString &folder, int languageId) {
    if (languageId != kLanguageEnglish)
        return {};
    const QString file = folder + QStringLiteral("/Brumacast_en.qm");
    return QFileInfo::exists(file) ? file : QString();
}

InterfaceLanguage::InterfaceLanguage() = default;

InterfaceLanguage::~InterfaceLanguage() {
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
}

bool InterfaceLanguage::use(int languageId) {
    std::unique_ptr<QTranslator> translator;
    if (languageId != kLanguageFrench) {
        const QString file = TranslationFile(TranslationFolder(), languageId);
        translator = std::make_unique<QTranslator>();
        if (file.isEmpty() || !translator->load(file)) {
            LogMessage(QStringLiteral("No translation for language %1 in %2")
                           .arg(languageId)
                           .arg(TranslationFolder())
                           .toStdString());
            return false;
        }
    }
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
    m_translator = std::move(translator);
    if (m_translator)
        QCoreApplication::installTranslator(m_translator.get());
    // Qt's own texts (its buttons, its edit menus) follow.
    UseQtTranslation(languageId);
    return true;
}
