// The evaluation of a reading: classes on their thresholds, the sky median, sounds on their
// edges, the relay signalled once its program started, the storing countdown and the automation
// records.
#include "monitor/ReadingEvaluator.h"

#include "model/AutomationState.h"
#include "model/Conversions.h"

#include <gtest/gtest.h>

namespace {

using Kind = ReadingAction::Kind;

// A clear, calm, dry, dark and rainless night under the default thresholds.
TcapteursInfos GoodReading() {
    TcapteursInfos r;
    r.DateSysteme = EncodeDateTime(2010, 4, 4, 22, 0, 0, 0);
    r.ValueTempDeg = 8.5f;
    r.DeltaTempDeg = -30.0f;
    r.Humidity = 40.0f;
    r.DewPoint = -4.0f;
    r.ValidWindGUST = true;
    r.WindSpeedMax_ms = 1.0f;
    r.DirSpeedMax_deg = 90.0f;
    r.ValidLight = true;
    r.Lumex = -3.2; // about 20.4 magnitudes
    r.PowerVolts = 12.0f;
    return r;
}

class EvaluatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ConversionsInit();
        DataDeclaraInit();
        SetupInfos.FileVAvuvArezovVersion = VavuvArezovI_File;
        clarity2 = {};
        clarity = {};
    }
    // Each reading fed is a poll of its own: 20 s after the one before.
    ReadingOutcome feed(ReadingEvaluator &e, TcapteursInfos r, HistoryTail tail = {}) {
        r.DateSysteme += 20 * OneSecond * static_cast<double>(polls++);
        return e.evaluate(r, SetupInfos, tail, clarity2, clarity);
    }
    int polls = 0;
    static std::vector<std::string> sounds(const ReadingOutcome &o) {
        std::vector<std::string> names;
        for (const auto &a : o.Actions)
            if (a.What == Kind::PlaySound)
                names.push_back(a.Name);
        return names;
    }
    TClarityIIData clarity2;
    TClarityData clarity;
};

TEST(ClassTables, ComparisonsOnTheThresholds) {
    // The first matching row wins; each row uses a strict ">" so the threshold itself falls
    // into the better class.
    struct Row {
        const char *what;
        Classification got;
        const char *text;
        PanelColour colour;
        int state;
    };
    const Row rows[] = {
        {"sky at cloudy", SkyClass(-20, -20, -7), "DEGAGE", PanelColour::Lime, 1},
        {"sky above cloudy", SkyClass(-19.5, -20, -7), "COUVERT", PanelColour::Orange, 2},
        {"sky at very cloudy", SkyClass(-7, -20, -7), "COUVERT", PanelColour::Orange, 2},
        {"sky above very cloudy", SkyClass(-6.9, -20, -7), "TRES COUVERT", PanelColour::Red, 3},
        {"humidity at humid", HumidityClass(70, 70, 50), "HUMIDE", PanelColour::Orange, 2},
        {"humidity above humid", HumidityClass(70.1, 70, 50), "TRES HUMIDE", PanelColour::Red, 2},
        {"humidity at dry", HumidityClass(50, 70, 50), "SEC", PanelColour::Lime, 1},
        {"wind at very windy", WindClass(15, 5, 15), "VENTEUX", PanelColour::Orange, 2},
        {"wind above very windy", WindClass(15.1, 5, 15), "TRES VENTEUX", PanelColour::Red, 3},
        {"wind at windy", WindClass(5, 5, 15), "CALME", PanelColour::Lime, 1},
        {"light at night", SkyBackgroundClass(18, 18, 14, 6.8), "NUIT \"GRISE\"",
         PanelColour::YellowGreen, 1},
        {"light above night", SkyBackgroundClass(18.1, 18, 14, 6.8), "NUIT NOIRE",
         PanelColour::Lime, 1},
        {"light at dawn", SkyBackgroundClass(14, 18, 14, 6.8), "CREPUSCULE", PanelColour::Orange,
         2},
        {"light at day", SkyBackgroundClass(6.8, 18, 14, 6.8), "JOUR", PanelColour::Red, 3},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.got.Panel.Text, row.text);
        EXPECT_EQ(row.got.Panel.Colour, row.colour);
        EXPECT_EQ(row.got.State, row.state);
    }
    EXPECT_EQ(SkyBackgroundClass(20, 18, 14, 6.8).Panel.Hint, "Nuit noire sans Lune");
    EXPECT_EQ(PanelRgb(PanelColour::Orange), (Rgb{255, 186, 1}));
    EXPECT_EQ(PanelRgb(PanelColour::YellowGreen), (Rgb{216, 250, 1}));
}

