/*
 * Turns the settings copy and the head's report into the dialog's control values, and turns the
 * controls back into a plan for "Ok" or a refusal. FormFromSettings fills the controls from the
 * copy, and ShowHeadReport then overlays each value the head reported as Valid and recomputes the
 * overall gain from the head's potentiometers. PlanConfiguration starts from the opened copy and
 * reads each control in a fixed order through helpers that throw a private Refused at the first
 * bad text. It catches that refusal and returns it in place of a plan. No shared state is touched,
 * so the same call serves both the dialog's check and the final "Ok".
 */
#include "dialogs/ConfigPlan.h"

#include "model/InterfaceText.h"

#include "dialogs/ConfigMapping.h"
#include "dialogs/NumberFormula.h"
#include "model/Conversions.h"
#include "model/Errors.h"
#include "model/ModelUtilities.h"
#include "model/NumberText.h"
#include "model/TextUtf8.h"

#include <limits>

namespace {

// A refusal raised while reading the controls.
struct Refused {
    // Thrown only by the helpers below and caught only in PlanConfiguration, so the first control
    // that fails stops the reading and names itself.
    ConfigRefusal refusal;
};

// The text of an edit as a number of its type within the bounds its setting can hold (the
// edit's own bounds were checked when the edit was enabled).
double readNumber(const std::string &text, TTypeValue type, double min, double max,
                  const char *control) {
    // On refusal check.text is the message shown; on acceptance it is the text converted below.
    const NumberTextCheck check = CheckNumberText(text, type, min, max);
    if (!check.accepted)
        throw Refused{{check.text, control}};
    double value = 0;
    // An accepted text that is empty or that TryStrToFloat cannot convert is refused with the
    // formula error's message, so the 0 start value is never returned.
    if (check.text.empty() || !TryStrToFloat(check.text, value))
        throw Refused{{EFormuleError().Message(), control}};
    return value;
}

std::int32_t readInteger(const std::string &text, double min, double max, const char *control) {
    // The cast truncates toward zero; the callers here pass bounds no wider than int32_t's.
    return static_cast<std::int32_t>(readNumber(text, TTypeValue::Int, min, max, control));
}

double readFloat(const std::string &text, const char *control) {
    return readNumber(text, TTypeValue::Float, 0, 0, control);
}

// Kept as doubles so they can be passed as readNumber's bounds for settings stored as int32_t.
constexpr double kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr double kInt32Max = std::numeric_limits<std::int32_t>::max();

// Keeps stage 1 as the head has it and asks stage 2 for the rest: the stage-2 gain is the asked
// overall gain divided by stage 1's gain.
Byte stage2PotForGain(int gain, const TT_Int &stage1) {
    const char *control = "NumberEditGain_IR";
    // Without a stage-1 setting read from the head there is nothing to divide by, so the change is
    // refused.
    if (!stage1.Valid)
        throw Refused{
            {TrText("Messages",
                    "Le gain IR ne peut pas être changé : les gains du Kestrix n'ont pas été "
                    "lus (Kestrix absent ?)."),
             control}};
    try {
        // A stage-1 value outside 0..255 cannot be cast to Byte; it joins the same refusal as any
        // ERangeError the conversions raise.
        if (stage1.Value < 0 || stage1.Value > 255)
            throw ERangeError();
        return GainStage2ToPot(gain / PotToGainStage1(static_cast<Byte>(stage1.Value)));
    } catch (const ERangeError &) {
        throw Refused{
            {Format(TrText("Messages",
                           "Le gain IR %d ne peut pas être atteint avec l'étage 1 du Kestrix "
                           "(réglage %d)."),
                    gain, stage1.Value),
             control}};
    }
}

// When a weather file is written, its name must be a full path: an empty one would write
// ".tmp" files into whatever folder the program was started from, a relative one depends on
// that folder too. Without a file the name is kept as it is and not used.
std::string weatherFileName(const std::string &text, TFileVersionDataCS layout) {
    // Only VavuvArezov_NOFile keeps the name unchecked, whatever it holds.
    if (layout != VavuvArezov_NOFile && !IsFullFileName(text))
        throw Refused{{TrText("Messages", "Le fichier ligne texte doit être donné par son chemin "
                                          "complet, commençant par « / »."),
                       "EditFileNameCS_sav"}};
    return text;
}

} // namespace

// The result lies in 0..65535, the bounds PlanConfiguration first reads the gain edit with, so a
// gain shown here always reads back as unchanged.
int OverallInfraredGain(std::int32_t stage1Pot, std::int32_t stage2Pot) {
    // Checked before the Byte casts, which would otherwise wrap 256 to 0.
    if (stage1Pot < 0 || stage1Pot > 255 || stage2Pot < 0 || stage2Pot > 255)
        throw ERangeError();
    const double product = PotToGainStage1(static_cast<Byte>(stage1Pot)) *
                           PotToGainStage2(static_cast<Byte>(stage2Pot));
    const std::int64_t gain = Round(product);
    if (gain < 0 || gain > 65535)
        throw ERangeError();
    return static_cast<int>(gain);
}

