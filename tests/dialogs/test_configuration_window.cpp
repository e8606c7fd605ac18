// The configuration as an observer runs it: the monitor's window against the fake head, the
// dialog opened from the menu, typed into, tabbed through and confirmed; what the store holds
// and what the head received afterwards.
#include "dialogs/FormConfigBrumac.h"
#include "monitor/MainForm_Sky.h"

#include "model/AutomationState.h"
#include "model/Conversions.h"
#include "model/Folders.h"
#include "model/Log.h"
#include "model/RegistryKeys.h"
#include "model/SettingsStore.h"
#include "sensorlink/PortTable.h"
#include "sensorlink/SensorOrders.h"
#include "tests/support/FakeHeadModel.h"
#include "tests/support/FakeSensorHead.h"
#include "tests/support/ModalBoxes.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WindowTestKit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>

namespace {

// Looks the object up by name among all of the parent's descendants and records a non-fatal
// failure naming it when none matches. It still returns nullptr in that case, so the test keeps
// running and the caller has to cope with a null result.
template <typename T = QWidget> T *child(const QObject &parent, const char *name) {
    T *widget = parent.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Counts the transcript's requests carrying the given code. Tests take the count before an action
// and compare it after, so only orders sent in between are judged: for example, gain orders (0x1E)
// counted before the dialog opens.
std::size_t requestsWithCode(const FakeSensorHead &head, std::uint8_t code) {
    std::size_t n = 0;
    for (const auto &request : head.transcript())
        n += request.code() == code ? 1 : 0;
    return n;
}

// Each test gets a fake head on port 1, fresh settings and a real monitor window. The port mapping
// has to be written before the window is built, because the window reports a port it cannot open
// through startupError, as the subclass below relies on.
class ConfigurationWindow : public ::testing::Test {
protected:
    void SetUp() override {
        StartWindowModules("configuration");
        // Set before the window is constructed so the window sees it. TearDown removes it so that
        // later fixtures start without it.
        setenv("BRUMACAST_POLL_SCALE", "50", 1);
        UseFreshSettings();
        WritePortMapping(1, m_head.slavePath());
        // The first entry of the argument list stands for the program name.
        m_window = std::make_unique<TMainForm_Sky>(QStringList{QStringLiteral("Brumacast")});
        ASSERT_TRUE(m_window->startupError().empty()) << m_window->startupError();
        // The start-up is taken as finished once the main timer runs. Tests open the dialog only
        // after that.
        ASSERT_TRUE(WaitFor([&] { return m_window->TimerMain.isActive(); }));
    }
    void TearDown() override {
        // The window is destroyed while the variable is still set and before the fakes it talks to
        // go away.
        m_window.reset();
        unsetenv("BRUMACAST_POLL_SCALE");
    }

    // Opens the dialog from the menu and waits until it shows what the head reported.
    TFormConfigBrumac *openDialog() {
        // The menu item is disabled while a configuration runs and enabled again at its end.
        // confirm and the other tests use its return as the sign that the sequence is over.
        auto *menu = child<QAction>(*m_window, "Configuration1");
        EXPECT_TRUE(menu->isEnabled());
        menu->trigger();
        EXPECT_FALSE(menu->isEnabled()); // no second dialog meanwhile
        TFormConfigBrumac *dialog = nullptr;
        // Polled, because the dialog appears only after the head's settings have been read.
        EXPECT_TRUE(WaitFor([&] {
            dialog = m_window->findChild<TFormConfigBrumac *>();
            return dialog != nullptr && dialog->isVisible();
        }));
        // When no dialog was found, nullptr is returned without waiting, and the caller's
        // ASSERT_NE stops the test.
        if (dialog != nullptr) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        }
        return dialog;
    }

    // Types into an edit as a user does: its page, the edit, the text, then Tab.
    static void type(TFormConfigBrumac &dialog, const char *name, const QString &text) {
        // Switches first to the tab holding the edit, since an edit on a page that is not shown
        // would not take the focus.
        auto *edit = child<QLineEdit>(dialog, name);
        auto *pages = child<QTabWidget>(dialog, "PageControl");
        for (int i = 0; i < pages->count(); ++i)
            if (pages->widget(i)->isAncestorOf(edit))
                pages->setCurrentIndex(i);
        edit->setFocus();
        // Waits up to 5000 ms for the focus. Otherwise the key clicks would go to another control.
        EXPECT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 5000)) << name;
        // Selecting everything makes the typed text replace the content instead of being added to
        // it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        // Tab leaves the edit, which is when it checks and rewrites its text. That is how "2*10"
        // becomes "20", and how "abc" raises "Entrée incorrecte !".
        QTest::keyClick(edit, Qt::Key_Tab);
    }

    // Confirms and waits for the end of the sending (the menu item comes back).
    void confirm(TFormConfigBrumac &dialog) {
        // After the Ok click, the reappearing menu item marks the end of the sending, with a wait
        // bound of 30.
        QTest::mouseClick(child<QPushButton>(dialog, "ButtonOk"), Qt::LeftButton);
        EXPECT_TRUE(
            WaitFor([&] { return child<QAction>(*m_window, "Configuration1")->isEnabled(); }, 30));
    }

    QString comStatus() const { return child<QLabel>(*m_window, "PanelRS232Stat")->text(); }

    // m_model is built from m_head, so m_head must be declared first. m_window, declared last, is
    // destroyed before both.
    FakeSensorHead m_head;
    FakeHeadModel m_model{m_head};
    std::unique_ptr<TMainForm_Sky> m_window;
};

} // namespace