TEST_F(EvaluatorTest, SkyNeedsFiveReadingsAndNoConditionSoundBefore) {
    ReadingEvaluator e(3);
    for (int i = 1; i <= 4; ++i) {
        ReadingOutcome o = feed(e, GoodReading());
        SCOPED_TRACE(i);
        EXPECT_EQ(o.View.WeatherSF.Text, "Pas disponible");
        EXPECT_EQ(o.View.WeatherSF.Colour, PanelColour::Neutral);
        EXPECT_EQ(clarity2.CloudCondition, 0);
        EXPECT_EQ(clarity.SkyCondition, 0);
        EXPECT_TRUE(sounds(o).empty());
    }
    ReadingOutcome fifth = feed(e, GoodReading());
    EXPECT_EQ(fifth.View.WeatherSF.Text, "DEGAGE");
    EXPECT_EQ(clarity2.CloudCondition, 1);
    EXPECT_EQ(clarity.SkyCondition, 1);
    // The median ignores one warm reading among cold ones.
    TcapteursInfos warm = GoodReading();
    warm.DeltaTempDeg = 5.0f;
    EXPECT_EQ(feed(e, warm).View.WeatherSF.Text, "DEGAGE");
}

TEST_F(EvaluatorTest, TextsAndRecordsOfOneReading) {
    ReadingEvaluator e(3);
    TcapteursInfos r = GoodReading();
    r.ValueTempFceDeg = 3.456f;
    r.ValueCanDeg = 10.0f;
    r.PowerRainDet = 42;
    ReadingOutcome o = feed(e, r);
    EXPECT_EQ(o.View.TempSF, "8.50 °C");
    EXPECT_EQ(o.View.RainTempSF, "3.46 °C");
    EXPECT_EQ(o.View.SkyTempSF, "-30.00 °C");
    EXPECT_EQ(o.View.HumidSF, "40.0 %");
    EXPECT_EQ(o.View.SpeedWindSFG, "3.6 Km/h");
    EXPECT_EQ(o.View.Power, "42%");
    EXPECT_EQ(o.View.PowerVolts, "12.00 V");
    EXPECT_EQ(o.View.RainSF.Text, "NON");
    EXPECT_EQ(o.View.SkyBgd.Text, "NUIT NOIRE");
    EXPECT_EQ(clarity2.LastGoodData, r.DateSysteme);
    EXPECT_EQ(clarity.LastGoodData, r.DateSysteme);
    EXPECT_DOUBLE_EQ(clarity2.Wind, 3.6);
    EXPECT_DOUBLE_EQ(clarity2.HeaterPercent, 42);
    EXPECT_EQ(clarity2.DayCondition, 1);
    EXPECT_GT(clarity2.MagnitudeSec, 20);
    EXPECT_TRUE(o.WriteWeatherFile);
}

TEST_F(EvaluatorTest, RainStateFollowsHumidityAndFlagsFollowTheSensor) {
    ReadingEvaluator e(3);
    TcapteursInfos r = GoodReading();
    r.RainStatus = 1;
    r.Humidity = 50.0f; // at the dry threshold
    ReadingOutcome o = feed(e, r);
    EXPECT_EQ(o.View.RainSF.Text, "OUI");
    EXPECT_EQ(o.View.RainSF.Colour, PanelColour::Red);
    EXPECT_EQ(clarity2.RainCondition, 1);
    EXPECT_EQ(clarity2.RainF, 1);
    EXPECT_EQ(clarity2.WetF, 1);
    EXPECT_EQ(clarity.WetF, WordBoolTrue);
}

