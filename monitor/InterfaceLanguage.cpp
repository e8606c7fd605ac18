#include "monitor/InterfaceLanguage.h"

#include "monitor/QtTranslation.h"

#include "model/Log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QTranslator>

namespace {
QString g_folder;
// Set before the translation changes, so that the forms find it when they re-translate.
int g_languageInUse = kLanguageFrench;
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

QLocale InterfaceLocale() {
    // British English: its weeks start on Monday, as the French ones do, so a calendar keeps
    // its layout (and the day it shows selected) across a switch.
    return g_languageInUse == kLanguageEnglish ? QLocale(QLocale::English, QLocale::UnitedKingdom)
                                               : QLocale(QLocale::French, QLocale::France);
}

InterfaceLanguage::InterfaceLanguage() = default;

InterfaceLanguage::~InterfaceLanguage() {
    if (m_translator) {
        g_languageInUse = kLanguageFrench;
        QCoreApplication::removeTranslator(m_translator.get());
    }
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
    g_languageInUse = languageId;
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
    m_translator = std::move(translator);
    if (m_translator)
        QCoreApplication::installTranslator(m_translator.get());
    // Qt's own texts (its buttons, its edit menus) follow.
    UseQtTranslation(languageId);
    return true;
}