TEST_F(ConfigurationWindow, TypedSettingsAreStoredAndSentToTheHead) {
    // Changed before the dialog opens, so the dialog shows what the head reports: an interval of
    // 60 and a humidity limit of 150.
    m_model.change([](FakeHeadModel::State &s) {
        s.interval = 60;
        s.rhLimit = 150; // beyond the dialog's old 0..100: must not make Ok impossible
    });
    TFormConfigBrumac *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(child<QLabel>(*dialog, "StaticTextIntDate")->text(), QStringLiteral("??"));
    EXPECT_EQ(child<QLineEdit>(*dialog, "EditRHClose")->text(), QStringLiteral("150"));
    // 505 is the gain shown for the default potentiometers 32 and 47, the same pair that shows 505
    // in the table of the next test.
    EXPECT_EQ(child<QLineEdit>(*dialog, "NumberEditGain_IR")->text(), QStringLiteral("505"));

    // Index 3 is expected to be 2 minutes, which is checked as 120 s both on the head and in the
    // store.
    child<QComboBox>(*dialog, "ComboBoxInterval")->setCurrentIndex(3); // 2 minutes
    child<QCheckBox>(*dialog, "CheckBoxForbideHeater")->setChecked(true);
    child<QCheckBox>(*dialog, "CheckBoxActiveAlarm")->setChecked(true);
    type(*dialog, "NumberEditWindClose", QStringLiteral("2*10"));
    type(*dialog, "NumberEditSeuilCloudy", QStringLiteral("-25"));
    type(*dialog, "NumberEditIntPhotoDiode", QStringLiteral("90"));
    EXPECT_EQ(child<QLineEdit>(*dialog, "NumberEditWindClose")->text(), QStringLiteral("20"));
    confirm(*dialog);

    ASSERT_TRUE(m_model.state().lastSetup.has_value());
    const TArrayByte setup = *m_model.state().lastSetup;
    ASSERT_GE(setup.size(), 6u);
    EXPECT_EQ(setup[1], 0);   // heater forbidden
    EXPECT_EQ(setup[2], 1);   // criteria on
    EXPECT_EQ(setup[3], 150); // humidity as the head had it
    EXPECT_EQ(setup[4], 20);  // wind
    EXPECT_EQ(m_model.state().interval, 120);
    // Only the gain order's count is checked here. No gain was typed, so none must have been sent.
    EXPECT_EQ(requestsWithCode(m_head, 0x1E), 0u); // gain unchanged: no gain order

    std::int32_t interval = 0, cloudy = 0;
    Byte wind = 0, rh = 0;
    bool heater = false, criteria = false;
    Cardinal light = 0;
    // Each setting is read back from the store into a variable of its stored type. A false return
    // means the key was not written.
    EXPECT_TRUE(DatabaseRegistry.read(RegSetting::InterVal_REC_EEP_sec, interval));
    EXPECT_TRUE(DatabaseRegistry.read(RegSetting::SeuilCloudy, cloudy));
    EXPECT_TRUE(DatabaseRegistry.read(RegSetting::CloseCriteriaWind, wind));
    EXPECT_TRUE(DatabaseRegistry.read(RegSetting::CloseCriteriaRH, rh));
    EXPECT_TRUE(DatabaseRegistry.read(RegSetting::Disableheater, heater));
    EXPECT_TRUE(DatabaseRegistry.read(RegSetting::CloseCriteriaEnabled, criteria));
    EXPECT_TRUE(DatabaseRegistry.read(RegSetting::DiodeIntegrationTimeSec, light));
    EXPECT_EQ(interval, 120);
    EXPECT_EQ(cloudy, -25);
    EXPECT_EQ(wind, 20);
    EXPECT_EQ(rh, 150);
    EXPECT_TRUE(heater);
    EXPECT_TRUE(criteria);
    EXPECT_EQ(light, 90u);
    // The cloudy threshold has to reach the setup and both sky data structures, not only the
    // store.
    EXPECT_EQ(SetupInfos.SeuilCloudy, -25);
    EXPECT_EQ(SetupInfos.InterValLightPoolSec, 90u);
    EXPECT_EQ(ClarityIIData.CloudyThreshT, -25);
    EXPECT_EQ(ClarityData.CloudyThreshT, -25);

    EXPECT_EQ(comStatus(), QStringLiteral("Ok, paramètres de configuration envoyés au Kestrix !"));
    EXPECT_TRUE(m_window->TimerMain.isActive());
    EXPECT_TRUE(m_window->TimerLight.isActive());
    EXPECT_TRUE(m_window->TimerSAVDataPeriodic.isActive());
    // 90 s typed into the photodiode's integration time is shown as 1.5 min.
    EXPECT_EQ(child<QLabel>(*m_window, "LabelInterValMesLight")->text(), QStringLiteral("1.5 min"));
    const std::string log = ReadFileText(LogPath + LogFileName());
    // Each search starts where the previous line was found, so the lines must appear in this
    // order. If one is missing, at becomes npos and every later line fails as well.
    std::size_t at = 0;
    for (const char *line :
         {"Prepare for setup", "Prepare to get datas", "Ok setup data retrieved !",
          "Will Display setup interface", "Retrieved infos and restart"}) {
        at = log.find(line, at);
        EXPECT_NE(at, std::string::npos) << line;
    }
}

