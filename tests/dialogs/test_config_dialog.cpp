// The configuration dialog's window: its controls follow the values it is given and give them
// back, the criteria box enables its controls however it is set, "Ok" checks the enabled
// edits and the plan before it closes, Cancel checks nothing, and the file choosers.
#include "dialogs/FileChooser.h"
#include "dialogs/FormConfigBrumac.h"
#include "dialogs/NumberEdit.h"

#include "monitor/InterfaceLanguage.h"
#include "tests/support/ModalBoxes.h"
#include "tests/support/TestHome.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/time.h>
#include <vector>

namespace {

template <typename T = QWidget> T *control(const QWidget &dialog, const char *name) {
    T *widget = dialog.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

ConfigForm sampleForm() {
    ConfigForm f;
    f.SpinEditCOM = 3;
    f.CheckBoxBlueTooth = true;
    f.ComboBoxInterval = 5;
    f.NumberEditGain_IR = "612";
    f.StaticTextIntDate = "14/12/2026 21:07:09";
    f.ComboBoxDataREC = 3;
    f.RadioGroupBoltwood = 2;
    f.EditFileNameCS_sav = "/run/user/1000/recfile.txt";
    f.ComboBoxAffData = 6;
    f.ComboBoxmessageLevel = 1;
    f.CheckBoxActiveAlarm = true;
    f.EditSeuilTCclose = "-10.5";
    f.EditRHClose = "150";
    f.EditPlaySoundRelay = "/usr/share/sounds/relay.wav";
    f.NumberEditSeuilCloudy = "-25";
    return f;
}

// The dialog shown and active, as the window opens it.
struct ShownDialog {
    ShownDialog() {
        dialog.setForm(sampleForm());
        dialog.open();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    TFormConfigBrumac dialog;
};

const char *const kCriteriaControls[] = {
    "StaticText5",      "StaticText8",  "StaticText10",        "StaticText11",
    "EditSeuilTCclose", "EditRHClose",  "NumberEditWindClose", "CheckBoxAlarm_dayNight",
    "StaticText17",     "StaticText19", "StaticText18"};

} // namespace

TEST(ConfigDialog, EditsHoldTheirTypesRangesAndDefaults) {
    TFormConfigBrumac dialog;
    struct Edit {
        const char *name;
        TTypeValue type;
        double min, max;
        const char *text;
    } edits[] = {
        {"NumberEditIntPhotoDiode", TTypeValue::Int, 30, 300, "60"},
        // The bounds a measured dark count is accepted within (0.00833 among them).
        {"NumberEditDCphoto", TTypeValue::Float, 0.00001, 0.00999, "0.0025"},
        // What the user types; the head's own gain is confirmed as it stands (below).
        {"NumberEditGain_IR", TTypeValue::Int, 450, 900, "505"},
        {"NumberEditRHcor", TTypeValue::Float, 0.8, 1.2, "1.0"},
        {"NumberEditAutoSav", TTypeValue::Int, 1, 1440, "30"},
        // A stored -10.5 °C must pass, and the head's sky limits down to -75 (its label's
        // "(20 à -75)"); the head takes humidity and wind limits up to 255.
        {"EditSeuilTCclose", TTypeValue::Float, -75, 50, "-20"},
        {"EditRHClose", TTypeValue::Int, 0, 255, "80"},
        {"NumberEditWindClose", TTypeValue::Int, 0, 255, "10"},
        {"NumberEditSeuilVeryCloudy", TTypeValue::Int, -50, 50, "-10"},
        {"NumberEditSeuilCloudy", TTypeValue::Int, -50, 50, "-20"},
        {"NumberEditVeryWindy", TTypeValue::Int, 0, 100, "15"},
        {"NumberEditWindy", TTypeValue::Int, 0, 100, "5"},
    };
    for (const Edit &e : edits) {
        auto *edit = control<TNumberEdit>(dialog, e.name);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->TypeValue(), e.type) << e.name;
        EXPECT_DOUBLE_EQ(edit->MinValue(), e.min) << e.name;
        EXPECT_DOUBLE_EQ(edit->MaxValue(), e.max) << e.name;
        EXPECT_EQ(edit->text(), QString::fromLatin1(e.text)) << e.name;
    }
    EXPECT_EQ(control<QSpinBox>(dialog, "SpinEditCOM")->minimum(), 1);
    EXPECT_EQ(control<QSpinBox>(dialog, "SpinEditCOM")->maximum(), 255);
    EXPECT_EQ(control<QSpinBox>(dialog, "SpinEditNbMonthData")->maximum(), 12);
    EXPECT_EQ(control<QComboBox>(dialog, "ComboBoxInterval")->currentText(),
              QStringLiteral("1 minute"));
    EXPECT_EQ(control<QComboBox>(dialog, "ComboBoxInterval")->count(), 12);
    EXPECT_EQ(control<QComboBox>(dialog, "ComboBoxAffData")->count(), 8);
    EXPECT_EQ(control<QComboBox>(dialog, "ComboBoxDataREC")->count(), 6);
    EXPECT_EQ(control<QLabel>(dialog, "Label16")->text(), QStringLiteral("(20 à -75)"));
    EXPECT_EQ(control<QLabel>(dialog, "Label9")->text(), QStringLiteral("(0 à 255)"));
    EXPECT_EQ(control<QLabel>(dialog, "StaticText1")->text(),
              QStringLiteral(" Numéro de port série COM RS232"));
}

TEST(ConfigDialog, ControlsGiveBackWhatTheyWereGivenAndFollowTheCriteriaBox) {
    TFormConfigBrumac dialog;
    EXPECT_EQ(control<QTabWidget>(dialog, "PageControl")->count(), 7);
    EXPECT_EQ(control<QTabWidget>(dialog, "PageControl")->currentWidget(),
              control(dialog, "TabSheetTimeInter"));
    EXPECT_FALSE(control<QComboBox>(dialog, "ComboBoxInterval")->isEditable());
    for (const char *name : kCriteriaControls)
        EXPECT_FALSE(control(dialog, name)->isEnabled()) << name;

    // Set by code, not clicked: the criteria controls follow all the same.
    dialog.setForm(sampleForm());
    for (const char *name : kCriteriaControls)
        EXPECT_TRUE(control(dialog, name)->isEnabled()) << name;
    EXPECT_EQ(dialog.form(), sampleForm());
    ConfigForm off = sampleForm();
    off.CheckBoxActiveAlarm = false;
    dialog.setForm(off);
    for (const char *name : kCriteriaControls)
        EXPECT_FALSE(control(dialog, name)->isEnabled()) << name;

    // The recording duration follows the interval list; the stored-point list only refreshes it.
    auto *duration = control<QLabel>(dialog, "StaticTextDATAreg");
    control<QComboBox>(dialog, "ComboBoxInterval")->setCurrentIndex(2);
    EXPECT_EQ(duration->text(), QStringLiteral("5.4 Jours"));
    control<QComboBox>(dialog, "ComboBoxInterval")->setCurrentIndex(0);
    EXPECT_EQ(duration->text(), QStringLiteral("21.42 Heures"));
    control<QComboBox>(dialog, "ComboBoxDataREC")->setCurrentIndex(5);
    EXPECT_EQ(duration->text(), QStringLiteral("21.42 Heures"));

    control<QPushButton>(dialog, "ButtonRelaySoundDelete")->click();
    EXPECT_EQ(dialog.form().EditPlaySoundRelay, "");
}

TEST(ConfigDialog, OkChecksTheEnabledEditsThenThePlanAndCancelChecksNothing) {
    ShownDialog shown;
    TFormConfigBrumac &dialog = shown.dialog;
    int checks = 0;
    std::optional<ConfigRefusal> refusal = ConfigRefusal{"Refusé", "NumberEditGain_IR"};
    dialog.setAcceptCheck([&](const ConfigForm &) {
        ++checks;
        return refusal;
    });
    // Text set by program, never focused, and Enter on the default button from another edit:
    // no focus leaves the bad edit, OK finds it all the same.
    control<QLineEdit>(dialog, "NumberEditAutoSav")->setText(QStringLiteral("0"));
    auto *gain = control<QLineEdit>(dialog, "NumberEditGain_IR");
    gain->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gain->hasFocus(); }, 5000));
    QTimer::singleShot(0, gain, [gain] { QTest::keyClick(gain, Qt::Key_Return); });
    EXPECT_EQ(closeNextBox(5000), QStringLiteral("Nombre trop petit par rapport à  :1"));
    EXPECT_EQ(checks, 0);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(control<QTabWidget>(dialog, "PageControl")->currentWidget(),
              control(dialog, "TabSheetFichiers"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return control(dialog, "NumberEditAutoSav")->hasFocus(); }, 5000));

    // A disabled criteria edit is not checked; the plan's refusal keeps the dialog open.
    control<QLineEdit>(dialog, "NumberEditAutoSav")->setText(QStringLiteral("20"));
    control<QCheckBox>(dialog, "CheckBoxActiveAlarm")->setChecked(false);
    control<QLineEdit>(dialog, "EditRHClose")->setText(QStringLiteral("999"));
    auto *ok = control<QPushButton>(dialog, "ButtonOk");
    QTimer::singleShot(0, ok, &QPushButton::click);
    EXPECT_EQ(closeNextBox(5000), QStringLiteral("Refusé"));
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(control<QTabWidget>(dialog, "PageControl")->currentWidget(),
              control(dialog, "TabSheetTimeInter"));

    // Cancel with a bad text in the focused edit: no message, the dialog closes.
    control<QLineEdit>(dialog, "NumberEditGain_IR")->setText(QStringLiteral("abc"));
    QTest::mouseClick(control<QPushButton>(dialog, "ButtonAnnuler"), Qt::LeftButton);
    EXPECT_TRUE(closeNextBox(300).isEmpty());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    refusal.reset();
    dialog.open();
    control<QLineEdit>(dialog, "NumberEditGain_IR")->setText(QStringLiteral("600"));
    ok->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(checks, 2);
}

