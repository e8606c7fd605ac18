// The window's services: the interface language at start-up and switched both ways with the
// configuration dialog open and readings shown, the exception dialog fed by the event loop,
// the tray's minimize and restore, and the folder menu items.
#include "monitor/MainForm_Sky.h"

#include "dialogs/FormConfigBrumac.h"
#include "graphs/GraphScale.h"
#include "model/Errors.h"
#include "model/Folders.h"
#include "model/RegistryKeys.h"
#include "model/SettingsStore.h"
#include "model/UserPrompts.h"
#include "monitor/FormExcept.h"
#include "monitor/InterfaceLanguage.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WindowTestKit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

// Looks up a child by its object name. If it is missing, this records a non-fatal failure naming
// it and returns the pointer as found.
template <typename T = QLabel> T *Find(const QObject &parent, const char *name) {
    T *child = parent.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Finds the page's tab by the page widget's index, so the label is read wherever the page sits.
QString TabText(const TMainForm_Sky &window, const char *page) {
    auto *pages = Find<QTabWidget>(window, "PageControl");
    return pages->tabText(pages->indexOf(Find<QWidget>(window, page)));
}

// Reads the language stored in the settings, or 0 when none can be read.
std::int32_t StoredLanguage() {
    std::int32_t language = 0;
    return DatabaseRegistry.read(RegSetting::CurrentLang, language) ? language : 0;
}

// The filters of every file chooser the user meets: the configuration dialog's five buttons
// (each chooser opened and refused), then the window's CSV export.
QStringList ChooserFilters(TMainForm_Sky &window, TFormConfigBrumac &dialog) {
    QStringList filters;
    for (const char *button : {"ButtonSetFile", "ButtonSoundOnGoodCond", "ButtonSoundOnbadCond",
                               "ButtonSoundSelecFileRelay", "ButtonExecOnrelay"}) {
        // The timer is queued before the click because the click only returns once the chooser
        // closes. The timer fires inside the chooser's loop, reads its filters and refuses it.
        QTimer::singleShot(0, [&filters] {
            // Runs in the chooser's own loop: the click below opens it first.
            if (auto *chooser = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                filters << chooser->nameFilters();
                chooser->reject();
            }
        });
        Find<QPushButton>(dialog, button)->click();
    }
    // The CSV export's chooser is found by its object name after the trigger returns and refused
    // there. It is last, as in the expected lists.
    Find<QAction>(window, "ExporterCSV1")->trigger();
    if (auto *csv = window.findChild<QFileDialog *>(QStringLiteral("SaveDialog"))) {
        filters << csv->nameFilters();
        csv->reject();
    }
    return filters;
}

class WindowServices : public ::testing::Test {
protected:
    void SetUp() override {
        StartWindowModules("services");
        // Set for each test and removed in TearDown, so it never leaks into other tests.
        setenv("BRUMACAST_POLL_SCALE", "50", 1);
    }
    void TearDown() override {
        unsetenv("BRUMACAST_POLL_SCALE");
        // One test points translations at an empty folder; this puts the build folder back for the
        // next test.
        SetTranslationFolder(QStringLiteral(BRUMACAST_BINARY_DIR));
    }
    // The two arguments every window in these tests starts with.
    static QStringList Sim() { return {QStringLiteral("Brumacast"), QStringLiteral("/Sim=1")}; }
};

TEST_F(WindowServices, FreshSettingsStartInEnglishAndTheSwitchGoesBothWays) {
    // A settings file with no language stored.
    setenv("XDG_CONFIG_HOME", MakeTestFolder("config").c_str(), 1);
    TMainForm_Sky window(Sim());
    QCoreApplication::processEvents();
    EXPECT_EQ(window.language(), kLanguageEnglish);
    EXPECT_TRUE(Find<QAction>(window, "AnglaisMenu")->isChecked());
    EXPECT_FALSE(Find<QAction>(window, "FrancaisMenu")->isChecked());
    EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("KESTRIX cloud monitor")));
    EXPECT_EQ(TabText(window, "TabSheetInfos"), QStringLiteral("Information"));

    // A reading on show and the configuration dialog open.
    auto *temperature = Find(window, "StaticTextTempSF");
    ASSERT_TRUE(WaitFor([&] { return temperature->text() != QStringLiteral("???"); }));
    Find<QAction>(window, "Configuration1")->trigger();
    TFormConfigBrumac *dialog = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        dialog = window.findChild<TFormConfigBrumac *>();
        return dialog != nullptr && dialog->isVisible();
    }));
    auto *pages = Find<QTabWidget>(*dialog, "PageControl");
    auto *dark = Find<QLineEdit>(*dialog, "NumberEditDCphoto");
    // A value typed before the switches. It is checked after each one, to show that switching
    // language keeps what the dialog holds.
    dark->setText(QStringLiteral("0.00321"));
    EXPECT_EQ(pages->tabText(0), QStringLiteral("Connection"));
    const QStringList english{
        QStringLiteral("All files (*)"),       QStringLiteral("Sound files (*.wav)"),
        QStringLiteral("Sound files (*.wav)"), QStringLiteral("Sound files (*.wav)"),
        QStringLiteral("Programs (*)"),        QStringLiteral("CSV file (*.CSV)")};
    // The lists are compared as joined strings, so a failure prints both of them whole.
    EXPECT_EQ(ChooserFilters(window, *dialog).join(u'|').toStdString(),
              english.join(u'|').toStdString());

    Find<QAction>(window, "FrancaisMenu")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.language(), kLanguageFrench);
    // The switch itself writes the new language to the settings.
    EXPECT_EQ(StoredLanguage(), kLanguageFrench);
    EXPECT_TRUE(Find<QAction>(window, "FrancaisMenu")->isChecked());
    EXPECT_FALSE(Find<QAction>(window, "AnglaisMenu")->isChecked());
    EXPECT_EQ(TabText(window, "TabSheetInfos"), QStringLiteral("Informations"));
    EXPECT_EQ(Find<QAction>(window, "Quitter1")->text(), QStringLiteral("Quitter"));
    // The graphs' time axis too.
    EXPECT_EQ(ShortMonthName(2), "Fev");
    EXPECT_EQ(ShortDayName(5), "je");
    EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("Moniteur de nuages KESTRIX")));
    EXPECT_EQ(pages->tabText(0), QStringLiteral("Connectivité"));
    EXPECT_EQ(dark->text(), QStringLiteral("0.00321")); // what the dialog held stays
    const QStringList french{
        QStringLiteral("Tout fichiers (*)"),     QStringLiteral("Fichiers sons (*.wav)"),
        QStringLiteral("Fichiers sons (*.wav)"), QStringLiteral("Fichiers sons (*.wav)"),
        QStringLiteral("Executables (*)"),       QStringLiteral("Fichier CSV (*.CSV)")};
    EXPECT_EQ(ChooserFilters(window, *dialog).join(u'|').toStdString(),
              french.join(u'|').toStdString());
    // The readings are shown again, their words in French.
    EXPECT_NE(temperature->text(), QStringLiteral("???"));
    EXPECT_TRUE(temperature->text().endsWith(QStringLiteral("°C")));
    const QString rainFrench = Find(window, "Panel_RainSF")->text();
    EXPECT_TRUE(rainFrench == QStringLiteral("OUI") || rainFrench == QStringLiteral("NON"))
        << rainFrench.toStdString();

    Find<QAction>(window, "AnglaisMenu")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(StoredLanguage(), kLanguageEnglish);
    EXPECT_EQ(TabText(window, "TabSheetInfos"), QStringLiteral("Information"));
    EXPECT_EQ(pages->tabText(0), QStringLiteral("Connection"));
    EXPECT_EQ(ShortMonthName(2), "Feb");
    EXPECT_EQ(ShortDayName(5), "Th");
    EXPECT_EQ(dark->text(), QStringLiteral("0.00321"));
    EXPECT_TRUE(temperature->text().endsWith(QStringLiteral("°C")));
    const QString rainEnglish = Find(window, "Panel_RainSF")->text();
    EXPECT_TRUE(rainEnglish == QStringLiteral("YES") || rainEnglish == QStringLiteral("NO"))
        << rainEnglish.toStdString();
    // Closes the dialog that was left open for the switches.
    dialog->reject();
}