TEST_F(ConfigurationWindow, WhatTheHeadHoldsIsConfirmedAsItStands) {
    // Settings the head may hold that the dialog's first bounds refused: Ok, untouched, must
    // go through and send them back as they were.
    const struct {
        // One case per kind of setting the head may hold: the potentiometer pair, the shown gain
        // it yields, and a sky limit with its shown text.
        const char *what;
        std::uint8_t gain1, gain2; // potentiometers
        double skyLimit;
        const char *gainShown, *skyShown;
    } cases[] = {
        {"gain above 900", 32, 10, -10.0, "1020", "-10.0"},
        {"gain below 450", 255, 60, -10.0, "66", "-10.0"},
        {"sky limit below -50", 32, 47, -60.0, "505", "-60.0"},
        {"sky limit at -75", 32, 47, -75.0, "505", "-75.0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // lastSetup is cleared on each pass so the check below sees only the setup sent by this
        // case.
        m_model.change([&](FakeHeadModel::State &s) {
            s.gain1 = c.gain1;
            s.gain2 = c.gain2;
            s.relayCriteria = true; // the sky limit's edit is checked only while enabled
            s.skyLimit = c.skyLimit;
            s.lastSetup.reset();
        });
        // Taken before opening, so that the comparison below covers only this case's orders.
        const std::size_t gainOrders = requestsWithCode(m_head, 0x1E);
        TFormConfigBrumac *dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(child<QLineEdit>(*dialog, "NumberEditGain_IR")->text(),
                  QString::fromLatin1(c.gainShown));
        EXPECT_EQ(child<QLineEdit>(*dialog, "EditSeuilTCclose")->text(),
                  QString::fromLatin1(c.skyShown));
        QString refused;
        QObject context;
        // Captures the text of any message box the Ok click raises and dismisses it, so a refusal
        // is reported instead of blocking the test.
        whenNextBoxShows(&context, [&](QMessageBox &box) {
            refused = box.text();
            box.button(QMessageBox::Ok)->click();
        });
        QTest::mouseClick(child<QPushButton>(*dialog, "ButtonOk"), Qt::LeftButton);
        EXPECT_TRUE(refused.isEmpty()) << refused.toStdString();
        // After a refusal, the dialog is rejected so the configuration ends and the wait for the
        // menu can succeed.
        if (!refused.isEmpty())
            dialog->reject();
        ASSERT_TRUE(
            WaitFor([&] { return child<QAction>(*m_window, "Configuration1")->isEnabled(); }, 30));

        // The clock and the setup, with the limits as the head had them; the gain unchanged
        // sends no gain order.
        const std::optional<TArrayByte> sent = m_model.state().lastSetup;
        // Anything other than 9 bytes is reported as a failure and the case is skipped, so the
        // indexing below never reads past a short setup.
        if (!sent || sent->size() != 9u) {
            ADD_FAILURE() << "no setup sent";
            continue;
        }
        const TArrayByte &setup = *sent;
        Byte high = 0, middle = 0, low = 0;
        // The expected bytes 6 to 8 are computed from the case's sky limit with the same 24-bit
        // float conversion, so -75.0 must come back unchanged.
        Float_ToFloat24(c.skyLimit, high, middle, low);
        EXPECT_EQ(setup[2], 1);
        EXPECT_EQ(setup[6], high);
        EXPECT_EQ(setup[7], middle);
        EXPECT_EQ(setup[8], low);
        EXPECT_EQ(requestsWithCode(m_head, 0x1E), gainOrders);
        EXPECT_EQ(m_model.state().gain1, c.gain1);
        EXPECT_EQ(m_model.state().gain2, c.gain2);
        EXPECT_EQ(comStatus(),
                  QStringLiteral("Ok, paramètres de configuration envoyés au Kestrix !"));
    }
}

TEST_F(ConfigurationWindow, RecordsStillUnreadAreDownloadedBeforeTheClockIsSet) {
    // The head recorded while the start-up download was not reading (it failed, say).
    std::vector<FakeMemoryPoint> records(20);
    // Record i lies (80 − i) minutes in the past: the first 80 minutes ago, the last (i = 19) 61
    // minutes ago. All of them are older than the start-up.
    for (std::size_t i = 0; i < records.size(); ++i)
        records[i].time = Now() - static_cast<double>(records.size() + 60 - i) * OneMinute;
    m_model.recordPoints(records);
    // Marks the installed memory as holding unread records, as if the start-up download had never
    // read them.
    InstalledHeadMemory()->MarkUnread();

    TFormConfigBrumac *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    confirm(*dialog);

    EXPECT_EQ(m_model.state().pointer, 0u); // the clock was set...
    std::size_t kept = 0;                   // ...after every record had been read
    {
        std::lock_guard<std::mutex> lock(DataStation.Lock);
        // Times are in days, so 1/86400 is one second. Each record should match exactly one point,
        // so a record loaded twice would push kept above 20.
        for (const TcapteursInfos &p : DataStation.Points)
            for (const FakeMemoryPoint &r : records)
                kept += std::abs(p.DateSysteme - r.time) < 1.0 / 86400 ? 1 : 0;
    }
    EXPECT_EQ(kept, records.size());
    // The memory's unread mark must be cleared once the download has taken everything.
    EXPECT_FALSE(InstalledHeadMemory()->HoldsUnreadRecords());
}

TEST_F(ConfigurationWindow, ChangedGainSendsTheGainOrder) {
    TFormConfigBrumac *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    type(*dialog, "NumberEditGain_IR", QStringLiteral("600"));
    confirm(*dialog);
    ASSERT_TRUE(m_model.state().lastSetIR.has_value());
    const TArrayByte gains = *m_model.state().lastSetIR;
    ASSERT_EQ(gains.size(), 3u);
    EXPECT_EQ(gains[1], 32); // stage 1 stays
    // The total gain of 600, divided by stage 1's gain at potentiometer 32, gives the stage-2
    // gain. That gain is then turned into the potentiometer value the head must receive.
    EXPECT_EQ(gains[2], GainStage2ToPot(600 / PotToGainStage1(32)));
    ASSERT_TRUE(m_model.state().lastSetup.has_value());
}

TEST_F(ConfigurationWindow, CancelLeavesTheStoreAndTheHeadAsTheyWere) {
    // The store's file text and the whole setup are copied before the dialog opens, so that any
    // write made by Cancel shows up.
    const std::string storeBefore = ReadFileText(DatabaseRegistry.FileName());
    const TSetupInfos setupBefore = SetupInfos;
    TFormConfigBrumac *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    type(*dialog, "NumberEditSeuilCloudy", QStringLiteral("-30"));
    type(*dialog, "NumberEditGain_IR", QStringLiteral("abc")); // refused, focus kept
    // closeNextBox waits up to 5000 ms for the box raised by "abc", closes it and returns its
    // text.
    EXPECT_EQ(closeNextBox(5000), QStringLiteral("Entrée incorrecte !"));
    QTest::mouseClick(child<QPushButton>(*dialog, "ButtonAnnuler"), Qt::LeftButton);
    // No box may follow Cancel, even though the gain edit still holds the refused text.
    EXPECT_TRUE(closeNextBox(300).isEmpty());
    ASSERT_TRUE(WaitFor([&] { return child<QAction>(*m_window, "Configuration1")->isEnabled(); }));

    EXPECT_EQ(ReadFileText(DatabaseRegistry.FileName()), storeBefore);
    // Neither the setup order (0x32) nor the gain order (0x1E) may reach the head.
    EXPECT_EQ(requestsWithCode(m_head, 0x32), 0u);
    EXPECT_EQ(requestsWithCode(m_head, 0x1E), 0u);
    EXPECT_FALSE(m_model.state().lastSetup.has_value());
    EXPECT_EQ(SetupInfos.SeuilCloudy, setupBefore.SeuilCloudy);
    EXPECT_EQ(SetupInfos.InterValLightPoolSec, setupBefore.InterValLightPoolSec);
    EXPECT_EQ(SetupInfos.SetupInfos_HW.InterVal_Rec_EEPROM.DefaultValue,
              setupBefore.SetupInfos_HW.InterVal_Rec_EEPROM.DefaultValue);
    EXPECT_TRUE(m_window->TimerMain.isActive()); // the polls never stopped
}

TEST_F(ConfigurationWindow, NewPortMovesTheLinkToTheOtherHead) {
    FakeSensorHead second;
    FakeHeadModel secondModel(second);
    // The second head is mapped to port 2, so choosing port 2 in the dialog must move both the
    // setup and the later polls to it.
    WritePortMapping(2, second.slavePath());
    TFormConfigBrumac *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    child<QTabWidget>(*dialog, "PageControl")->setCurrentIndex(0);
    child<QSpinBox>(*dialog, "SpinEditCOM")->setValue(2);
    confirm(*dialog);

    EXPECT_TRUE(secondModel.state().lastSetup.has_value());
    EXPECT_FALSE(m_model.state().lastSetup.has_value());
    Word port = 0;
    EXPECT_TRUE(DatabaseRegistry.read(RegSetting::PortCom, port));
    EXPECT_EQ(port, 2);
    // The polls go on with the second head.
    EXPECT_TRUE(WaitFor([&] { return requestsWithCode(second, 0x1B) > 0; }));
    const std::string log = ReadFileText(LogPath + LogFileName());
    EXPECT_NE(log.find("COM2 Closed (if valid handle!)"), std::string::npos);
    EXPECT_NE(log.find("Opened COM2"), std::string::npos);
}

// The setup is not taken: the error is shown, and the polls go on all the same.
TEST_F(ConfigurationWindow, FailedSendingShowsTheErrorAndThePollsGoOn) {
    // Every setup order gets an empty reply, so the head does not take the setup while the rest of
    // the sequence still runs.
    m_head.answer(0x32, [](const FakeSensorHead::Request &) { return FakeSensorHead::Reply{}; });
    TFormConfigBrumac *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    confirm(*dialog);
    EXPECT_TRUE(m_window->TimerMain.isActive());
    EXPECT_TRUE(m_window->TimerLight.isActive());
    EXPECT_TRUE(m_window->TimerSAVDataPeriodic.isActive());
    EXPECT_NE(comStatus(), QStringLiteral("Ok, paramètres de configuration envoyés au Kestrix !"));
    // The status label turns red on failure.
    EXPECT_EQ(child<QLabel>(*m_window, "PanelRS232Stat")->palette().color(QPalette::Window),
              QColor(255, 0, 0));
    // The box says the head did not get the configuration, so the user sends it again.
    QString shown;
    // The text of the last visible box named ErrorBox is kept.
    for (auto *box : m_window->findChildren<QMessageBox *>(QStringLiteral("ErrorBox")))
        if (box->isVisible())
            shown = box->text();
    EXPECT_TRUE(
        shown.startsWith(QStringLiteral("La configuration n'a pas été envoyée au Kestrix (")))
        << shown.toStdString();
    EXPECT_TRUE(
        shown.endsWith(QStringLiteral("Envoyez-la de nouveau par Options > Configuration.")))
        << shown.toStdString();
}

// The port's adapter not plugged in at the start, and the configuration confirmed meanwhile (the
// head cannot get it): once the adapter is there, the port opens by itself, the start-up that never
// ran clean runs (the head's memory read, its clock set), and the polls read the head.
class ConfigurationWithoutPort : public ConfigurationWindow {
protected:
    // The base SetUp is not called. Port 1 is mapped to a path in a fresh folder where nothing
    // exists yet, so the window starts with the port unopened. TearDown is inherited and still
    // removes the variable.
    void SetUp() override {
        StartWindowModules("configuration");
        setenv("BRUMACAST_POLL_SCALE", "50", 1);
        UseFreshSettings();
        m_link = MakeTestFolder("adapter") + "/ttyHead";
        WritePortMapping(1, m_link);
        m_window = std::make_unique<TMainForm_Sky>(QStringList{QStringLiteral("Brumacast")});
        ASSERT_EQ(m_window->startupError(), "Ne peut ouvrir le port COM1 !");
    }
    std::string m_link;
};

TEST_F(ConfigurationWithoutPort, ThePortOpensOnceItsAdapterIsThereAndTheStartUpRunsClean) {
    TFormConfigBrumac *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    confirm(*dialog);
    // Only that the timer runs can be checked for now, since no head answers until the link
    // exists.
    EXPECT_TRUE(m_window->TimerMain.isActive()); // the polls go on, failing for now
    const std::string before = ReadFileText(LogPath + LogFileName());
    EXPECT_EQ(before.find("Startup complete..."), std::string::npos);

    const auto plugged = std::chrono::steady_clock::now();
    // Creating the link to the head's slave side plays the adapter being plugged in.
    std::filesystem::create_symlink(m_head.slavePath(), m_link);
    EXPECT_TRUE(WaitFor([&] { return requestsWithCode(m_head, 0x1B) > 0; }, 40));
    EXPECT_TRUE(WaitFor(
        [&] {
            return ReadFileText(LogPath + LogFileName()).find("Startup complete...") !=
                   std::string::npos;
        },
        40));
    // Prints the time from plugging to the first readings request. If there was none, it measures
    // up to now instead.
    std::cout << "[ figures  ] first readings request "
              << std::chrono::duration<double>(m_head.firstRequestAfter(0x1B, plugged)
                                                   .value_or(std::chrono::steady_clock::now()) -
                                               plugged)
                     .count()
              << " s after the adapter came; " << requestsWithCode(m_head, 0x1B)
              << " readings requests\n";
    // A clock order stored on the model shows that the start-up ran after the port opened.
    EXPECT_TRUE(m_model.state().lastSetDate.has_value()); // the start-up's clock order
}