ConfigForm FormFromSettings(const ConfigSettings &s, const std::string &dataPath, int gain) {
    ConfigForm f;
    f.SpinEditCOM = s.PortCOM;
    f.CheckBoxBlueTooth = s.OverBlueTooth;
    f.NumberEditDCphoto = Format("%1.5f", s.OffsetLevelLight);
    // The data folder's own name: the file-name part of a folder path ending with "/" is empty.
    std::string stored = s.FileDataStored;
    // Trailing slashes are stripped but a lone "/" is kept, so "/a/b//" becomes "/a/b" and the
    // root is not emptied.
    while (stored.size() > 1 && stored.back() == '/')
        stored.pop_back();
    f.StaticTextDataStored = ShortFileName(stored);
    f.StaticTextDataStoredHint = s.FileDataStored;
    // The span is rounded to whole days before mapping; a span the list lacks falls to the 24-hour
    // item.
    f.ComboBoxAffData = DisplayDaysToIndex(static_cast<int>(Round(s.RangeDateDisplay)));
    // The label gets the path shortened to 53 characters; the hint keeps it whole.
    f.LabelPath = ShortenText(dataPath, 53);
    f.LabelPathHint = dataPath;
    f.NumberEditIntPhotoDiode = std::to_string(s.InterValLightPoolSec);
    f.ComboBoxmessageLevel = LogVerboseToIndex(s.VerboseLevel);
    f.CheckBoxDisplayMagn = s.MagniDisplay;
    f.NumberEditSeuilVeryCloudy = std::to_string(s.SeuilVeryCloudy);
    f.NumberEditSeuilCloudy = std::to_string(s.SeuilCloudy);
    f.NumberEditVeryWindy = std::to_string(s.SeuilVeryWindy_km);
    f.NumberEditWindy = std::to_string(s.SeuilWindy_km);
    f.NumberEditAutoSav = std::to_string(s.TimeMinIntSavDatas);
    f.ComboBoxDataREC = UnderSampleToIndex(s.UnderSampleDataFactor);
    f.SpinEditNbMonthData = s.NbMonthtoLoad;
    f.RadioGroupBoltwood = s.FileVAvuvArezovVersion;
    f.EditFileNameCS_sav = s.BoltWoodFileName;
    f.NumberEditRHcor = Format("%1.2f", s.RH_Correction);
    f.NumberEditGain_IR = std::to_string(gain);
    f.EditSoundFile_GoodCond = s.Sound_on_goodCond;
    f.EditSoundFile_BadCond = s.Sound_on_BadCond;
    f.EditPlaySoundRelay = s.Sound_at_RelayClose;
    f.EditSoftStartOnrelayClose = s.Soft_OnRelayClose;
    return f;
}

void ShowHeadReport(ConfigForm &f, const ConfigSettings &wished, const TSetupInfos &head,
                    int &gain) {
    const auto &hw = head.SetupInfos_HW;
    const auto &rc = head.RoofCloserCriterias;
    // With Valid false the wished value shows, so a head that did not answer leaves the dialog at
    // the wished settings.
    auto pick = [](const auto &triple, auto wishedValue) {
        return triple.Valid ? triple.Value : wishedValue;
    };
    f.StaticTextIntDate = hw.LastDateSyst.Valid ? DateTimeToStr(hw.LastDateSyst.Value) : "??";
    f.StaticTextSecElapsed = hw.DateSinceBoot.Valid ? DurationToText(hw.DateSinceBoot.Value) : "??";
    f.ComboBoxInterval =
        RecIntervalSecToIndex(pick(hw.InterVal_Rec_EEPROM, wished.InterVal_Rec_EEPROM));
    f.CheckBoxForbideHeater = pick(hw.DisableHeater, wished.DisableHeater);
    f.CheckBoxActiveAlarm = pick(rc.Enabled, wished.CriteriaEnabled);
    f.EditSeuilTCclose = Format("%1.1f", pick(rc.TempSky, wished.CriteriaTempSky));
    f.EditRHClose = Format("%d", static_cast<int>(pick(rc.RH, wished.CriteriaRH)));
    f.NumberEditWindClose = Format("%d", static_cast<int>(pick(rc.Wind, wished.CriteriaWind)));
    f.CheckBoxAlarm_dayNight = pick(rc.Light, wished.CriteriaLight);
    // The gain is recomputed only when both settings were read; if either is missing, the gain the
    // dialog opened with stays.
    if (hw.Gain_stage1_IR.Valid && hw.Gain_stage2_IR.Valid) {
        try {
            gain = OverallInfraredGain(hw.Gain_stage1_IR.Value, hw.Gain_stage2_IR.Value);
        } catch (const ERangeError &) {
            // Settings no gain can be made of: the dialog keeps the gain it opened with.
        }
    }
    // Written in both cases, so the edit matches `gain`, which PlanConfiguration later compares
    // the edit against.
    f.NumberEditGain_IR = std::to_string(gain);
}

