// The configuration's steps without a window, against the fake head: what an "Ok" that cannot
// be carried out leaves behind, a port that will not open, a store that cannot be written, and
// the simulation.
#include "dialogs/ConfigurationSequence.h"

#include "model/Folders.h"
#include "model/Locks.h"
#include "model/Log.h"
#include "model/RegistryKeys.h"
#include "model/SettingsStore.h"
#include "sensorlink/ComObjRs232.h"
#include "sensorlink/ComThread.h"
#include "sensorlink/PortTable.h"
#include "tests/support/FakeHeadModel.h"
#include "tests/support/FakeSensorHead.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WindowTestKit.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// The window's side of the sequence, recorded.
struct WindowStandIn {
    int stops = 0;
    int starts = 0;
    bool running = false;
    std::vector<std::string> errors;
    std::vector<std::pair<std::string, bool>> statuses;
    std::optional<ConfigForm> shown;
    ConfigurationHooks::Check check;
    ConfigurationHooks::Done done;

    ConfigurationHooks hooks() {
        ConfigurationHooks h;
        h.MeasuringAllowed = [] { return true; };
        h.StopPolls = [this] { ++stops; };
        h.StartPolls = [this] { ++starts; };
        h.ShowComStatus = [this](const std::string &text, bool error) {
            statuses.emplace_back(text, error);
        };
        h.ShowError = [this](const std::string &text) { errors.push_back(text); };
        h.SettingsApplied = [] {};
        h.RunningChanged = [this](bool r) { running = r; };
        h.ShowDialog = [this](const ConfigForm &form, ConfigurationHooks::Check c,
                              ConfigurationHooks::Done d) {
            shown = form;
            check = std::move(c);
            done = std::move(d);
        };
        return h;
    }
};

class ConfigurationSequenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartWindowModules("sequence");
        UseFreshSettings();
        WritePortMapping(1, m_head.slavePath());
        m_port->OpenCom(1, false);
    }

    // Opens the configuration and waits for the dialog to be shown.
    void open() {
        m_sequence.ConfigurationMenuClick();
        ASSERT_TRUE(m_window.running);
        ASSERT_TRUE(WaitFor([&] { return m_window.shown.has_value(); }));
    }
    // "Ok" with these controls; waits for the end of the configuration.
    void confirm(const ConfigForm &form) {
        m_window.done(form);
        EXPECT_TRUE(WaitFor([&] { return !m_window.running; }, 30));
    }

    FakeSensorHead m_head;
    FakeHeadModel m_model{m_head};
    std::shared_ptr<TComObjRs232> m_port = std::make_shared<TComObjRs232>();
    WindowStandIn m_window;
    ConfigurationSequence m_sequence{m_port, m_window.hooks()};
};

} // namespace

TEST_F(ConfigurationSequenceTest, GainTheHeadCannotTakeIsRefusedBeforeAnythingChanges) {
    {
        // The head's gains were never read: stage 1 is unknown.
        std::lock_guard<std::mutex> lock(CS_Data);
        SetupInfos.SetupInfos_HW.Gain_stage1_IR = {0, 32, false};
        SetupInfos.SetupInfos_HW.Gain_stage2_IR = {0, 47, false};
    }
    m_head.answer(0x24, [](const FakeSensorHead::Request &) { return FakeSensorHead::Reply{}; });
    open();
    const std::string storeBefore = ReadFileText(DatabaseRegistry.FileName());
    ConfigForm form = *m_window.shown;
    form.NumberEditGain_IR = "600";
    form.NumberEditSeuilCloudy = "-30";
    const auto refusal = m_window.check(form);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->Control, "NumberEditGain_IR");

    confirm(form); // even if the dialog let it through
    EXPECT_EQ(m_window.stops, 0);
    EXPECT_EQ(ReadFileText(DatabaseRegistry.FileName()), storeBefore);
    EXPECT_NE(SetupInfos.SeuilCloudy, -30);
    EXPECT_EQ(m_head.transcript().back().code(), 0x24); // nothing sent after the opening
    ASSERT_EQ(m_window.errors.size(), 1u);
    EXPECT_EQ(m_window.errors[0], "OnGoOptions_threadOver -> " + refusal->Message);
}

TEST_F(ConfigurationSequenceTest, PortThatWillNotOpenKeepsTheOldOneAndItsNumber) {
    WritePortMapping(9, "/dev/brumacast-no-such-port");
    open();
    ConfigForm form = *m_window.shown;
    form.SpinEditCOM = 9;
    confirm(form);
    ASSERT_EQ(m_window.errors.size(), 1u);
    EXPECT_EQ(m_window.errors[0], "Ne peut ouvrir le port COM9 ! Le port COM1 reste en service.");
    EXPECT_EQ(SetupInfos.SetupInfos_HW.PortCOM, 1);
    Word stored = 0;
    EXPECT_TRUE(DatabaseRegistry.read(RegSetting::PortCom, stored));
    EXPECT_EQ(stored, 1);
    // The settings still reached the head, on the old port, and the polls restarted.
    EXPECT_TRUE(m_model.state().lastSetup.has_value());
    EXPECT_EQ(m_window.starts, 1);
}

TEST_F(ConfigurationSequenceTest, StoreThatCannotBeWrittenIsSaidAndTheHeadStillGetsTheSetup) {
    open();
    setenv("XDG_CONFIG_HOME", "/proc/brumacast-not-writable", 1);
    ConfigForm form = *m_window.shown;
    form.NumberEditSeuilCloudy = "-30";
    confirm(form);
    ASSERT_EQ(m_window.errors.size(), 1u);
    EXPECT_EQ(m_window.errors[0].rfind("Les paramètres n'ont pas pu être enregistrés", 0), 0u)
        << m_window.errors[0];
    EXPECT_EQ(SetupInfos.SeuilCloudy, -30); // in force until the monitor closes
    EXPECT_TRUE(m_model.state().lastSetup.has_value());
    EXPECT_EQ(m_window.starts, 1);
}

TEST_F(ConfigurationSequenceTest, SimulationRestartsThePolls) {
    SimulationMode = true;
    m_port->CloseCom();
    open();
    EXPECT_NE(m_window.shown->StaticTextIntDate, "??"); // the simulation's clock
    ConfigForm form = *m_window.shown;
    form.SpinEditCOM = 5; // no port in simulation: only the number changes
    confirm(form);
    SimulationMode = false;
    EXPECT_TRUE(m_window.errors.empty());
    EXPECT_EQ(m_window.stops, 1);
    EXPECT_EQ(m_window.starts, 1);
    ASSERT_FALSE(m_window.statuses.empty());
    EXPECT_EQ(
        m_window.statuses.back(),
        std::make_pair(std::string("Ok, paramètres de configuration envoyés au Kestrix !"), false));
    EXPECT_EQ(SetupInfos.SetupInfos_HW.PortCOM, 5);
}