TEST(ConfigDialog, TheHeadsGainIsConfirmedAsItStandsATypedOneKeepsItsBounds) {
    ShownDialog shown;
    TFormConfigBrumac &dialog = shown.dialog;
    ConfigForm head = sampleForm();
    head.NumberEditGain_IR = "1020"; // potentiometers at 32 and 10
    dialog.setForm(head);
    auto *gain = control<TNumberEdit>(dialog, "NumberEditGain_IR");
    auto *other = control<QLineEdit>(dialog, "NumberEditRHcor");
    // Typed, then the focus moved on: the edit's own check.
    auto typeGain = [&](const QString &text) {
        BringForwardAndFocus(gain);
        EXPECT_TRUE(QTest::qWaitFor([&] { return gain->hasFocus(); }, 5000));
        gain->selectAll();
        QTest::keyClicks(gain, text);
        other->setFocus(Qt::TabFocusReason);
        return closeNextBox(300);
    };
    const struct {
        const char *typed, *refusal;
    } cases[] = {
        {"1019", "Nombre trop grand par rapport à :900"},
        {"901", "Nombre trop grand par rapport à :900"},
        {"449", "Nombre trop petit par rapport à  :450"},
        {"40", "Nombre trop petit par rapport à  :450"},
        {"450", ""},
        {"900", ""},
        {"1020", ""}, // the head's, typed again
    };
    for (const auto &c : cases) {
        EXPECT_EQ(typeGain(QString::fromLatin1(c.typed)), QString::fromUtf8(c.refusal)) << c.typed;
        EXPECT_EQ(gain->check().accepted, c.refusal[0] == '\0') << c.typed;
    }

    // A change of language keeps the head's gain confirmed, and confirms no typed one.
    gain->setText(QStringLiteral("1019"));
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(&dialog, &change);
    EXPECT_EQ(gain->text(), QStringLiteral("1019"));
    EXPECT_FALSE(gain->check().accepted);
    gain->setText(QStringLiteral("1020"));
    EXPECT_TRUE(gain->check().accepted);

    // "Ok" with the head's gain untouched goes through.
    dialog.setAcceptCheck([](const ConfigForm &) { return std::nullopt; });
    control<QPushButton>(dialog, "ButtonOk")->click();
    EXPECT_TRUE(closeNextBox(200).isEmpty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(ConfigDialog, FileChoosersTakeAnyFileAndAnyProgram) {
    ShownDialog shown;
    TFormConfigBrumac &dialog = shown.dialog;
    const std::string folder = MakeTestFolder("chooser");
    const QString program = QString::fromStdString(folder + "/close-roof");
    std::ofstream(program.toStdString()) << "#!/bin/sh\n";
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    std::ofstream(folder + "/notes.txt") << "not a program\n";
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(folder + "/scripts")));
    // The chooser opens in the folder of the program named before.
    ConfigForm named = sampleForm();
    named.EditSoftStartOnrelayClose = folder + "/gone";
    dialog.setForm(named);

    QStringList filters;
    QStringList listed; // what the chooser shows of its folder
    auto answer = [&](const QString &file, bool list = false) {
        QTimer::singleShot(0, [&, file, list] {
            // Runs in the chooser's own loop: the click below opens it first.
            auto *chooser = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (chooser == nullptr)
                return;
            filters = chooser->nameFilters();
            // Before the window takes the focus: selectFile() leaves a focused name alone.
            if (!file.isEmpty())
                chooser->selectFile(file);
            auto *view = chooser->findChild<QListView *>(QStringLiteral("listView"));
            if (list && view != nullptr) {
                auto shown = [&] {
                    QStringList names;
                    const QModelIndex root = view->rootIndex();
                    for (int row = 0; row < view->model()->rowCount(root); ++row)
                        names << view->model()->index(row, 0, root).data().toString();
                    return names;
                };
                // The folder is read in the background: until its entries have shown.
                (void)QTest::qWaitFor([&] { return shown().size() >= 2; }, 5000);
                listed = shown();
            }
            if (file.isEmpty()) {
                chooser->reject();
            } else {
                static_cast<QDialog *>(chooser)->accept();
            }
        });
    };
    answer(program, true);
    control<QPushButton>(dialog, "ButtonExecOnrelay")->click();
    EXPECT_EQ(filters, QStringList{QStringLiteral("Executables (*)")});
    // The folders and the programs, not the plain file.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("close-roof"), QStringLiteral("scripts")}))
        << listed.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(dialog.form().EditSoftStartOnrelayClose, program.toStdString());

    // A refused chooser changes nothing.
    answer(QString());
    control<QPushButton>(dialog, "ButtonExecOnrelay")->click();
    EXPECT_EQ(dialog.form().EditSoftStartOnrelayClose, program.toStdString());

    // A file the user cannot run, typed by hand, is refused: the chooser says why and stays
    // open (the user then gives up here).
    const QString notes = QString::fromStdString(folder + "/notes.txt");
    QString refusal;
    bool stayedOpen = false;
    QTimer::singleShot(0, [&] {
        auto *chooser = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (chooser == nullptr)
            return;
        chooser->selectFile(notes);
        QObject context;
        whenNextBoxShows(&context, [&](QMessageBox &box) {
            refusal = box.text();
            box.done(0);
        });
        static_cast<QDialog *>(chooser)->accept();
        stayedOpen = chooser->isVisible();
        chooser->reject();
    });
    control<QPushButton>(dialog, "ButtonExecOnrelay")->click();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(refusal.toStdString(),
              notes.toStdString() +
                  "\nCe fichier n'est pas un programme que vous pouvez exécuter.");
    EXPECT_EQ(dialog.form().EditSoftStartOnrelayClose, program.toStdString());

    answer(QString());
    control<QPushButton>(dialog, "ButtonSetFile")->click();
    EXPECT_EQ(filters, QStringList{QStringLiteral("Tout fichiers (*)")});
    EXPECT_EQ(dialog.form().EditFileNameCS_sav, "/run/user/1000/recfile.txt");
}