std::variant<ConfigPlan, ConfigRefusal> PlanConfiguration(const ConfigForm &f,
                                                          const ConfigSettings &opened,
                                                          const TSetupInfos &head, Word oldPort,
                                                          int gain, bool simulation) {
    try {
        ConfigPlan plan;
        ConfigSettings &s = plan.Settings;
        // Starting from the opened copy keeps the fields no control edits, such as FileDataStored,
        // at their opened values.
        s = opened;
        s.PortCOM = static_cast<Word>(f.SpinEditCOM);
        s.OverBlueTooth = f.CheckBoxBlueTooth;
        // The reads run in this order, so when several controls are bad, the refusal names the
        // first of them here.
        s.OffsetLevelLight = readFloat(f.NumberEditDCphoto, "NumberEditDCphoto");
        s.InterVal_Rec_EEPROM = IndexToRecIntervalSec(f.ComboBoxInterval);
        s.RangeDateDisplay = IndexToDisplayDays(f.ComboBoxAffData);
        s.TimeMinIntSavDatas =
            readInteger(f.NumberEditAutoSav, kInt32Min, kInt32Max, "NumberEditAutoSav");
        s.UnderSampleDataFactor = IndexToUnderSample(f.ComboBoxDataREC);
        s.NbMonthtoLoad = static_cast<Word>(f.SpinEditNbMonthData);
        s.VerboseLevel = IndexToLogVerbose(f.ComboBoxmessageLevel);
        // The minimum of 0 keeps a negative text from wrapping in the cast to Cardinal.
        s.InterValLightPoolSec = static_cast<Cardinal>(
            readInteger(f.NumberEditIntPhotoDiode, 0, kInt32Max, "NumberEditIntPhotoDiode"));
        s.MagniDisplay = f.CheckBoxDisplayMagn;
        s.DisableHeater = f.CheckBoxForbideHeater;
        s.CriteriaEnabled = f.CheckBoxActiveAlarm;
        s.CriteriaTempSky = readFloat(f.EditSeuilTCclose, "EditSeuilTCclose");
        // The bounds 0..255 match Byte, so the cast cannot wrap.
        s.CriteriaRH = static_cast<Byte>(readInteger(f.EditRHClose, 0, 255, "EditRHClose"));
        s.CriteriaWind =
            static_cast<Byte>(readInteger(f.NumberEditWindClose, 0, 255, "NumberEditWindClose"));
        s.CriteriaLight = f.CheckBoxAlarm_dayNight;
        s.SeuilVeryCloudy = readInteger(f.NumberEditSeuilVeryCloudy, kInt32Min, kInt32Max,
                                        "NumberEditSeuilVeryCloudy");
        s.SeuilCloudy =
            readInteger(f.NumberEditSeuilCloudy, kInt32Min, kInt32Max, "NumberEditSeuilCloudy");
        s.SeuilVeryWindy_km =
            readInteger(f.NumberEditVeryWindy, kInt32Min, kInt32Max, "NumberEditVeryWindy");
        s.SeuilWindy_km = readInteger(f.NumberEditWindy, kInt32Min, kInt32Max, "NumberEditWindy");
        // The radio index is clamped to 0..2 before the enum cast: -1 gives 0 and 5 gives 2.
        s.FileVAvuvArezovVersion =
            static_cast<TFileVersionDataCS>(f.RadioGroupBoltwood < 0   ? 0
                                            : f.RadioGroupBoltwood > 2 ? 2
                                                                       : f.RadioGroupBoltwood);
        // Runs after the version is set, because weatherFileName checks the name only when a file
        // is written.
        s.BoltWoodFileName = weatherFileName(f.EditFileNameCS_sav, s.FileVAvuvArezovVersion);
        s.RH_Correction = readFloat(f.NumberEditRHcor, "NumberEditRHcor");
        s.Sound_on_goodCond = f.EditSoundFile_GoodCond;
        s.Sound_on_BadCond = f.EditSoundFile_BadCond;
        s.Sound_at_RelayClose = f.EditPlaySoundRelay;
        s.Soft_OnRelayClose = f.EditSoftStartOnrelayClose;

        // The first read uses 0..65535, so an unchanged gain outside 450..900, as the head may
        // report, passes.
        const int newGain = readInteger(f.NumberEditGain_IR, 0, 65535, "NumberEditGain_IR");
        if (newGain != gain) {
            // Only the gain the dialog opened with passes outside the bounds a user may ask for.
            readInteger(f.NumberEditGain_IR, kTypedInfraredGain.Min, kTypedInfraredGain.Max,
                        "NumberEditGain_IR");
            // A plan gets a stage-2 setting, and so a SetIR order, only here; an unchanged gain
            // leaves NewStage2Pot empty.
            plan.NewStage2Pot = stage2PotForGain(newGain, head.SetupInfos_HW.Gain_stage1_IR);
        }
        plan.PortChanged = s.PortCOM != oldPort;
        if (simulation) {
            plan.Orders = {TCom_SetDate};
        } else {
            // Setup follows the date order, and SetIR comes last.
            plan.Orders = {TCom_SetDate, TCom_Setup};
            if (plan.NewStage2Pot)
                plan.Orders.push_back(TCom_SetIR);
        }
        return plan;
    } catch (const Refused &refused) {
        // The partly filled plan is dropped, so a refusal carries no settings.
        return refused.refusal;
    }
}
