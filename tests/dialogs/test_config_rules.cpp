// The configuration dialog's rules without a window: its value tables, the copy of the
// settings it edits (from the record and the store, and back), the controls it shows and the
// plan of an "Ok".
#include "dialogs/ConfigMapping.h"
#include "dialogs/ConfigPlan.h"
#include "dialogs/ConfigSettings.h"

#include "model/Conversions.h"
#include "model/RegistryKeys.h"
#include "model/SettingsStore.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

namespace {

// Builds a store on a Brumacast.reg file in the folder that MakeTestFolder gives for
// "config-store". The first test below reads it before writing anything and expects the start-up
// defaults.
TDatabaseRegistry storeInTestFolder() {
    return TDatabaseRegistry(TRegStoreLocation{MakeTestFolder("config-store") + "/Brumacast.reg"});
}

// A head that answered the opening's orders (clock, version, gains).
TSetupInfos answeringHead() {
    // Each head field is a triple whose first member is the value and whose third marks it as
    // reported. RefusesBeforeAnythingChanges clears that flag to stand for gains that were never
    // read.
    TSetupInfos head = DefaultSetupInfos();
    auto &hw = head.SetupInfos_HW;
    auto &rc = head.RoofCloserCriterias;
    // Read back as "14/12/2026 21:07:09" in the form's clock text.
    hw.LastDateSyst = {EncodeDateTime(2026, 12, 14, 21, 7, 9), 0, true};
    // 3661 seconds is the "1 Heure(s) 1 Min(s) 1 sec" the form is expected to show.
    hw.DateSinceBoot = {3661, 0, true};
    // 120 seconds is index 3 of the interval table, so an answered head shows that entry.
    hw.InterVal_Rec_EEPROM = {120, 60, true};
    hw.DisableHeater = {true, false, true};
    // Stage 1 at 32 and stage 2 at 47 give the overall infrared gain of 505.
    hw.Gain_stage1_IR = {32, 32, true};
    hw.Gain_stage2_IR = {47, 47, true};
    rc.Enabled = {true, false, true};
    // Below the typed edit's own default of -20, and 150 % humidity below is outside any humidity.
    // Both must still go back to the head as reported.
    rc.TempSky = {-10.5, -20, true};
    rc.RH = {150, 100, true};
    rc.Wind = {20, 100, true};
    rc.Light = {true, false, true};
    return head;
}

} // namespace

// Each table converts both ways between a combo index and its value. An index or value that is not
// in the table falls back to a fixed entry.
TEST(ConfigMapping, TablesAndTheirFallbacks) {
    const int seconds[] = {10, 30, 60, 120, 180, 300, 600, 900, 1200, 1800, 2700, 3600};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(IndexToRecIntervalSec(i), seconds[i]);
        EXPECT_EQ(RecIntervalSecToIndex(seconds[i]), i);
    }
    // An out-of-range index on either side gives 60 s, the "1 minute" entry at index 2.
    EXPECT_EQ(IndexToRecIntervalSec(12), 60);
    EXPECT_EQ(IndexToRecIntervalSec(-1), 60);
    EXPECT_EQ(RecIntervalSecToIndex(5), 1); // a head at 5 s shows "30 secondes"

    const int days[] = {1, 2, 10, 30, 60, 182, 365, 36500};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(IndexToDisplayDays(i), days[i]);
        EXPECT_EQ(DisplayDaysToIndex(days[i]), i);
    }
    // Past the end, the day table gives 0, and an unknown day count gives index 0.
    EXPECT_EQ(IndexToDisplayDays(8), 0);
    EXPECT_EQ(DisplayDaysToIndex(7), 0);

    const int factors[] = {1, 2, 3, 6, 15, 30};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(IndexToUnderSample(i), factors[i]);
        EXPECT_EQ(UnderSampleToIndex(factors[i]), i);
    }
    // A factor that is not in the table, such as 4, maps to index 2, whose factor is 3.
    EXPECT_EQ(IndexToUnderSample(6), 2);
    EXPECT_EQ(UnderSampleToIndex(4), 2);

    EXPECT_EQ(IndexToLogVerbose(0), LogBasic);
    EXPECT_EQ(IndexToLogVerbose(1), LogExpert);
    EXPECT_EQ(LogVerboseToIndex(LogExpert), 1);
    EXPECT_EQ(LogVerboseToStr(LogBasic), "Basique");

    // Takes the interval index, not seconds.
    EXPECT_EQ(RecordDurationText(2), "5.4 Jours");    // one minute
    EXPECT_EQ(RecordDurationText(0), "21.42 Heures"); // ten seconds
    // A whole day is still written in hours.
    EXPECT_EQ(DurationToStr(86400), "24.00 Heures");
}