TEST_F(EvaluatorTest, InvalidGustKeepsLastWindValues) {
    ReadingEvaluator e(3);
    feed(e, GoodReading());
    TcapteursInfos r = GoodReading();
    r.ValidWindGUST = false;
    r.WindSpeedMax_ms = 30.0f;
    ReadingOutcome o = feed(e, r);
    EXPECT_EQ(o.View.SpeedWindSFG, "Pas de données");
    EXPECT_EQ(o.View.Wind.Text, "Pas disponible");
    EXPECT_EQ(o.View.TempWindChill, "Pas disponible");
    EXPECT_EQ(clarity2.WindCondition, 0);
    EXPECT_DOUBLE_EQ(clarity2.Wind, 3.6);
    EXPECT_DOUBLE_EQ(clarity2.WindDir, 90.0);
}

TEST_F(EvaluatorTest, RelayClosingSignalledOnceItsProgramStartedUntilRearmed) {
    SetupInfos.Soft_OnRelayClose = "/usr/local/bin/close-roof.sh now";
    auto &roof = SetupInfos.SetupInfos_HW.RoofSwitchActive;
    roof.Valid = true;
    roof.Value = true;
    ReadingEvaluator e(3);
    const std::vector<ReadingAction> signal = {
        {Kind::PlaySound, "BadCond_relayClose.wav"},
        {Kind::RunProgram, "/usr/local/bin/close-roof.sh now"}};

    ReadingOutcome first = feed(e, GoodReading());
    EXPECT_EQ(first.Actions, signal);
    EXPECT_EQ(first.View.AbriDome.Text, "Actif");
    EXPECT_EQ(clarity2.RoofCloseRequested, 1);
    EXPECT_FALSE(e.relaySignalled()); // not before the program has started
    EXPECT_FALSE(e.relayProgramTried(true));
    EXPECT_TRUE(e.relaySignalled());
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(feed(e, GoodReading()).Actions.empty()) << i;

    e.relayRearmed();
    EXPECT_FALSE(e.relaySignalled());
    EXPECT_EQ(feed(e, GoodReading()).Actions, signal);

    // An unknown relay state changes nothing; a known open one clears the request.
    roof.Valid = false;
    EXPECT_EQ(feed(e, GoodReading()).View.AbriDome.Text, "Pas disponible");
    EXPECT_EQ(clarity2.RoofCloseRequested, 1);
    roof.Valid = true;
    roof.Value = false;
    EXPECT_EQ(feed(e, GoodReading()).View.AbriDome.Text, "Non Actif");
    EXPECT_EQ(clarity2.RoofCloseRequested, 0);
}

TEST_F(EvaluatorTest, RelayProgramThatCannotStartIsTriedAtEachReadingAndShownOncePerClosing) {
    SetupInfos.Soft_OnRelayClose = "/mnt/share/close-roof.sh";
    auto &roof = SetupInfos.SetupInfos_HW.RoofSwitchActive;
    roof.Valid = true;
    roof.Value = true;
    ReadingEvaluator e(1);
    const std::vector<ReadingAction> signal = {{Kind::PlaySound, "BadCond_relayClose.wav"},
                                               {Kind::RunProgram, "/mnt/share/close-roof.sh"}};

    // Two failed tries: the first is shown, each reading tries again and is still stored.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const ReadingOutcome o = feed(e, GoodReading());
        EXPECT_EQ(o.Actions, signal) << attempt;
        EXPECT_TRUE(o.StorePoint) << attempt;
        EXPECT_TRUE(o.WriteWeatherFile) << attempt;
        EXPECT_EQ(e.relayProgramTried(false), attempt == 0) << attempt;
        EXPECT_FALSE(e.relaySignalled()) << attempt;
    }
    EXPECT_EQ(feed(e, GoodReading()).Actions, signal);
    EXPECT_FALSE(e.relayProgramTried(true));
    EXPECT_TRUE(e.relaySignalled());
    EXPECT_TRUE(feed(e, GoodReading()).Actions.empty());

    // A new closing after the re-arm shows its own failure again.
    e.relayRearmed();
    EXPECT_EQ(feed(e, GoodReading()).Actions, signal);
    EXPECT_TRUE(e.relayProgramTried(false));
    // The relay opens before the program could start: the closing is over, nothing is tried,
    // and the next one is shown again.
    roof.Value = false;
    EXPECT_TRUE(feed(e, GoodReading()).Actions.empty());
    roof.Value = true;
    EXPECT_EQ(feed(e, GoodReading()).Actions, signal);
    EXPECT_TRUE(e.relayProgramTried(false));

    // Without a program the sound alone signals the closing.
    SetupInfos.Soft_OnRelayClose.clear();
    EXPECT_EQ(feed(e, GoodReading()).Actions,
              (std::vector<ReadingAction>{{Kind::PlaySound, "BadCond_relayClose.wav"}}));
    EXPECT_TRUE(e.relaySignalled());
}

