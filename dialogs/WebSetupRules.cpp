/*
 * Moves the web-publishing settings between their stored record, the dialog's control texts and
 * the settings store. WebFormFromSettings turns each number into decimal text for its edit.
 * ReadWebSetup checks the fields in a fixed order (host, login, password, remote folder, interval,
 * JPEG level, image sides) and stops at the first fault, naming its control. The settings are
 * filled into a local record, so a refused "Ok" leaves the caller's settings as they were.
 * WriteWebSetup stores an accepted record as one batch and leaves out the password.
 */
#include "dialogs/WebSetupRules.h"

#include "model/InterfaceText.h"
#include "model/NumberText.h"
#include "model/RegistryKeys.h"
#include "model/SettingsStore.h"
#include "webpublish/FtpJob.h"

#include <QtGlobal>

namespace {

// The whole text as an integer in min..max.
std::optional<std::int64_t> integerIn(const std::string &text, std::int64_t min, std::int64_t max) {
    // The bounds are inclusive: integerIn("65535", 0, 65535) gives 65535, while "65536" or "-1"
    // gives nothing.
    std::int64_t value = 0;
    if (!TryStrToInt64(text, value) || value < min || value > max)
        return std::nullopt;
    return value;
}

} // namespace

WebSetupForm WebFormFromSettings(const TSetupWebPublish &web) {
    WebSetupForm f;
    f.CheckBoxEnabled = web.Enabled;
    f.EditIP = web.HostName;
    f.Editlogin = web.login;
    f.Editpass = web.PassWord;
    f.Editrepremote = web.RemotePath;
    f.NumberEditIntervallsec = Format("%d", web.IntervallSec);
    f.CheckBoxFTp_Passive = web.PassiveFTP;
    f.NumberEditX_Gr = Format("%d", web.Lx_AllGraphs);
    f.NumberEditY_Gr = Format("%d", web.Ly_AllGraphs);
    f.NumberEditX_SpeedWind = Format("%d", web.Lx_GrWspeed);
    f.NumberEditY_SpeedWind = Format("%d", web.Ly_GrWspeed);
    f.NumberEditL_windDir = Format("%d", web.L_GrWDir);
    f.TrackBarJpegCompress = web.CompressionLevelJPEG;
    return f;
}

// "%%" prints a literal percent sign after the quality.
std::string JpegQualityText(int quality) {
    return Format(TrText("TFormWebSetup", " Compression Jpeg : %d%%"), quality);
}