TEST(ConfigSettings, OpeningReloadsTheWishedHeadValuesWithTheStartUpDefaults) {
    TDatabaseRegistry store = storeInTestFolder();
    TSetupInfos setup = DefaultSetupInfos();
    setup.InterValLightPoolSec = 45;
    ConfigSettings missing = ConfigSettingsFrom(setup);
    // With nothing stored, the wished head values take the start-up defaults, not what the record
    // held.
    ReloadWishedHeadValues(missing, store);
    EXPECT_EQ(missing.InterVal_Rec_EEPROM, 60); // as at start-up, not 120
    // The light poll period set on the record comes through the reload unchanged.
    EXPECT_EQ(missing.InterValLightPoolSec, 45u);
    EXPECT_FALSE(missing.DisableHeater);
    EXPECT_FALSE(missing.CriteriaEnabled);
    EXPECT_DOUBLE_EQ(missing.CriteriaTempSky, -20);
    EXPECT_EQ(missing.CriteriaRH, 100);
    EXPECT_EQ(missing.CriteriaWind, 100);
    EXPECT_FALSE(missing.CriteriaLight);

    ConfigSettings edited = missing;
    edited.PortCOM = 7;
    edited.InterVal_Rec_EEPROM = 300;
    edited.InterValLightPoolSec = 120;
    edited.VerboseLevel = LogExpert;
    edited.CriteriaEnabled = true;
    edited.CriteriaTempSky = -10.5;
    edited.CriteriaRH = 150;
    edited.Sound_on_goodCond = "/usr/share/sounds/good.wav";
    {
        // The batch ends at the closing brace, before anything is read back.
        TDatabaseRegistry::Batch batch(store);
        WriteConfigSettings(edited, store);
    }
    // Built again from the record, so every value checked below must come from the store.
    ConfigSettings reread = ConfigSettingsFrom(setup);
    ReloadWishedHeadValues(reread, store);
    EXPECT_EQ(reread.InterVal_Rec_EEPROM, 300);
    EXPECT_EQ(reread.InterValLightPoolSec, 120u);
    EXPECT_TRUE(reread.CriteriaEnabled);
    EXPECT_DOUBLE_EQ(reread.CriteriaTempSky, -10.5);
    EXPECT_EQ(reread.CriteriaRH, 150);
    // Each starts different from the stored value, so a passing check proves that read overwrote
    // it.
    Word port = 0;
    TlogVerbose level = LogBasic;
    std::string sound;
    EXPECT_TRUE(store.read(RegSetting::PortCom, port));
    EXPECT_TRUE(store.read(RegSetting::VerboseLevel, level));
    EXPECT_TRUE(store.read(RegSetting::Sound_on_goodCond, sound));
    EXPECT_EQ(port, 7);
    EXPECT_EQ(level, LogExpert);
    EXPECT_EQ(sound, "/usr/share/sounds/good.wav");

    // Into the record and out again: the copy holds every field it commits.
    TSetupInfos applied = DefaultSetupInfos();
    // Applying to a record and taking the copy back must reproduce every field, or some field is
    // not committed.
    ApplyConfigSettings(edited, applied);
    EXPECT_EQ(ConfigSettingsFrom(applied), edited);
}