TEST_F(EvaluatorTest, GoodAndBadSoundsOnTheirEdges) {
    ReadingEvaluator e(3);
    for (int i = 0; i < 5; ++i)
        feed(e, GoodReading());
    EXPECT_TRUE(sounds(feed(e, GoodReading())).empty()); // still good: no edge

    TcapteursInfos cloudy = GoodReading();
    cloudy.DeltaTempDeg = -20.0f; // equal to the cloudy threshold: not good
    EXPECT_EQ(sounds(feed(e, cloudy)), std::vector<std::string>{"BadConditions.wav"});
    EXPECT_EQ(sounds(feed(e, GoodReading())), std::vector<std::string>{"GoodConditions.wav"});

    // A reading without light makes the state unknown: no sound then, and the next good
    // reading sounds again.
    TcapteursInfos dark = GoodReading();
    dark.ValidLight = false;
    ReadingOutcome o = feed(e, dark);
    EXPECT_TRUE(sounds(o).empty());
    EXPECT_EQ(o.View.SkyBgd.Text, "Pas disponible");
    EXPECT_EQ(o.View.LightSF, "-");
    EXPECT_EQ(clarity2.DayCondition, 0);
    EXPECT_EQ(clarity2.MagnitudeSec, 0.0);
    EXPECT_EQ(sounds(feed(e, GoodReading())), std::vector<std::string>{"GoodConditions.wav"});
}

TEST_F(EvaluatorTest, RainSoundNeedsTwoStoredPointsAndADryLastOne) {
    ReadingEvaluator e(3);
    TcapteursInfos rain = GoodReading();
    rain.RainStatus = 1;
    auto hasRainSound = [&](HistoryTail tail) {
        for (const auto &s : sounds(feed(e, rain, tail)))
            if (s == "Rain_pending.wav")
                return true;
        return false;
    };
    EXPECT_FALSE(hasRainSound({1, 0}));
    EXPECT_TRUE(hasRainSound({2, 0}));
    EXPECT_TRUE(hasRainSound({3, 0})); // until a rainy point is stored
    EXPECT_FALSE(hasRainSound({4, 1}));
}

TEST_F(EvaluatorTest, StoresOneReadingInFactorAndZeroMeansDefault) {
    struct Row {
        Word factor;
        std::vector<bool> stored;
    };
    const Row rows[] = {{3, {false, false, true, false, false, true}},
                        {1, {true, true, true}},
                        {0, {false, false, true, false, false, true}}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.factor);
        ReadingEvaluator e(row.factor);
        for (bool expected : row.stored)
            EXPECT_EQ(feed(e, GoodReading()).StorePoint, expected);
    }
}

// The head stamps its readings to the second by its own clock; one set back between two polls
// gives a reading the stamp of the last one stored, and that second of the history is stored
// already. Set back further (the autumn change), the readings are new seconds and are stored.
TEST_F(EvaluatorTest, AReadingWithTheTimeStampOfTheLastOneStoredIsNotStoredAgain) {
    ReadingEvaluator e(1);
    TcapteursInfos r = GoodReading();
    const auto store = [&](TDateTime at) {
        r.DateSysteme = at;
        const ReadingOutcome o = e.evaluate(r, SetupInfos, {}, clarity2, clarity);
        EXPECT_TRUE(o.WriteWeatherFile); // published all the same
        return o.StorePoint;
    };
    const TDateTime t = GoodReading().DateSysteme;
    EXPECT_TRUE(store(t));
    EXPECT_FALSE(store(t));
    EXPECT_TRUE(store(t + OneSecond));
    EXPECT_TRUE(store(t + OneSecond - OneHour));
    EXPECT_TRUE(store(t + OneSecond)); // not the last one stored
}

TEST_F(EvaluatorTest, NoWeatherFileWhenNoneConfigured) {
    SetupInfos.FileVAvuvArezovVersion = VavuvArezov_NOFile;
    ReadingEvaluator e(3);
    EXPECT_FALSE(feed(e, GoodReading()).WriteWeatherFile);
}

} // namespace