// The language is stored when it changes; a start in the stored one leaves the settings file as
// it was (a rewrite is a disk flush at every start, before the window shows).
TEST_F(WindowServices, AStartInTheStoredLanguageLeavesTheSettingsFileAlone) {
    setenv("XDG_CONFIG_HOME", MakeTestFolder("config").c_str(), 1);
    ASSERT_TRUE(DatabaseRegistry.write(RegSetting::CurrentLang, std::int32_t{kLanguageEnglish}));
    // Every write replaces the settings file, so a start that rewrote it would leave a different
    // inode.
    struct stat before {};
    ASSERT_EQ(::stat(DatabaseRegistry.FileName().c_str(), &before), 0);
    TMainForm_Sky window(Sim());
    EXPECT_EQ(window.language(), kLanguageEnglish);
    struct stat after {};
    ASSERT_EQ(::stat(DatabaseRegistry.FileName().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino); // replaced by every write
}

TEST_F(WindowServices, EnglishWithoutItsTranslationOnlyTicksTheMenu) {
    UseFreshSettings();
    // An empty folder, so no translation file can be found.
    SetTranslationFolder(QString::fromStdString(MakeTestFolder("no-translation")));
    TMainForm_Sky window(Sim());
    Find<QAction>(window, "AnglaisMenu")->trigger();
    QCoreApplication::processEvents();
    // Without the English translation, the menu tick moves but the language stays French and is
    // not stored.
    EXPECT_EQ(window.language(), kLanguageFrench);
    EXPECT_TRUE(Find<QAction>(window, "AnglaisMenu")->isChecked());
    EXPECT_FALSE(Find<QAction>(window, "FrancaisMenu")->isChecked());
    EXPECT_EQ(StoredLanguage(), kLanguageFrench);
    EXPECT_EQ(TabText(window, "TabSheetInfos"), QStringLiteral("Informations"));
}

TEST_F(WindowServices, DebugButtonErrorShowsOneDialogWithTheStackOfOurFunctions) {
    UseFreshSettings();
    // The empty debug.txt is written before the window is built; the next assertion expects the
    // test button to be visible.
    std::ofstream(LogPath + "debug.txt") << "";
    TMainForm_Sky window(Sim());
    auto *button = Find<QPushButton>(window, "ButtontextE");
    ASSERT_TRUE(button->isVisibleTo(&window));
    // Clicked through the event loop, as a user's click arrives.
    QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
    ASSERT_TRUE(WaitFor([&] { return window.exceptionDialog() != nullptr; }));
    TFormExcept *dialog = window.exceptionDialog();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Une erreur non gérée s'est produite...."));
    const QString message = QStringLiteral("Erreur de test levée par le bouton TEST EXCEPTION");
    EXPECT_EQ(Find(*dialog, "LabelError")->text(), message);
    const QString contents = dialog->contents();
    // The contents start with the message and a newline, then the stack. The stack holds the click
    // handler but not the exception's constructor.
    EXPECT_TRUE(contents.startsWith(message + QLatin1Char('\n')));
    EXPECT_TRUE(contents.contains(QStringLiteral("TMainForm_Sky::ButtontextEClick")))
        << contents.toStdString();
    EXPECT_FALSE(contents.contains(QStringLiteral("Exception::Exception")));

    Find<QPushButton>(*dialog, "ButtonCopy")->click();
    // The copy button puts exactly the dialog's contents on the clipboard.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), contents);

    // A second error while it is open joins it: no second dialog.
    QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
    // The second error is added to the open dialog: the message appears twice, in one dialog.
    ASSERT_TRUE(WaitFor([&] { return dialog->contents().count(message) == 2; }));
    EXPECT_EQ(window.findChildren<TFormExcept *>().size(), 1);
    EXPECT_EQ(Find(*dialog, "LabelError")->text(), message);

    // A QPointer becomes null when its object is destroyed, so this wait shows that OK deletes the
    // dialog, not only hides it.
    QPointer<TFormExcept> closing(dialog);
    Find<QPushButton>(*dialog, "ButtonOK")->click();
    ASSERT_TRUE(WaitFor([&] { return closing.isNull(); }));
    // Closed, the next error opens a dialog again.
    QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
    ASSERT_TRUE(WaitFor([&] { return window.exceptionDialog() != nullptr; }));
    // The new dialog holds only the new error.
    EXPECT_EQ(window.exceptionDialog()->contents().count(message), 1);
}

TEST_F(WindowServices, WithoutATrayMinimizingKeepsTheWindowReachable) {
    UseFreshSettings();
    // This is a precondition: the minimize path under test is the one without a tray.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()); // offscreen: no tray
    TMainForm_Sky window(Sim());
    window.show();
    window.showMinimized();
    QCoreApplication::processEvents();
    // With no tray to hide into, the minimized window stays visible, and the restore item brings
    // it back to normal.
    EXPECT_TRUE(window.isVisible());
    Find<QAction>(window, "RestaureMenu")->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
}

TEST_F(WindowServices, FolderMenuItemsOpenTheDataAndImageFolders) {
    UseFreshSettings();
    const std::string bin = MakeTestFolder("bin");
    const std::string opened = MakeTestFolder("opened") + "/folders.txt";
    {
        std::ofstream script(bin + "/xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened << "'\n";
    }
    ::chmod((bin + "/xdg-open").c_str(), 0700);
    const std::string path = std::getenv("PATH");
    setenv("PATH", (bin + ":" + path).c_str(), 1);
    // Set before the window is built, so the image folder item opens this folder.
    JpegPath = MakeTestFolder("jpeg") + "/";
    TMainForm_Sky window(Sim());
    Find<QAction>(window, "VoirRepDonnees1")->trigger();
    Find<QAction>(window, "VoirRepImages1")->trigger();
    // PATH is restored at once. The launches may end later, so the file is polled until it holds
    // two lines.
    setenv("PATH", path.c_str(), 1);
    std::string lines;
    ASSERT_TRUE(WaitFor([&] {
        std::ifstream in(opened);
        std::stringstream text;
        text << in.rdbuf();
        lines = text.str();
        return std::count(lines.begin(), lines.end(), '\n') == 2;
    }));
    // Each folder must appear as a whole line, in either order.
    EXPECT_NE(lines.find(DataPath + "\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find(JpegPath + "\n"), std::string::npos) << lines;
}

} // namespace
