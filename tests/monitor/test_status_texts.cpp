// Texts of the serial-link status panel and of the status bar.
#include "monitor/StatusTexts.h"

#include "model/Errors.h"

#include <gtest/gtest.h>

namespace {

TEST(StatusTexts, LongTextGetsTheMarkerAndTheHintTellsWhen) {
    // This time has seconds, so the hint shows the time after the date. At midnight (the last
    // check) the hint shows the date alone.
    const TDateTime now = EncodeDateTime(2010, 4, 4, 6, 40, 56, 0);
    const std::string ninety(90, 'x');
    ComStatusView view = MakeComStatus(ninety, true, now);
    // Ninety characters are more than 80, so the text gets the "...." marker in front.
    EXPECT_EQ(view.Text, "...." + ninety);
    EXPECT_EQ(view.Hint, "Affiché à 04/04/2010 06:40:56");
    EXPECT_TRUE(view.Error);
    // Counted in characters: 80 accented letters are not "longer than 80".
    std::string accented;
    for (int i = 0; i < 80; ++i)
        accented += "é";
    EXPECT_EQ(MakeComStatus(accented, false, now).Text, accented);
    EXPECT_EQ(MakeComStatus("Ok", false, EncodeDate(2010, 4, 4)).Hint, "Affiché à 04/04/2010");
}

TEST(StatusTexts, VersionPanels) {
    TSetupInfos_Hardware hw = DefaultSetupInfos().SetupInfos_HW;
    hw.Version = "v2.3";
    StatusBarTexts texts = VersionTexts(hw);
    EXPECT_EQ(texts.Panel0, "Version -> v2.3");
    EXPECT_EQ(texts.Panel1, ""); // the head reported no recording setup
    EXPECT_EQ(texts.Panel2, "");

    hw.InterVal_Rec_EEPROM.Valid = true;
    // The panel reads 25 records for an address of 17 × 25.
    hw.AdresseEEPROM.Value = 17 * 25;
    EXPECT_EQ(VersionTexts(hw).Panel1, " -> 25 enregistrements");
    // A negative address makes VersionTexts throw ERangeError instead of showing a count.
    hw.AdresseEEPROM.Value = -1;
    EXPECT_THROW(VersionTexts(hw), ERangeError);
}

TEST(StatusTexts, DownloadProgressAndStoredPoints) {
    ProgressView running = DownloadProgress(3, 10);
    EXPECT_FALSE(running.Finished);
    EXPECT_EQ(running.Text, "Récupère les donnée(s) EEPROM Kestrix : 3/10");
    // Progress counts as Finished only when the count reaches the total; at 3 of 10 it still shows
    // the running text.
    ProgressView done = DownloadProgress(10, 10);
    EXPECT_TRUE(done.Finished);
    EXPECT_EQ(done.Text, "A récupéré 10 donnée(s) EEPROM Kestrix");

    const TDateTime start = EncodeDateTime(2010, 4, 4, 6, 0, 0, 0);
    EXPECT_EQ(StoredPointsText(1234, false, false, start, start), "1234 données totales");
    // A 90-second wait is shown as "1.5 min", while 10 seconds stays in seconds. The third
    // argument chooses "en cours" over "en attente".
    EXPECT_EQ(StoredPointsText(5, true, false, start, start + 90 * OneSecond),
              "5 données totales   Transfert FTP en attente (1.5 min)");
    EXPECT_EQ(StoredPointsText(5, true, true, start, start + 10 * OneSecond),
              "5 données totales   Transfert FTP en cours (10 sec)");
}

} // namespace
