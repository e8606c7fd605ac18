// The JPEG writer: a baseline JFIF stream whose quantisation follows the quality, read back by
// an independent decoder, written atomically, and errors reported instead of ending the program.
#include "graphs/JpegWriter.h"
#include "model/Errors.h"
#include "tests/support/TestHome.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The red top-left quarter spans columns 0 to 31 and rows 0 to 23. The pixels sampled later, (8,
// 8) and (56, 40), lie far from the red–black boundary, so JPEG blurring along that edge does not
// reach them.
QImage testPicture() {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 0));
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    return image;
}

// The 64 values of the first (luminance) quantisation table in the stream.
std::vector<int> firstQuantisationTable(const std::vector<std::uint8_t> &jpeg) {
    // The scan looks for the DQT marker FF DB. The next two bytes give the segment length, byte
    // i+4 holds the precision and table id, and the 64 values follow it. The loop bound ensures
    // all 64 fit in the stream, and an empty result fails the size check in the caller.
    for (std::size_t i = 0; i + 5 + 64 <= jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDB) {
            const std::uint8_t precisionAndId = jpeg[i + 4];
            EXPECT_EQ(precisionAndId, 0x00); // 8-bit table 0: baseline
            return std::vector<int>(jpeg.begin() + static_cast<long>(i) + 5,
                                    jpeg.begin() + static_cast<long>(i) + 5 + 64);
        }
    return {};
}

std::vector<std::string> filesIn(const std::string &folder) {
    std::vector<std::string> names;
    if (DIR *dir = opendir(folder.c_str())) {
        while (dirent *e = readdir(dir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.emplace_back(e->d_name);
        closedir(dir);
    }
    return names;
}

} // namespace

TEST(JpegWriter, WritesABaselineJfifStreamThatReadsBack) {
    const std::vector<std::uint8_t> bytes = EncodeJpeg(testPicture(), 90);
    ASSERT_GT(bytes.size(), 20u);
    // The stream starts with SOI (FF D8) and then APP0 (FF E0), whose segment length is 16 and
    // whose identifier is "JFIF" followed by a zero byte.
    const std::vector<std::uint8_t> start(bytes.begin(), bytes.begin() + 11);
    EXPECT_EQ(start, (std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I',
                                                'F', 0x00}));
    EXPECT_EQ(bytes[bytes.size() - 2], 0xFF);
    EXPECT_EQ(bytes.back(), 0xD9);
    // Baseline: a start-of-frame 0 marker, no progressive frame.
    bool sof0 = false;
    // In entropy-coded data, any FF byte is followed by a stuffed 00, so finding FF C0 means a
    // real start-of-frame marker.
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
        sof0 = sof0 || (bytes[i] == 0xFF && bytes[i + 1] == 0xC0);
    EXPECT_TRUE(sof0);

    QImage back;
    ASSERT_TRUE(back.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "JPG"));
    EXPECT_EQ(back.size(), QSize(64, 48));
    const QColor red = back.pixelColor(8, 8);
    const QColor black = back.pixelColor(56, 40);
    EXPECT_GT(red.red(), 230);
    EXPECT_LT(red.green(), 30);
    EXPECT_LT(black.red() + black.green() + black.blue(), 30);
}

TEST(JpegWriter, QuantisationTableFollowsTheQuality) {
    struct Case {
        int quality;
        int dcStep; // the standard luminance table's 16 scaled by the quality
    };
    // The expected values follow libjpeg's scaling: a quality below 50 gives 5000/q percent,
    // otherwise 200 - 2q percent. The value is then (16 x percent + 50) / 100, clamped to 1..255.
    // For example, quality 10 gives 500 percent and (8000 + 50) / 100 = 80, quality 90 gives 20
    // percent and 370 / 100 = 3, and quality 1 gives 800, which clamps to 255.
    for (const Case k : {Case{1, 255}, Case{10, 80}, Case{50, 16}, Case{90, 3}, Case{100, 1}}) {
        const std::vector<int> table = firstQuantisationTable(EncodeJpeg(testPicture(), k.quality));
        ASSERT_EQ(table.size(), 64u) << k.quality;
        EXPECT_EQ(table[0], k.dcStep) << k.quality;
    }
    const std::vector<int> best = firstQuantisationTable(EncodeJpeg(testPicture(), 100));
    EXPECT_EQ(best, std::vector<int>(64, 1));
    EXPECT_GT(EncodeJpeg(testPicture(), 100).size(), EncodeJpeg(testPicture(), 5).size());
}

TEST(JpegWriter, BadInputRaisesInsteadOfEndingTheProgram) {
    // Accepted qualities run from 1 to 100; values on either side of that range raise ERangeError.
    EXPECT_THROW(EncodeJpeg(testPicture(), 0), ERangeError);
    EXPECT_THROW(EncodeJpeg(testPicture(), 101), ERangeError);
    // libjpeg's own handler would call exit() for an empty picture.
    try {
        // The error must surface as an Exception whose message names JPEG, so the catch clause can
        // check its text.
        EncodeJpeg(QImage(), 80);
        FAIL() << "an empty picture was encoded";
    } catch (const Exception &e) {
        EXPECT_NE(e.Message().find("JPEG"), std::string::npos) << e.Message();
    }
}

TEST(JpegWriter, SaveReplacesTheFileAtomicallyAndReportsAnUnwritableFolder) {
    const std::string folder = MakeTestFolder("jpeg");
    const std::string file = folder + "/last_SkyCloud.jpg";
    {
        QFile old(QString::fromStdString(file));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    SaveImageToJpeg(testPicture(), file, 75);
    QImage back(QString::fromStdString(file));
    EXPECT_EQ(back.size(), QSize(64, 48));
    // After the save, the only entry in the folder is the target, so any temporary file must have
    // been renamed or removed.
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"last_SkyCloud.jpg"}); // no temporary left
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    // The saved file is given mode 0644, whatever mode the earlier file had.
    EXPECT_EQ(info.st_mode & 0777, 0644u);

    EXPECT_THROW(SaveImageToJpeg(testPicture(), folder + "/missing/x.jpg", 75), EInOutError);
    // A name that cannot be replaced (a folder holds it): an error, and no temporary left.
    const std::string blocked = MakeTestFolder("jpeg-blocked");
    // A folder with the target's name makes the replacement fail, and the folder must remain the
    // only entry afterwards.
    ASSERT_EQ(mkdir((blocked + "/last_Temp.jpg").c_str(), 0700), 0);
    EXPECT_THROW(SaveImageToJpeg(testPicture(), blocked + "/last_Temp.jpg", 75), EInOutError);
    EXPECT_EQ(filesIn(blocked), std::vector<std::string>{"last_Temp.jpg"});

    const std::string readOnly = MakeTestFolder("jpeg-ro");
    // With mode 0500, the folder can be read and entered but not written to. The access check
    // skips the test when the process's rights override that restriction.
    ASSERT_EQ(chmod(readOnly.c_str(), 0500), 0);
    if (access((readOnly + "/.").c_str(), W_OK) == 0)
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    EXPECT_THROW(SaveImageToJpeg(testPicture(), readOnly + "/x.jpg", 75), EInOutError);
    EXPECT_TRUE(filesIn(readOnly).empty());
}
