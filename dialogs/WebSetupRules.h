// The web-publishing dialog's rules without its window: the values its controls show, and the
// settings an "Ok" applies, or the reason it is refused before anything changes.
#pragma once

#include "model/Records.h"

#include <optional>
#include <string>
#include <variant>

class TDatabaseRegistry;

// What the dialog's controls hold, by control name.
struct WebSetupForm {
    bool CheckBoxEnabled = false;
    std::string EditIP;
    std::string Editlogin;
    std::string Editpass;
    std::string Editrepremote;
    bool CheckBoxFTp_Passive = true;
    int TrackBarJpegCompress = 95;
    std::string NumberEditX_Gr = "500";
    std::string NumberEditY_Gr = "500";
    std::string NumberEditL_windDir = "500";
    std::string NumberEditX_SpeedWind = "500";
    std::string NumberEditY_SpeedWind = "500";
    std::string NumberEditIntervallsec = "300";

    bool operator==(const WebSetupForm &) const = default;
};

// The published images' sides (100..10000 pixels) and the interval (0..65535 s: it is read
// back as 16 bits).
constexpr int kWebImageMin = 100;
constexpr int kWebImageMax = 10000;
constexpr int kWebIntervalMax = 65535;

WebSetupForm WebFormFromSettings(const TSetupWebPublish &web);
// The quality text beside the track bar: " Compression Jpeg : 95%".
std::string JpegQualityText(int quality);

// An "Ok" that cannot be applied: the message and the control to put right.
struct WebSetupRefusal {
    std::string Message;
    std::string Control;
};

// Every field checked before any is taken: the settings the controls hold, or the first
// field that is wrong.
std::variant<TSetupWebPublish, WebSetupRefusal> ReadWebSetup(const WebSetupForm &form);

// Writes the settings under "\Webpublish", except the password (it lives in the keyring).
void WriteWebSetup(TDatabaseRegistry &store, const TSetupWebPublish &web);
