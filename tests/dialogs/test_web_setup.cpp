// The web-publishing dialog: its rules without a window (every field checked before any is
// taken, the section written without the password), and its window (the size buttons, the
// quality text, an "Ok" refused for a wrong field).
#include "dialogs/FormWebSetup.h"
#include "dialogs/NumberEdit.h"
#include "dialogs/WebSetupRules.h"

#include "tests/support/ModalBoxes.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"
#include "tests/support/WindowTestKit.h"

#include "model/RegistryKeys.h"
#include "model/SettingsStore.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Every field is set, each to a value a default object would not have, so a round trip that drops
// or swaps a field shows in SameSettings.
TSetupWebPublish sampleSettings() {
    TSetupWebPublish web;
    web.Enabled = true;
    web.HostName = "ftp.observatoire.example";
    web.login = "meteo";
    web.PassWord = "Ciel-clair!42";
    web.RemotePath = "\\www\\images";
    web.PassiveFTP = false;
    web.IntervallSec = 300;
    web.CompressionLevelJPEG = 85;
    web.Lx_AllGraphs = 815;
    web.Ly_AllGraphs = 525;
    web.Lx_GrWspeed = 575;
    web.Ly_GrWspeed = 450;
    web.L_GrWDir = 465;
    return web;
}

// Compares field by field the thirteen fields sampleSettings sets.
bool SameSettings(const TSetupWebPublish &a, const TSetupWebPublish &b) {
    return a.Enabled == b.Enabled && a.HostName == b.HostName && a.login == b.login &&
           a.PassWord == b.PassWord && a.RemotePath == b.RemotePath &&
           a.PassiveFTP == b.PassiveFTP && a.IntervallSec == b.IntervallSec &&
           a.CompressionLevelJPEG == b.CompressionLevelJPEG && a.Lx_AllGraphs == b.Lx_AllGraphs &&
           a.Ly_AllGraphs == b.Ly_AllGraphs && a.Lx_GrWspeed == b.Lx_GrWspeed &&
           a.Ly_GrWspeed == b.Ly_GrWspeed && a.L_GrWDir == b.L_GrWDir;
}

} // namespace

TEST(WebSetupRules, TheFormGivesBackTheSettingsItWasFilledWith) {
    const TSetupWebPublish web = sampleSettings();
    // The form holds the edits' texts as strings and the slider position as a number. Reading it
    // back must give the same settings.
    const WebSetupForm form = WebFormFromSettings(web);
    EXPECT_EQ(form.NumberEditIntervallsec, "300");
    EXPECT_EQ(form.NumberEditL_windDir, "465");
    EXPECT_EQ(form.TrackBarJpegCompress, 85);
    const auto read = ReadWebSetup(form);
    ASSERT_TRUE(std::holds_alternative<TSetupWebPublish>(read));
    EXPECT_TRUE(SameSettings(std::get<TSetupWebPublish>(read), web));
    // Shows the caption format the slider's label takes, with its leading blank.
    EXPECT_EQ(JpegQualityText(95), " Compression Jpeg : 95%");
}

