/*
 * Builds the texts of the serial-link status panel and the three status-bar panels from their
 * inputs and the translated strings. ReadingStatus reuses MakeComStatus so that its comparison
 * matches what the panel really shows.
 */
#include "monitor/StatusTexts.h"

#include "model/DataFiles.h"

#include "model/Errors.h"
#include "model/InterfaceText.h"
#include "model/ModelUtilities.h"
#include "model/NumberText.h"
#include <QString>

ComStatusView MakeComStatus(const std::string &text, bool error, TDateTime now) {
    ComStatusView view;
    // Counted in characters, not bytes: French error texts carry accents.
    const auto characters = QString::fromStdString(text).size();
    // The prefix is added in front of the full text; nothing is cut off.
    view.Text = characters > 80 ? "...." + text : text;
    view.Hint = TrText("StatusTexts", "Affiché à ") + DateTimeToStr(now);
    view.Error = error;
    return view;
}

std::optional<ComStatusLine> ReadingStatus(const std::string &weatherFileFailure,
                                           const std::string &panelText) {
    if (weatherFileFailure.empty())
        return ComStatusLine{"Ok", false};
    ComStatusLine failure{
        TrText("StatusTexts", "Erreur : fichier météo non écrit -> ") + weatherFileFailure, true};
    // The failure is formatted exactly as the panel would show it, "...." included, so an
    // identical line already on show is not written again. Only Text is compared, so the time
    // passed here has no effect.
    if (MakeComStatus(failure.Text, true, 0).Text == panelText)
        return std::nullopt;
    return failure;
}

StatusBarTexts VersionTexts(const TSetupInfos_Hardware &hw) {
    StatusBarTexts texts;
    texts.Panel0 = "Version -> " + hw.Version;
    // An empty string clears panel 2, whereas an empty optional would leave it as it is.
    texts.Panel2 = std::string();
    if (hw.InterVal_Rec_EEPROM.Valid) {
        // Checked before the cast to Cardinal, which would otherwise turn a negative address into
        // a huge one.
        if (hw.AdresseEEPROM.Value < 0)
            throw ERangeError();
        texts.Panel1 =
            " -> " +
            Format("%d", EepromRecordCount(static_cast<Cardinal>(hw.AdresseEEPROM.Value))) +
            TrText("StatusTexts", " enregistrements");
    } else
        texts.Panel1 = std::string();
    return texts;
}

ProgressView DownloadProgress(long done, long total) {
    // Any count short of the total means the download is still running; for example, 40 of 100
    // gives the "40/100" label.
    if (done != total)
        return {false,
                Format(TrText("StatusTexts", "Récupère les donnée(s) EEPROM Kestrix : %d/%d"), done,
                       total)};
    return {true, Format(TrText("StatusTexts", "A récupéré %d donnée(s) EEPROM Kestrix"), done)};
}

std::string StoredPointsText(std::size_t points, bool publishing, bool uploadRunning,
                             TDateTime uploadStart, TDateTime now) {
    std::string text = Format(TrText("StatusTexts", "%d données totales"), points);
    if (publishing)
        text += (uploadRunning ? TrText("StatusTexts", "   Transfert FTP en cours (")
                               : TrText("StatusTexts", "   Transfert FTP en attente (")) +
                SecondsToText(DaysToSeconds(now - uploadStart)) + ")";
    return text;
}
