// The information file "infodata.txt": golden bytes and the atomic rewrite.
#include "model/DateTime.h"
#include "model/Errors.h"
#include "model/Folders.h"
#include "model/InfoDataFile.h"
#include "tests/support/TestHome.h"

#include "tests/support/LocaleGuard.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

TcapteursInfos fullReading() {
    TcapteursInfos r;
    // This reading sets every field and marks gust and light valid, so every value line prints a
    // number.
    r.DateSysteme = EncodeDateTime(2010, 4, 4, 6, 5, 9);
    r.ValueTempDeg = -3.5f;
    r.Humidity = 87.25f;
    // 87.25 and -5.125 are exact in a float, so the expected 87.3 and -5.13 pin how a tie is
    // rounded: away from zero.
    r.DewPoint = -5.125f;
    r.ValueTempFceDeg = 1.5f;
    r.ValueSkyDeg = -21.75f;
    r.DeltaTempDeg = -18.25f;
    r.ValueCanDeg = 8.0f;
    r.RainStatus = 1;
    r.ValidWindGUST = true;
    // 5 m/s times 3.6 gives the 18.0 km/h line; a direction of 247.5 prints as 248.
    r.WindSpeedMax_ms = 5.0f;
    r.DirSpeedMax_deg = 247.5f;
    r.PowerRainDet = 35;
    r.PowerVolts = 12.25f;
    r.ValidLight = true;
    r.Lumex = 2.5;
    return r;
}

// Latin-1: B0 is the degree sign, B2 the superscript two.
const std::string kFullText = "Fileversion          = 1.01\r\n"
                              "DateYear             = 2010\r\n"
                              "DateMonth            = 4\r\n"
                              "DateDay              = 4\r\n"
                              "DateHour             = 6\r\n"
                              "DateMin              = 5\r\n"
                              "DateSec              = 9\r\n"
                              "TempExt (\xB0"
                              "C)         = -3.50\r\n"
                              "Humidity (%RH)       = 87.3\r\n"
                              "DewPoint (\xB0"
                              "C)        = -5.13\r\n"
                              "TempRainSensor (\xB0"
                              "C)  = 1.50\r\n"
                              "TempSkyIR   (\xB0"
                              "C)     = -21.75\r\n"
                              "TempDetectorIR (\xB0"
                              "C)  = 8.00\r\n"
                              "RainFall             = Yes\r\n"
                              "WindSpeedGust (km/h) = 18.0\r\n"
                              "WinDirection (\xB0)     = 248\r\n"
                              "PowerDry (%)         = 35\r\n"
                              "PowerIn (V)          = 12.25\r\n"
                              "LighLevel (Log a.u)  = 2.500\r\n"
                              "LighLevel (Mag/sec\xB2) = 6.150\r\n";

std::vector<std::string> linesOf(const std::string &text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Splits on CR LF only, so a bare LF stays inside a line and fails the comparisons.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    // The last line must end with CR LF as well; otherwise the loop stops short of the text's end.
    EXPECT_EQ(start, text.size()) << "text after the last CR LF";
    return lines;
}

} // namespace

TEST(InfoDataText, GoldenBytesInEveryLocale) {
    EXPECT_EQ(BuildInfoDataText(fullReading()), kFullText);
    // In the French locale the decimal separator is a comma, so matching bytes show the numbers do
    // not follow the locale.
    LocaleGuard french("fr_FR.UTF-8");
    ASSERT_TRUE(french.taken()) << "fr_FR.UTF-8 locale not installed";
    EXPECT_EQ(BuildInfoDataText(fullReading()), kFullText);
}

TEST(InfoDataText, NoDataVariantsAndNoRain) {
    TcapteursInfos r = fullReading();
    r.RainStatus = 0;
    r.ValidWindGUST = false;
    r.ValidLight = false;
    const std::vector<std::string> lines = linesOf(BuildInfoDataText(r));
    // Twenty lines: the seven header lines, then the thirteen values; RainFall is index 13.
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[13], "RainFall             = No");
    EXPECT_EQ(lines[14], "WindSpeedGust (km/h) = NoData");
    EXPECT_EQ(lines[15], "WinDirection (\xB0)     = NoData");
    EXPECT_EQ(lines[18], "LighLevel (Log a.u)  = NoData");
    // Only the last line keeps a blank after NoData.
    EXPECT_EQ(lines[19], "LighLevel (Mag/sec\xB2) = NoData ");
}

TEST(InfoDataText, EqualsSignInColumn22OfEveryLine) {
    // A default-constructed reading is checked too, so the column holds for no-data values as
    // well.
    for (TcapteursInfos r : {fullReading(), TcapteursInfos{}}) {
        const std::vector<std::string> lines = linesOf(BuildInfoDataText(r));
        ASSERT_EQ(lines.size(), 20u);
        for (const std::string &line : lines) {
            // At least 23 characters, so substr(20, 3) always has its three characters.
            ASSERT_GE(line.size(), 23u) << line;
            // Every label is padded to 20 bytes, the equals sign at index 21. "LighLevel
            // (Mag/sec²)" fills exactly 20 because ² is one Latin-1 byte.
            EXPECT_EQ(line.substr(20, 3), " = ") << line;
        }
    }
}

TEST(InfoDataFile, RewrittenWholeThroughARename) {
    const std::string folder = MakeTestFolder("infodata");
    DataPath = folder + "/";
    const fs::path file = fs::path(folder) / "infodata.txt";
    {
        std::ofstream old(file, std::ios::binary);
        // The old content is 5000 bytes, far longer than the new text, so a rewrite that left old
        // bytes behind would fail the whole-text check.
        old << std::string(5000, 'x');
    }
    WriteInfoDataFile(fullReading());
    EXPECT_EQ(ReadFileText(file), kFullText);
    // Only the file itself: no temporary left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}), 1);
    // The new file must be readable by others.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::others_read, fs::perms::others_read);
}

TEST(InfoDataFile, WriteErrorsRaiseWithTheSystemCode) {
    const std::string folder = MakeTestFolder("infodata-missing");
    // The data folder does not exist, so the write must raise with ENOENT and name the file.
    DataPath = folder + "/gone/";
    try {
        WriteInfoDataFile(fullReading());
        ADD_FAILURE() << "no error";
    } catch (const EInOutError &e) {
        EXPECT_EQ(e.ErrorCode(), ENOENT);
        EXPECT_NE(e.Message().find("infodata.txt"), std::string::npos) << e.Message();
    }

    // The rename fails (a folder stands at the name): nothing else is left in the folder.
    DataPath = folder + "/";
    // A folder, with a folder inside it, stands at the file's name, so the final rename cannot
    // replace it.
    fs::create_directories(fs::path(folder) / "infodata.txt" / "inside");
    EXPECT_THROW(WriteInfoDataFile(fullReading()), EInOutError);
    // The single entry is that folder: the temporary written before the rename is gone after the
    // failure.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}), 1);
}