TEST(WebSetupRules, EveryFieldIsCheckedBeforeAnyIsTaken) {
    struct Case {
        const char *what;
        std::function<void(WebSetupForm &)> change;
        const char *control; // nullptr: accepted
    };
    // The accepted ranges are: interval 0 to 65535, image sides 100 to 10000, quality above 0, a
    // host with no login, path or blank, a login and password with no line break, and a folder
    // with no NUL. A password may still hold blanks and accents.
    const Case cases[] = {
        {"interval of 0 (publishing paused)", [](auto &f) { f.NumberEditIntervallsec = "0"; },
         nullptr},
        {"interval of 65535", [](auto &f) { f.NumberEditIntervallsec = "65535"; }, nullptr},
        {"interval read back as 16 bits", [](auto &f) { f.NumberEditIntervallsec = "65536"; },
         "NumberEditIntervallsec"},
        {"negative interval", [](auto &f) { f.NumberEditIntervallsec = "-1"; },
         "NumberEditIntervallsec"},
        {"empty interval", [](auto &f) { f.NumberEditIntervallsec = ""; },
         "NumberEditIntervallsec"},
        {"smallest image", [](auto &f) { f.NumberEditX_Gr = "100"; }, nullptr},
        {"largest image", [](auto &f) { f.NumberEditL_windDir = "10000"; }, nullptr},
        {"image too small", [](auto &f) { f.NumberEditY_Gr = "99"; }, "NumberEditY_Gr"},
        {"image too large", [](auto &f) { f.NumberEditX_SpeedWind = "2000000000"; },
         "NumberEditX_SpeedWind"},
        {"image size not a number", [](auto &f) { f.NumberEditY_SpeedWind = "5OO"; },
         "NumberEditY_SpeedWind"},
        {"empty rose side", [](auto &f) { f.NumberEditL_windDir = ""; }, "NumberEditL_windDir"},
        {"quality 0", [](auto &f) { f.TrackBarJpegCompress = 0; }, "TrackBarJpegCompress"},
        {"IPv6 host", [](auto &f) { f.EditIP = "2001:db8::21"; }, nullptr},
        {"host with a login", [](auto &f) { f.EditIP = "meteo@ftp.example"; }, "EditIP"},
        {"host with a path", [](auto &f) { f.EditIP = "ftp.example/www"; }, "EditIP"},
        {"host with a blank", [](auto &f) { f.EditIP = "ftp example"; }, "EditIP"},
        {"login with a line break", [](auto &f) { f.Editlogin = "meteo\r\nDELE x"; }, "Editlogin"},
        {"password with a line break", [](auto &f) { f.Editpass = "a\nb"; }, "Editpass"},
        {"folder with a NUL", [](auto &f) { f.Editrepremote = std::string("www\0x", 5); },
         "Editrepremote"},
        {"password with blanks and accents", [](auto &f) { f.Editpass = "mot de passe été"; },
         nullptr},
    };
    for (const Case &c : cases) {
        // Each case starts from a fresh form, so exactly one field is wrong in each.
        WebSetupForm form = WebFormFromSettings(sampleSettings());
        c.change(form);
        const auto read = ReadWebSetup(form);
        if (c.control == nullptr) {
            EXPECT_TRUE(std::holds_alternative<TSetupWebPublish>(read)) << c.what;
            continue;
        }
        // An ASSERT here stops at the first wrongly accepted case, since std::get below would
        // throw on the other alternative.
        ASSERT_TRUE(std::holds_alternative<WebSetupRefusal>(read)) << c.what;
        EXPECT_EQ(std::get<WebSetupRefusal>(read).Control, c.control) << c.what;
        EXPECT_FALSE(std::get<WebSetupRefusal>(read).Message.empty()) << c.what;
    }
}

TEST(WebSetupRules, TheSectionIsWrittenWithoutThePassword) {
    // Writes into a registry file in a test folder of its own, then reads each field back through
    // the same store.
    const std::string file = MakeTestFolder("websetup") + "/Brumacast.reg";
    TDatabaseRegistry store(TRegStoreLocation{file});
    const TSetupWebPublish web = sampleSettings();
    WriteWebSetup(store, web);
    TSetupWebPublish back;
    using namespace RegSetting;
    EXPECT_TRUE(store.read(WebpublishEnabled, back.Enabled));
    EXPECT_TRUE(store.read(Hostname, back.HostName));
    EXPECT_TRUE(store.read(Login, back.login));
    EXPECT_TRUE(store.read(RemotePath, back.RemotePath));
    EXPECT_TRUE(store.read(PassiveFTP, back.PassiveFTP));
    EXPECT_TRUE(store.read(intervallSec, back.IntervallSec));
    EXPECT_TRUE(store.read(JpegCompress, back.CompressionLevelJPEG));
    EXPECT_TRUE(store.read(Lx_AllGraphs, back.Lx_AllGraphs));
    EXPECT_TRUE(store.read(Ly_AllGraphs, back.Ly_AllGraphs));
    EXPECT_TRUE(store.read(Lx_GrWspeed, back.Lx_GrWspeed));
    EXPECT_TRUE(store.read(Ly_GrWspeed, back.Ly_GrWspeed));
    EXPECT_TRUE(store.read(L_GrWDir, back.L_GrWDir));
    // The password is copied in so SameSettings compares every other field. It must be absent both
    // as a key and as text anywhere in the file.
    back.PassWord = web.PassWord;
    EXPECT_TRUE(SameSettings(back, web));
    std::string pass;
    EXPECT_FALSE(store.read(Pass, pass));
    EXPECT_EQ(ReadFileText(file).find(web.PassWord), std::string::npos);
}