// A chooser's entries, their size, type and date, read in the interface's language, French or
// English, whatever the regional settings and Qt's own catalogue say.
TEST(ConfigDialog, ChoosersDescribeTheirEntriesInTheInterfaceLanguage) {
    const std::string folder = MakeTestFolder("chooser-texts");
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(folder + "/sons")));
    const QString sound = QString::fromStdString(folder + "/alarme.wav");
    std::ofstream(sound.toStdString()) << "x";
    const QDateTime stamp(QDate(2026, 3, 5), QTime(14, 7));
    for (const char *name : {"/sons", "/alarme.wav"}) {
        const timeval times[2] = {{stamp.toSecsSinceEpoch(), 0}, {stamp.toSecsSinceEpoch(), 0}};
        ASSERT_EQ(::utimes((folder + name).c_str(), times), 0) << name;
    }
    using Texts = std::vector<std::string>;
    struct Case {
        int language;
        Texts folderRow, fileRow;
        Texts sizes; // 1023, 1536 and 5 Mi bytes
    } cases[] = {
        {kLanguageFrench,
         {"sons", "", "Dossier", "05/03/2026 14:07"},
         {"alarme.wav", "1 octets", "Fichier WAV", "05/03/2026 14:07"},
         {"1023 octets", "1.50 Kio", "5.00 Mio"}},
        {kLanguageEnglish,
         {"sons", "", "Folder", "05/03/2026 14:07"},
         {"alarme.wav", "1 bytes", "WAV file", "05/03/2026 14:07"},
         {"1023 bytes", "1.50 KiB", "5.00 MiB"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        InterfaceLanguage language;
        ASSERT_TRUE(language.use(c.language));
        EXPECT_EQ((Texts{FileSizeText(1023).toStdString(), FileSizeText(1536).toStdString(),
                         FileSizeText(5 << 20).toStdString()}),
                  c.sizes);

        ShownDialog shown;
        ConfigForm form = sampleForm();
        form.EditSoundFile_GoodCond = sound.toStdString();
        shown.dialog.setForm(form);
        std::vector<Texts> rows;
        QTimer::singleShot(0, [&rows] {
            auto *chooser = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (chooser == nullptr)
                return;
            chooser->setViewMode(QFileDialog::Detail);
            auto *view = chooser->findChild<QTreeView *>(QStringLiteral("treeView"));
            auto read = [&] {
                rows.clear();
                const QModelIndex root = view->rootIndex();
                for (int row = 0; row < view->model()->rowCount(root); ++row) {
                    Texts texts;
                    for (int column = 0; column < 4; ++column)
                        texts.push_back(view->model()
                                            ->index(row, column, root)
                                            .data()
                                            .toString()
                                            .toStdString());
                    rows.push_back(texts);
                }
                return rows.size() == 2;
            };
            // The folder is read in the background.
            (void)QTest::qWaitFor(read, 5000);
            chooser->reject();
        });
        control<QPushButton>(shown.dialog, "ButtonSoundOnGoodCond")->click();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0], c.folderRow);
        EXPECT_EQ(rows[1], c.fileRow);
    }
}
