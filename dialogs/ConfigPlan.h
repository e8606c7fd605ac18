// The configuration dialog's rules without its window: the values its controls show, filled
// from the settings and from what the head reported, and the plan an "Ok" carries out, or the
// reason it is refused before anything changes.
#pragma once

#include "dialogs/ConfigSettings.h"
#include "sensorlink/Commands.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

// What the dialog's controls hold, by control name: item indexes, check states and texts.
struct ConfigForm {
    // "Connectivité"
    int SpinEditCOM = 1;
    bool CheckBoxBlueTooth = false;
    // "Config Kestrix"
    int ComboBoxInterval = 2;
    bool CheckBoxForbideHeater = false;
    std::string NumberEditIntPhotoDiode = "60";
    std::string NumberEditDCphoto = "0.0025";
    std::string NumberEditGain_IR = "505";
    std::string NumberEditRHcor = "1.0";
    std::string StaticTextIntDate = "-";
    std::string StaticTextSecElapsed = "-";
    // "Fichiers de sortie"
    std::string StaticTextDataStored = "-";
    std::string StaticTextDataStoredHint;
    std::string NumberEditAutoSav = "30";
    int ComboBoxDataREC = 0;
    int SpinEditNbMonthData = 1;
    int RadioGroupBoltwood = 0;
    std::string EditFileNameCS_sav;
    std::string LabelPath = "....";
    std::string LabelPathHint;
    // "Affichages"
    int ComboBoxAffData = 0;
    bool CheckBoxDisplayMagn = false;
    // "Logs/Journaux"
    int ComboBoxmessageLevel = 0;
    // "Critères fermeture urgence"
    bool CheckBoxActiveAlarm = false;
    std::string EditSeuilTCclose = "-20";
    std::string EditRHClose = "80";
    std::string NumberEditWindClose = "10";
    bool CheckBoxAlarm_dayNight = false;
    std::string EditPlaySoundRelay;
    std::string EditSoftStartOnrelayClose;
    // "Seuils"
    std::string NumberEditSeuilVeryCloudy = "-10";
    std::string NumberEditSeuilCloudy = "-20";
    std::string NumberEditVeryWindy = "15";
    std::string NumberEditWindy = "5";
    std::string EditSoundFile_GoodCond;
    std::string EditSoundFile_BadCond;

    bool operator==(const ConfigForm &) const = default;
};

// The overall infrared gain of two potentiometer settings, rounded; ERangeError when a setting
// lies outside 0..255, stage 1 is 0, or the product outside 0..65535.
int OverallInfraredGain(std::int32_t stage1Pot, std::int32_t stage2Pot);

// The overall gains the user may ask for. The gain the head reports may lie outside (any pair
// of its potentiometers makes one): it is confirmed as it stands.
struct InfraredGainBounds {
    int Min = 0;
    int Max = 0;
};
inline constexpr InfraredGainBounds kTypedInfraredGain{450, 900};

// The controls as the dialog opens: the settings copy, the data folder and the overall gain.
ConfigForm FormFromSettings(const ConfigSettings &settings, const std::string &dataPath, int gain);
// Completes the controls with what the head reported (its Valid values; "??" for its clock
// and running time when it did not answer), the wished values elsewhere. The overall gain
// follows the head's settings when both were read; `gain` is updated then.
void ShowHeadReport(ConfigForm &form, const ConfigSettings &wished, const TSetupInfos &head,
                    int &gain);

// An "Ok" that cannot be carried out: the message and the control to put right.
struct ConfigRefusal {
    std::string Message;
    std::string Control;
};

// What an accepted "Ok" does.
struct ConfigPlan {
    ConfigSettings Settings;
    bool PortChanged = false;
    std::optional<Byte> NewStage2Pot; // the infrared gain changed: stage 2 takes the rest
    std::vector<Tcommand> Orders;     // sent to the head, in this order
    bool operator==(const ConfigPlan &) const = default;
};

// Reads the controls into the settings opened with (`opened`). `head` is what the head has
// reported (the gains' Valid and Value), `oldPort` and `gain` the port and the overall gain
// the dialog was opened with. A text that is no number, or a gain change outside
// kTypedInfraredGain or that the head cannot take (its gains never read, or out of its reach),
// is refused before anything changes.
// In simulation no head is there to take the setup or the gains: only the clock order,
// which the simulation skips, is planned.
std::variant<ConfigPlan, ConfigRefusal> PlanConfiguration(const ConfigForm &form,
                                                          const ConfigSettings &opened,
                                                          const TSetupInfos &head, Word oldPort,
                                                          int gain, bool simulation);