TEST(ConfigForm, ShowsWhatTheHeadReportedOrWhatIsWished) {
    ConfigSettings wished = ConfigSettingsFrom(DefaultSetupInfos());
    wished.InterVal_Rec_EEPROM = 60;
    wished.CriteriaTempSky = -20;
    wished.OffsetLevelLight = 0.0025;
    wished.RH_Correction = 1;
    wished.FileDataStored = "/home/obs/Documents/Kestrix/Datas/";
    // Stage pots 32 and 47 combine to 505, the same figure answeringHead is built on.
    int gain = OverallInfraredGain(32, 47);
    EXPECT_EQ(gain, 505);
    ConfigForm form = FormFromSettings(wished, "/home/obs/Documents/Kestrix/Datas/", gain);
    // The dark offset is shown with five decimals and the humidity correction with two.
    EXPECT_EQ(form.NumberEditDCphoto, "0.00250");
    EXPECT_EQ(form.NumberEditRHcor, "1.00");
    EXPECT_EQ(form.NumberEditGain_IR, "505");
    // The short label keeps only the last folder name of the path; the hints keep the whole path.
    EXPECT_EQ(form.StaticTextDataStored, "Datas");
    EXPECT_EQ(form.StaticTextDataStoredHint, "/home/obs/Documents/Kestrix/Datas/");
    EXPECT_EQ(form.LabelPathHint, "/home/obs/Documents/Kestrix/Datas/");

    // A silent head: "??" for its clock and running time, the wished values elsewhere.
    TSetupInfos silent = DefaultSetupInfos();
    // Works on a copy, so that form stays the wished-value baseline for the answered case below.
    ConfigForm unanswered = form;
    ShowHeadReport(unanswered, wished, silent, gain);
    EXPECT_EQ(unanswered.StaticTextIntDate, "??");
    EXPECT_EQ(unanswered.StaticTextSecElapsed, "??");
    // Index 2 is the wished 60 s, because the silent head reported no interval.
    EXPECT_EQ(unanswered.ComboBoxInterval, 2);
    EXPECT_FALSE(unanswered.CheckBoxActiveAlarm);
    EXPECT_EQ(unanswered.EditSeuilTCclose, "-20.0");
    EXPECT_EQ(unanswered.EditRHClose, "90");

    ConfigForm answered = form;
    TSetupInfos head = answeringHead();
    // Changed after the head was built, to show that ShowHeadReport recomputes the gain from the
    // reported pots.
    head.SetupInfos_HW.Gain_stage2_IR.Value = 60;
    ShowHeadReport(answered, wished, head, gain);
    EXPECT_EQ(answered.StaticTextIntDate, "14/12/2026 21:07:09");
    EXPECT_EQ(answered.StaticTextSecElapsed, "1 Heure(s) 1 Min(s) 1 sec");
    EXPECT_EQ(answered.ComboBoxInterval, 3);
    EXPECT_TRUE(answered.CheckBoxForbideHeater);
    EXPECT_TRUE(answered.CheckBoxActiveAlarm);
    EXPECT_EQ(answered.EditSeuilTCclose, "-10.5");
    EXPECT_EQ(answered.EditRHClose, "150");
    EXPECT_EQ(answered.NumberEditWindClose, "20");
    EXPECT_TRUE(answered.CheckBoxAlarm_dayNight);
    // ShowHeadReport wrote the recomputed gain back through the gain argument.
    EXPECT_EQ(gain, OverallInfraredGain(32, 60));
    EXPECT_EQ(answered.NumberEditGain_IR, std::to_string(gain));
}

TEST(ConfigPlan, OkSendsTheClockAndTheSetupAndTheGainOnlyWhenItChanged) {
    const TSetupInfos head = answeringHead();
    const ConfigSettings opened = ConfigSettingsFrom(DefaultSetupInfos());
    int gain = 505;
    ConfigForm form = FormFromSettings(opened, "/data/", gain);
    // The form now shows what the head reported, so planning it unchanged compares equal to the
    // head.
    ShowHeadReport(form, opened, head, gain);

    auto plan = [&](const ConfigForm &f, bool simulation = false) {
        return PlanConfiguration(f, opened, head, opened.PortCOM, gain, simulation);
    };
    // An untouched form still plans the clock and the setup orders, but not the gain order.
    const auto unchanged = plan(form);
    ASSERT_TRUE(std::holds_alternative<ConfigPlan>(unchanged));
    const ConfigPlan &same = std::get<ConfigPlan>(unchanged);
    EXPECT_EQ(same.Orders, (std::vector<Tcommand>{TCom_SetDate, TCom_Setup}));
    EXPECT_FALSE(same.NewStage2Pot);
    EXPECT_FALSE(same.PortChanged);
    // What the head reported goes back to it unchanged: 150 % and -10.5 °C are taken.
    EXPECT_EQ(same.Settings.CriteriaRH, 150);
    EXPECT_DOUBLE_EQ(same.Settings.CriteriaTempSky, -10.5);
    EXPECT_EQ(same.Settings.InterVal_Rec_EEPROM, 120);

    ConfigForm changed = form;
    // 600 differs from the 505 the dialog opened with, so the plan adds TCom_SetIR.
    changed.NumberEditGain_IR = "600";
    changed.SpinEditCOM = 4;
    changed.ComboBoxmessageLevel = 1;
    changed.ComboBoxDataREC = 4;
    const ConfigPlan gainPlan = std::get<ConfigPlan>(plan(changed));
    EXPECT_EQ(gainPlan.Orders, (std::vector<Tcommand>{TCom_SetDate, TCom_Setup, TCom_SetIR}));
    ASSERT_TRUE(gainPlan.NewStage2Pot);
    // Stage 1 stays; stage 2 takes the rest of the gain.
    EXPECT_EQ(*gainPlan.NewStage2Pot, GainStage2ToPot(600 / PotToGainStage1(32)));
    EXPECT_TRUE(gainPlan.PortChanged);
    EXPECT_EQ(gainPlan.Settings.PortCOM, 4);
    // Message level index 1 maps to LogExpert, and data index 4 maps to factor 15, per the tables
    // above.
    EXPECT_EQ(gainPlan.Settings.VerboseLevel, LogExpert);
    EXPECT_EQ(gainPlan.Settings.UnderSampleDataFactor, 15);

    // The head's own gain outside the bounds a user may ask for goes through untouched.
    ConfigForm headGain = form;
    headGain.NumberEditGain_IR = "1020";
    // The opening gain is passed as 1020 too, so the form's 1020 counts as unchanged and skips the
    // 450 to 900 bounds.
    const auto kept = PlanConfiguration(headGain, opened, head, opened.PortCOM, 1020, false);
    ASSERT_TRUE(std::holds_alternative<ConfigPlan>(kept));
    EXPECT_FALSE(std::get<ConfigPlan>(kept).NewStage2Pot);

    // In simulation no head takes the setup: the clock order alone, which the simulation skips.
    EXPECT_EQ(std::get<ConfigPlan>(plan(form, true)).Orders, (std::vector<Tcommand>{TCom_SetDate}));
}