std::variant<TSetupWebPublish, WebSetupRefusal> ReadWebSetup(const WebSetupForm &f) {
    TSetupWebPublish web;
    web.Enabled = f.CheckBoxEnabled;
    // The host is checked first and with a message of its own, so a bad host name hides any later
    // fault.
    if (CheckHostName(f.EditIP) != FtpTextFault::None)
        return WebSetupRefusal{TrText("TFormWebSetup",
                                      "Le nom d'hôte ne doit contenir ni blanc, ni \"/\", ni "
                                      "\"@\", ni retour à la ligne."),
                               "EditIP"};
    // The members are references into the form, and the messages are only marked here; TrText
    // translates the one that is returned.
    const struct {
        const std::string &text;
        const char *refusal; // marked for translation
        const char *control;
    } texts[] = {
        {f.Editlogin,
         QT_TRANSLATE_NOOP("TFormWebSetup",
                           "L'utilisateur ne doit contenir aucun retour à la ligne."),
         "Editlogin"},
        {f.Editpass,
         QT_TRANSLATE_NOOP("TFormWebSetup",
                           "Le mot de passe ne doit contenir aucun retour à la ligne."),
         "Editpass"},
        {f.Editrepremote,
         QT_TRANSLATE_NOOP("TFormWebSetup",
                           "Le répertoire distant ne doit contenir aucun retour à la ligne."),
         "Editrepremote"},
    };
    // The array's order decides which control a refusal names when more than one text has a line
    // break.
    for (const auto &t : texts)
        if (CheckFtpText(t.text) != FtpTextFault::None)
            return WebSetupRefusal{TrText("TFormWebSetup", t.refusal), t.control};
    // The texts are copied only after all four have passed their checks.
    web.HostName = f.EditIP;
    web.login = f.Editlogin;
    web.PassWord = f.Editpass;
    web.RemotePath = f.Editrepremote;

    // With the form's default "300" this gives 300; "70000" or "-5" is refused with the 0..65535
    // message.
    const auto interval = integerIn(f.NumberEditIntervallsec, 0, kWebIntervalMax);
    if (!interval)
        return WebSetupRefusal{
            Format(TrText("TFormWebSetup", "L'intervalle de mise à jour doit être un nombre "
                                           "entier de secondes de 0 à %d."),
                   kWebIntervalMax),
            "NumberEditIntervallsec"};
    web.IntervallSec = static_cast<Cardinal>(*interval);
    web.PassiveFTP = f.CheckBoxFTp_Passive;
    // The track bar gives a number, not text, so only its 1..100 range is checked.
    if (f.TrackBarJpegCompress < 1 || f.TrackBarJpegCompress > 100)
        return WebSetupRefusal{
            TrText("TFormWebSetup", "La compression JPEG doit être de 1 à 100 %."),
            "TrackBarJpegCompress"};
    web.CompressionLevelJPEG = static_cast<Byte>(f.TrackBarJpegCompress);

    // Each field is a reference into the local record, so the loop below writes every side
    // straight into it.
    const struct {
        const std::string &text;
        std::int32_t &field;
        const char *control;
    } sizes[] = {
        {f.NumberEditX_Gr, web.Lx_AllGraphs, "NumberEditX_Gr"},
        {f.NumberEditY_Gr, web.Ly_AllGraphs, "NumberEditY_Gr"},
        {f.NumberEditX_SpeedWind, web.Lx_GrWspeed, "NumberEditX_SpeedWind"},
        {f.NumberEditY_SpeedWind, web.Ly_GrWspeed, "NumberEditY_SpeedWind"},
        {f.NumberEditL_windDir, web.L_GrWDir, "NumberEditL_windDir"},
    };
    for (const auto &s : sizes) {
        // "99" is refused and "100" or "10000" accepted, because both bounds are inclusive.
        const auto pixels = integerIn(s.text, kWebImageMin, kWebImageMax);
        if (!pixels)
            return WebSetupRefusal{
                Format(TrText("TFormWebSetup", "La taille d'une image doit être un nombre "
                                               "entier de pixels de %d à %d."),
                       kWebImageMin, kWebImageMax),
                s.control};
        s.field = static_cast<std::int32_t>(*pixels);
    }
    return web;
}

// Editpass is read by ReadWebSetup but never written here.
void WriteWebSetup(TDatabaseRegistry &store, const TSetupWebPublish &web) {
    using namespace RegSetting;
    // One update of the file for the whole section.
    TDatabaseRegistry::Batch batch(store);
    // Every write below falls inside the batch, which ends when the function returns.
    store.write(WebpublishEnabled, web.Enabled);
    store.write(Hostname, web.HostName);
    store.write(Login, web.login);
    store.write(RemotePath, web.RemotePath);
    store.write(intervallSec, web.IntervallSec);
    store.write(JpegCompress, web.CompressionLevelJPEG);
    store.write(PassiveFTP, web.PassiveFTP);
    store.write(Lx_AllGraphs, web.Lx_AllGraphs);
    store.write(Ly_AllGraphs, web.Ly_AllGraphs);
    store.write(Lx_GrWspeed, web.Lx_GrWspeed);
    store.write(Ly_GrWspeed, web.Ly_GrWspeed);
    store.write(L_GrWDir, web.L_GrWDir);
}
