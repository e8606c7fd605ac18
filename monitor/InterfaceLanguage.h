// The interface's language. The program's texts are French; another language is a translation
// file beside the program ("Brumacast_en.qm" for English), installed into the application so
// that every form and every text built afterwards comes in that language.
#pragma once

#include <QLocale>
#include <QString>

#include <memory>

class QTranslator;

// Language identifiers, as stored in "CurrentLang".
inline constexpr int kLanguageEnglish = 1033;
inline constexpr int kLanguageFrench = 1036;

// The identifier of the user's locale: 1036 for French, 1033 for English, else 0.
int UserLanguageId();

// Where translation files are looked for: the program's folder unless set (tests).
void SetTranslationFolder(const QString &folder);
QString TranslationFolder();
// The translation file of a language in the folder; empty when there is none (French, the
// source language, needs none).
QString TranslationFile(const QString &folder, int languageId);

// The locale of the interface's language, for the words Qt takes from a locale (a calendar's
// month and day names): English while the English translation is in use, else French.
QLocale InterfaceLocale();

class InterfaceLanguage final {
public:
    InterfaceLanguage();
    // Takes its translation out of the application.
    ~InterfaceLanguage();
    InterfaceLanguage(const InterfaceLanguage &) = delete;
    InterfaceLanguage &operator=(const InterfaceLanguage &) = delete;

    // Puts the language's texts in place: French removes the translation, another language
    // loads its file. False when the file is missing or unreadable: nothing changes then.
    // The application then sends every widget a LanguageChange event.
    bool use(int languageId);

private:
    std::unique_ptr<QTranslator> m_translator;
};