TEST(ConfigPlan, RefusesBeforeAnythingChanges) {
    const ConfigSettings opened = ConfigSettingsFrom(DefaultSetupInfos());
    const TSetupInfos answered = answeringHead();
    TSetupInfos neverRead = answered;
    // A false third member stands for gains the head never reported, so no stage 2 pot can be
    // planned.
    neverRead.SetupInfos_HW.Gain_stage1_IR = {0, 32, false};
    TSetupInfos lowStage1 = answered; // overall gains of 24 to 217
    // With stage 1 at 255, no stage 2 setting reaches 600.
    lowStage1.SetupInfos_HW.Gain_stage1_IR = {255, 32, true};
    struct Case {
        const char *what;
        void (*edit)(ConfigForm &);
        const TSetupInfos *head;
        const char *control;
        const char *message;
    } cases[] = {
        {"gains never read", [](ConfigForm &f) { f.NumberEditGain_IR = "600"; }, &neverRead,
         "NumberEditGain_IR",
         "Le gain IR ne peut pas être changé : les gains du Kestrix n'ont pas été lus (Kestrix "
         "absent ?)."},
        {"gain out of reach", [](ConfigForm &f) { f.NumberEditGain_IR = "600"; }, &lowStage1,
         "NumberEditGain_IR",
         "Le gain IR 600 ne peut pas être atteint avec l'étage 1 du Kestrix (réglage 255)."},
        // A gain the user asks for keeps 450 to 900, even one the head could reach.
        {"typed gain above the bounds", [](ConfigForm &f) { f.NumberEditGain_IR = "901"; },
         &answered, "NumberEditGain_IR", "Nombre trop grand par rapport à :900"},
        {"typed gain below the bounds", [](ConfigForm &f) { f.NumberEditGain_IR = "40"; },
         &lowStage1, "NumberEditGain_IR", "Nombre trop petit par rapport à  :450"},
        {"empty edit", [](ConfigForm &f) { f.NumberEditAutoSav.clear(); }, &answered,
         "NumberEditAutoSav", "Entrée incorrecte !"},
        {"not a number", [](ConfigForm &f) { f.NumberEditRHcor = "1,1"; }, &answered,
         "NumberEditRHcor", "Entrée incorrecte !"},
        {"beyond a byte", [](ConfigForm &f) { f.EditRHClose = "256"; }, &answered, "EditRHClose",
         "Nombre trop grand par rapport à :255"},
        {"negative period", [](ConfigForm &f) { f.NumberEditIntPhotoDiode = "-5"; }, &answered,
         "NumberEditIntPhotoDiode", "Nombre trop petit par rapport à  :0"},
        // An empty name once wrote ".tmp" into the folder the program was started from.
        {"no weather file name",
         [](ConfigForm &f) {
             // Both text file kinds require an absolute path, whether the name is empty here or
             // relative in the next case.
             f.RadioGroupBoltwood = VavuvArezovI_File;
             f.EditFileNameCS_sav.clear();
         },
         &answered, "EditFileNameCS_sav",
         "Le fichier ligne texte doit être donné par son chemin complet, commençant par « / »."},
        {"a relative weather file name",
         [](ConfigForm &f) {
             f.RadioGroupBoltwood = VavuvArezovII_File;
             f.EditFileNameCS_sav = "observatory/recfile.txt";
         },
         &answered, "EditFileNameCS_sav",
         "Le fichier ligne texte doit être donné par son chemin complet, commençant par « / »."},
    };
    for (const Case &c : cases) {
        // Each case starts from a fresh form at gain 505 and changes only the one field under
        // test.
        ConfigForm form = FormFromSettings(opened, "/data/", 505);
        c.edit(form);
        // An opening gain of 505 means the typed 600 is a change and goes through the gain checks.
        const auto result = PlanConfiguration(form, opened, *c.head, opened.PortCOM, 505, false);
        ASSERT_TRUE(std::holds_alternative<ConfigRefusal>(result)) << c.what;
        // The refusal names the control to return to, along with the message shown to the user.
        EXPECT_EQ(std::get<ConfigRefusal>(result).Control, c.control) << c.what;
        EXPECT_EQ(std::get<ConfigRefusal>(result).Message, c.message) << c.what;
    }
}