TEST(WebSetupDialog, ControlsFollowTheirValuesAndTheSizeButtonsCopyTheSizesOnScreen) {
    TFormWebSetup dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Configuration de la publication Web"));
    auto *quality = FindNamed<QSlider>(dialog, "TrackBarJpegCompress");
    auto *qualityText = FindNamed<QLabel>(dialog, "StaticTextJpeg");
    // The slider's range and the label's starting text are checked on a dialog that has not yet
    // had any form set.
    EXPECT_EQ(quality->minimum(), 1);
    EXPECT_EQ(quality->maximum(), 100);
    EXPECT_EQ(qualityText->text(), QStringLiteral(" Compression Jpeg : 95%"));
    EXPECT_EQ(FindNamed<QLineEdit>(dialog, "Editpass")->echoMode(), QLineEdit::Password);
    for (const char *name : {"NumberEditX_Gr", "NumberEditY_Gr", "NumberEditL_windDir",
                             "NumberEditX_SpeedWind", "NumberEditY_SpeedWind"}) {
        auto *edit = FindNamed<TNumberEdit>(dialog, name);
        EXPECT_EQ(edit->MinValue(), 100) << name;
        EXPECT_EQ(edit->MaxValue(), 10000) << name;
    }
    EXPECT_EQ(FindNamed<TNumberEdit>(dialog, "NumberEditIntervallsec")->MaxValue(), 65535);

    // Opening at the default position still shows the stored quality's text.
    WebSetupForm form = WebFormFromSettings(sampleSettings());
    form.TrackBarJpegCompress = 95;
    // The label is cleared and the slider is given the value it already holds. QSlider emits
    // valueChanged only on a change, so the text seen next must come from setForm itself.
    qualityText->clear();
    dialog.setForm(form);
    EXPECT_EQ(qualityText->text(), QStringLiteral(" Compression Jpeg : 95%"));
    EXPECT_EQ(dialog.form(), form);
    // Moving the slider updates the label through its value signal.
    quality->setValue(42);
    EXPECT_EQ(qualityText->text(), QStringLiteral(" Compression Jpeg : 42%"));

    // Sets the sizes as the graphs have them on screen. Each button copies its graph's sizes into
    // the edits, and the wind-speed button copies both sides.
    dialog.LX_AllGraphs = 990;
    dialog.LY_AllGraphs = 512;
    dialog.L_GraphWindDir = 433;
    dialog.LX_GraphWindSpeed = 560;
    dialog.LY_GraphWindSpeed = 433;
    FindNamed<QPushButton>(dialog, "ButtonCurrentSizeGraph")->click();
    FindNamed<QPushButton>(dialog, "ButtonCurrentWindDirSize")->click();
    FindNamed<QPushButton>(dialog, "ButtonWindSpeedSize")->click();
    const WebSetupForm copied = dialog.form();
    EXPECT_EQ(copied.NumberEditX_Gr, "990");
    EXPECT_EQ(copied.NumberEditY_Gr, "512");
    EXPECT_EQ(copied.NumberEditL_windDir, "433");
    EXPECT_EQ(copied.NumberEditX_SpeedWind, "560");
    EXPECT_EQ(copied.NumberEditY_SpeedWind, "433");
}

TEST(WebSetupDialog, OkWithAWrongFieldIsRefusedAndTheDialogStaysOpen) {
    TFormWebSetup dialog;
    dialog.setForm(WebFormFromSettings(sampleSettings()));
    dialog.open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    FindNamed<QLineEdit>(dialog, "EditIP")->setText(QStringLiteral("meteo@ftp.example"));
    // accept is queued because the refusal raises a message that blocks until it is closed.
    // closeNextBox waits for it and closes it.
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.accept(); });
    EXPECT_TRUE(closeNextBox(5000).contains(QStringLiteral("hôte")));
    EXPECT_TRUE(dialog.isVisible());
    // After the refusal the result is still 0, the dialog is open, and the focus is on the field
    // that was refused.
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(dialog.focusWidget(), FindNamed<QWidget>(dialog, "EditIP"));

    FindNamed<QLineEdit>(dialog, "EditIP")->setText(QStringLiteral("ftp.example"));
    // With the host fixed, accept raises no message and closes the dialog as accepted.
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}
