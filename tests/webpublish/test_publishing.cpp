// The publishing timer and the image saves of the real main window (offscreen, simulated head),
// uploading to a real FTP server on 127.0.0.1 with the password in the test's own keyring.
#include "dialogs/FormWebSetup.h"
#include "monitor/GraphPages.h"
#include "monitor/MainForm_Sky.h"
#include "monitor/ThreadsAtExit.h"
#include "monitor/WebPublishing.h"

#include "tests/support/FtpTestServer.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"
#include "tests/support/WindowTestKit.h"

#include "graphs/GraphWidgets.h"
#include "graphs/TimeSeriesGraph.h"
#include "model/Folders.h"
#include "model/Log.h"
#include "model/RegistryKeys.h"
#include "model/SettingsStore.h"
#include "webpublish/FtpKeyring.h"
#include "webpublish/FtpLoaderThread.h"
#include "webpublish/FtpLog.h"
#include "webpublish/WebPassword.h"

#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>

namespace {

namespace fs = std::filesystem;

// The seven files each publishing run saves and sends.
const char *const kImages[] = {"last_WindSpeed.jpg", "last_SkyCloud.jpg", "last_SkyLight.jpg",
                               "last_Humidity.jpg",  "last_Temp.jpg",     "last_WindDisplay.jpg",
                               "last_overview.jpg"};

bool Contains(const std::string &text, const std::string &what) {
    return text.find(what) != std::string::npos;
}

// The program's day log, as opposed to the FTP day log read by FtpLog.
std::string DayLog() {
    return ReadFileText(LogPath + LogFileName());
}

std::string FtpLog() {
    return ReadFileText(LogPath + FtpLogFileName(Now()));
}

// The first three entries, in the file's zig-zag order, of the JPEG's luminance table.
std::array<int, 3> LuminanceTableStart(const std::string &jpeg) {
    for (std::size_t at = 2; at + 4 < jpeg.size();) {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(jpeg[i]); };
        if (byte(at) != 0xFF)
            break;
        const int marker = byte(at + 1);
        const std::size_t length = byte(at + 2) * 256u + byte(at + 3);
        if (marker == 0xDB && (byte(at + 4) & 0x0F) == 0)
            return {byte(at + 5), byte(at + 6), byte(at + 7)};
        // Skips the two marker bytes plus the segment's length.
        at += 2 + length;
    }
    return {-1, -1, -1};
}

// What libjpeg makes of the standard luminance table's first entries (16, 11, 12) at a quality.
std::array<int, 3> ExpectedTableStart(int quality) {
    // libjpeg's quality scaling. Quality 37 gives scale 5000/37 = 135, so 16 becomes (2160 + 50) /
    // 100 = 22, 11 becomes 15 and 12 becomes 16. Quality 100 gives scale 0, which the clamp raises
    // to 1 for each entry.
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    std::array<int, 3> table{16, 11, 12};
    for (int &v : table)
        v = std::clamp((v * scale + 50) / 100, 1, 255);
    return table;
}

// Readings every five minutes over the last day.
void FillHistory() {
    // 289 readings 5/1440 of a day apart: i = 0 is a day ago, i = 288 is now.
    const double now = Now();
    // DataStation is shared with other threads, so its points are changed only under its lock.
    std::lock_guard<std::mutex> lock(DataStation.Lock);
    DataStation.Points.clear();
    for (int i = 0; i <= 288; ++i) {
        TcapteursInfos p;
        p.DateSysteme = now - 1 + i * 5.0 / 1440;
        p.ValueSkyDeg = static_cast<Single>(-30 + 0.05 * i);
        p.ValueTempDeg = static_cast<Single>(5 + 0.02 * i);
        p.DeltaTempDeg = p.ValueSkyDeg - p.ValueTempDeg;
        p.Humidity = static_cast<Single>(40 + 0.1 * i);
        p.WindSpeedMax_ms = static_cast<Single>(2 + 0.01 * i);
        p.DirSpeedMax_deg = static_cast<Single>(i % 360);
        p.ValidWindGUST = true;
        p.Lumex = 1 + 0.01 * i;
        p.ValidLight = true;
        DataStation.Points.push_back(p);
    }
}

int ShownErrorBoxes(const QWidget &window) {
    int shown = 0;
    // Counts only boxes named "ErrorBox" that are still visible, so a closed box is not counted.
    for (auto *box : window.findChildren<QMessageBox *>(QStringLiteral("ErrorBox")))
        shown += box->isVisible() ? 1 : 0;
    return shown;
}

void CloseErrorBoxes(const QWidget &window) {
    for (auto *box : window.findChildren<QMessageBox *>(QStringLiteral("ErrorBox")))
        box->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Every file under `folder` that holds `text`.
std::vector<std::string> FilesHolding(const std::string &folder, const std::string &text) {
    std::vector<std::string> found;
    // skip_permission_denied keeps an unreadable folder from throwing and ending the search.
    for (const auto &entry :
         fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied))
        if (entry.is_regular_file() && Contains(ReadFileText(entry.path().string()), text))
            found.push_back(entry.path().string());
    return found;
}

class PublishingTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = StartWindowModules("publishing");
        setenv("BRUMACAST_POLL_SCALE", "50", 1);
        // Fresh settings per test, so publishing starts off and with default values.
        UseFreshSettings();
        FillHistory();
    }
    void TearDown() override {
        unsetenv("BRUMACAST_POLL_SCALE");
        unsetenv("BRUMACAST_FTP_PORT");
        // Stops and joins an upload that a failed test may have left running, before the history
        // it may read is cleared.
        TFTPLoaderThread::Abort();
        WaitFor([] { return !FtpInProgress.load(); });
        TFTPLoaderThread::JoinFinished();
        std::lock_guard<std::mutex> lock(DataStation.Lock);
        DataStation.Points.clear();
    }

    // Publishing on, to `server`, with the password an older version left in the settings file.
    static void ConfigurePublishing(const FtpTestServer &server, int quality) {
        using namespace RegSetting;
        // The server's port reaches the publishing through this variable; TearDown removes it.
        setenv("BRUMACAST_FTP_PORT", std::to_string(server.port()).c_str(), 1);
        DatabaseRegistry.write(WebpublishEnabled, true);
        DatabaseRegistry.write(Hostname, std::string("127.0.0.1"));
        DatabaseRegistry.write(Login, server.options().User);
        // The password is written into the settings file. The first test checks it has moved out
        // of that file into the keyring.
        DatabaseRegistry.write(Pass, server.options().Password);
        DatabaseRegistry.write(RemotePath, std::string("\\pub\\meteo"));
        // 3600 s gives a 3600000 ms timer, which never fires during a test; the tests call the
        // tick by hand.
        DatabaseRegistry.write(intervallSec, Cardinal{3600});
        DatabaseRegistry.write(JpegCompress, static_cast<Byte>(quality));
        DatabaseRegistry.write(Lx_AllGraphs, std::int32_t{640});
        DatabaseRegistry.write(Ly_AllGraphs, std::int32_t{400});
        DatabaseRegistry.write(Lx_GrWspeed, std::int32_t{575});
        DatabaseRegistry.write(Ly_GrWspeed, std::int32_t{450});
        DatabaseRegistry.write(L_GrWDir, std::int32_t{300});
        // "\\pub\\meteo" is sent as /pub/meteo, which must exist on the server.
        fs::create_directories(server.root() + "/pub/meteo");
    }

    // A simulated monitor, shown offscreen, with its graphs built.
    static std::unique_ptr<TMainForm_Sky> ShownWindow() {
        auto window = std::make_unique<TMainForm_Sky>(
            QStringList{QStringLiteral("Brumacast"), QStringLiteral("/Sim=1")});
        window->resize(1000, 720);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The graphs exist only once a resize has built them. Tests that read them must wait for
        // this.
        EXPECT_TRUE(
            WaitFor([&] { return window->graphPages().graph(GraphField::ImageSkyCl) != nullptr; }));
        return window;
    }

    std::string m_folder;
};

TEST_F(PublishingTest, TickSendsFreshImagesAtThePublishingSizesAndQuality) {
    FtpTestServer server;
    ASSERT_TRUE(server.isRunning());
    // Quality 37: the tables expected below start 22, 15, 16.
    ConfigurePublishing(server, 37);
    auto window = ShownWindow();
    EXPECT_TRUE(window->TimerFTP.isActive());
    EXPECT_EQ(window->TimerFTP.interval(), 3600000);

    window->publishing().TimerFTPTimer();
    // The stop line ends the run's log. The flag is checked next because it is cleared after that
    // line.
    ASSERT_TRUE(WaitFor([] { return Contains(FtpLog(), "> FTP stop <"); }, 60)) << FtpLog();
    ASSERT_TRUE(WaitFor([] { return !FtpInProgress.load(); }));
    EXPECT_FALSE(Contains(FtpLog(), "Failed")) << FtpLog();

    // The four time graphs take the all-graphs size, 640×400. The wind speed graph has its own
    // size, 575×450, and the wind rose is square with side L_GrWDir, 300.
    const struct {
        const char *file;
        int width, height;
    } expected[] = {
        {"last_Temp.jpg", 640, 400},      {"last_SkyLight.jpg", 640, 400},
        {"last_SkyCloud.jpg", 640, 400},  {"last_Humidity.jpg", 640, 400},
        {"last_WindSpeed.jpg", 575, 450}, {"last_WindDisplay.jpg", 300, 300},
    };
    for (const auto &e : expected) {
        const std::string local = JpegPath + e.file;
        const QImage image(QString::fromStdString(local));
        EXPECT_EQ(image.width(), e.width) << e.file;
        EXPECT_EQ(image.height(), e.height) << e.file;
        EXPECT_EQ(LuminanceTableStart(ReadFileText(local)), ExpectedTableStart(37)) << e.file;
    }
    for (const char *file : kImages) {
        const std::string local = ReadFileText(JpegPath + file);
        EXPECT_FALSE(local.empty()) << file;
        // The uploaded copy equals the local one byte for byte.
        EXPECT_EQ(ReadFileText(server.root() + "/pub/meteo/" + file), local) << file;
    }

    // The password went from the settings file to the keyring, and into no file or log.
    EXPECT_FALSE(Contains(ReadFileText(DatabaseRegistry.FileName()), "\"Pass\""));
    // No file under the test home holds the password, whether settings or logs.
    EXPECT_EQ(FilesHolding(TestHomePath(), server.options().Password), std::vector<std::string>{});
    window->close();
}

TEST_F(PublishingTest, CloseDuringAStalledUploadStopsItAtOnceAndLogsIt) {
    // The images are all in the socket buffers when the server stops reading, its commands
    // included: the upload waits for a reply that never comes, and so would its goodbye.
    FtpTestServer::Options stalls;
    // The server stops reading after 16 KiB, including its commands, so neither the reply nor the
    // goodbye ever comes.
    stalls.StallAfterBytes = 16384;
    stalls.StallControlToo = true;
    FtpTestServer server(stalls);
    ASSERT_TRUE(server.isRunning());
    ConfigurePublishing(server, 90);
    auto window = ShownWindow();
    window->publishing().TimerFTPTimer();
    // Waits up to 30 s for the server to stall, which proves the upload is under way.
    ASSERT_TRUE(WaitFor([&] { return server.stalled(); }, 30)) << FtpLog();
    EXPECT_TRUE(FtpInProgress.load());

    // While it runs, a second tick only says so, and the status bar shows it.
    window->publishing().TimerFTPTimer();
    // The second tick logs the start time of the running upload exactly once and starts nothing.
    EXPECT_EQ(CountOccurrences(DayLog(), "Ftp process already started : " +
                                             DateTimeToStr(window->publishing().DateStartFTP)),
              1u);
    ASSERT_TRUE(WaitFor([&] {
        return window->statusPanel(2)->text().contains(QStringLiteral("Transfert FTP en cours ("));
    }));

    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->TimerFTP.isActive());
    // The upload ended during the close steps, or within a second of them.
    EXPECT_TRUE(OutliveWorkerThreads(std::chrono::seconds(1)));
    // The last two lines: it was stopped, and the run's end.
    const std::string log = FtpLog();
    const std::string stopped =
        " :  -> !! Failed !! -> [Upload stopped: the program is closing]\r\n";
    const std::size_t at = log.rfind(stopped);
    ASSERT_NE(at, std::string::npos) << log;
    const std::string last = log.substr(at + stopped.size());
    // If the stop line holds no " :  -> ", std::min turns npos into the end of the string. The
    // substring is then empty and the comparison fails instead of throwing.
    EXPECT_EQ(last.substr(std::min(last.find(" :  -> "), last.size())),
              " :  -> ----------------> FTP stop <----------------------------------\r\n");
}

TEST_F(PublishingTest, TickDoesNothingWhenOffAndOnlyLogsWhileAnUploadRuns) {
    auto window = ShownWindow();
    // Publishing off: a tick writes nothing to the day log and saves no image.
    EXPECT_FALSE(SetupInfos.SetupWebPublish.Enabled); // off by default
    const std::string before = DayLog();
    window->publishing().TimerFTPTimer();
    EXPECT_EQ(DayLog(), before);
    EXPECT_FALSE(fs::exists(JpegPath + "last_Temp.jpg"));

    SetupInfos.SetupWebPublish.Enabled = true;
    // The flag is set without a thread, so each tick sees a run in progress. Each adds exactly one
    // line and saves no image. Both values are restored at the end.
    FtpInProgress = true; // an upload runs
    for (int tick = 1; tick <= 2; ++tick) {
        window->publishing().TimerFTPTimer();
        EXPECT_EQ(CountOccurrences(DayLog(), "Ftp process already started : "),
                  static_cast<std::size_t>(tick));
    }
    EXPECT_FALSE(fs::exists(JpegPath + "last_Temp.jpg"));
    FtpInProgress = false;
    SetupInfos.SetupWebPublish.Enabled = false;
}

TEST_F(PublishingTest, EachFailureOfTheTickIsShownOnceNotAtEveryTick) {
    auto window = ShownWindow();
    TSetupWebPublish &web = SetupInfos.SetupWebPublish;
    web.Enabled = true;
    // A password exists, so the failures below are not about a missing password.
    window->publishing().password().change("pas-de-serveur");
    const std::string goodFolder = JpegPath;
    struct Case {
        const char *what;
        std::function<void()> spoil;
        const char *message;
    };
    // A plain file where the image folder should be, so saving the images fails. Quality 0 and a
    // 2000000000-pixel width are refused before any image is made.
    const Case cases[] = {
        {"image folder that cannot be written",
         [&goodFolder] {
             std::ofstream(goodFolder + "plain-file") << "x";
             JpegPath = goodFolder + "plain-file/";
         },
         "last_WindDisplay.jpg"},
        {"quality out of range", [&web] { web.CompressionLevelJPEG = 0; }, "Qualité JPEG 0"},
        {"size out of range (never allocated)", [&web] { web.Lx_AllGraphs = 2000000000; },
         "2000000000 pixels"},
    };
    for (const Case &c : cases) {
        // Settings are saved and restored around each case, so the next case starts from good
        // values.
        const TSetupWebPublish saved = web;
        c.spoil();
        const std::size_t logged = CountOccurrences(DayLog(), "Publication Web -> ");
        for (int tick = 0; tick < 3; ++tick) {
            window->publishing().TimerFTPTimer();
            // No upload starts after a failed tick.
            EXPECT_FALSE(FtpInProgress.load()) << c.what;
            // Only the first tick shows a box. Once it is closed, the same failure on later ticks
            // shows none.
            if (tick == 0) {
                EXPECT_EQ(ShownErrorBoxes(*window), 1) << c.what;
                CloseErrorBoxes(*window);
            }
            EXPECT_EQ(ShownErrorBoxes(*window), 0) << c.what;
        }
        const std::string log = DayLog();
        // One log line for the three ticks: the repeated failure is logged only once.
        EXPECT_EQ(CountOccurrences(log, "Publication Web -> "), logged + 1) << c.what;
        EXPECT_TRUE(Contains(log, c.message)) << c.what << "\n" << log;
        web = saved;
        // The first case changed JpegPath. It is put back for the cases that follow.
        JpegPath = goodFolder;
    }
    web.Enabled = false;
}

TEST_F(PublishingTest, ScreenCopyWritesTheSevenPicturesAsShownAndSendsNothing) {
    auto window = ShownWindow();
    // The screen copy saves the pictures at the sizes shown on screen, at quality 100, and sends
    // nothing.
    window->findChild<QAction *>(QStringLiteral("Sauvercopiecran1"))->trigger();
    GraphPages &pages = window->graphPages();
    const std::pair<GraphField, const char *> shown[] = {
        {GraphField::ImageWindSpeed, "last_WindSpeed.jpg"},
        {GraphField::ImageSkyCl, "last_SkyCloud.jpg"},
        {GraphField::ImageSkyLight, "last_SkyLight.jpg"},
        {GraphField::ImageHumidity, "last_Humidity.jpg"},
        {GraphField::ImageTemps, "last_Temp.jpg"},
    };
    for (const auto &[field, file] : shown) {
        const QImage image(QString::fromStdString(JpegPath + file));
        EXPECT_EQ(image.size(), pages.graph(field)->size()) << file;
        // The pages not shown painted their pictures for the copy: the white frame is there.
        EXPECT_FALSE(pages.graph(field)->graph().outOfDate()) << file;
        const int frame = pages.graph(field)->graph().Borders.left;
        // The pixel at the left border's x, halfway down, is light. The copy painted its white
        // frame even for pages not shown.
        EXPECT_GT(qGray(image.pixel(frame, image.height() / 2)), 128) << file;
        // Quality 100 gives 1, 1, 1.
        EXPECT_EQ(LuminanceTableStart(ReadFileText(JpegPath + file)), ExpectedTableStart(100));
    }
    EXPECT_EQ(QImage(QString::fromStdString(JpegPath + "last_WindDisplay.jpg")).size(),
              pages.WindDisplay()->size());
    EXPECT_TRUE(fs::exists(JpegPath + "last_overview.jpg"));
    EXPECT_FALSE(FtpInProgress.load());
    // No FTP log file: the copy started no upload.
    EXPECT_FALSE(fs::exists(LogPath + FtpLogFileName(Now())));
}

TEST_F(PublishingTest, PublishedCopiesFollowTheGraphsOnScreenAtTheMomentOfUse) {
    auto window = ShownWindow();
    GraphPages &pages = window->graphPages();
    auto *skyMinusGround =
        window->findChild<QCheckBox *>(QStringLiteral("CheckBoxDisplaySkyMinusGround"));
    for (const bool on : {true, false}) {
        // The checkbox chooses which data the sky graph shows. A fresh copy takes the choice made
        // at the moment of copying.
        skyMinusGround->setChecked(on);
        TimeSeriesGraph copy(640, 400);
        pages.setUpCopy(GraphField::ImageSkyCl, copy);
        EXPECT_EQ(copy.TypeData, on ? IRData_Minus_Sol : IRData);
        EXPECT_EQ(copy.unit_Str, "°");
    }
    TimeSeriesGraph &shown = pages.graph(GraphField::ImageHumidity)->graph();
    // Zooms the shown humidity graph and hides its grid. The copy below must take both the window
    // and the grid setting.
    shown.Zoom_Plus(1.0 / 8640, 1);
    shown.BoxGrid = false;
    TimeSeriesGraph copy(640, 400);
    pages.setUpCopy(GraphField::ImageHumidity, copy);
    EXPECT_EQ(copy.Tg.MinX, shown.Tg.MinX);
    EXPECT_EQ(copy.Tg.MaxY, shown.Tg.MaxY);
    EXPECT_FALSE(copy.BoxGrid);
    EXPECT_EQ(copy.TypeData, MoistureData);
    EXPECT_EQ(copy.unit_Str, "%%");
    // A resize replaces the graphs; the copy takes the new ones, which kept the window.
    window->resize(900, 700);
    // A resize builds new graphs. Waiting until the shown graph's address changes ensures the copy
    // below uses a replacement.
    ASSERT_TRUE(
        WaitFor([&] { return &pages.graph(GraphField::ImageHumidity)->graph() != &shown; }));
    TimeSeriesGraph after(640, 400);
    pages.setUpCopy(GraphField::ImageHumidity, after);
    // The new graph kept the zoomed window, so the copy made after the resize has the same MinX.
    EXPECT_EQ(after.Tg.MinX, copy.Tg.MinX);
}

TEST_F(PublishingTest, GraphsNotBuiltYetArePublishedWithTheirStoredWindows) {
    // Never shown: no resize has built the page graphs.
    TMainForm_Sky window(QStringList{QStringLiteral("Brumacast"), QStringLiteral("/Sim=1")});
    // Never shown: no resize has built the graphs, so every graph lookup gives null.
    ASSERT_EQ(window.graphPages().graph(GraphField::ImageTemps), nullptr);
    // The sources return no built graph or rose, so every picture must come from the stored setups
    // passed through setUpCopy and setUpRose.
    SaveImagesForFTP(
        SnapshotSources{
            [](GraphField) -> TimeSeriesGraph * { return nullptr; },
            []() -> WindRose * { return nullptr; },
            [&](GraphField f, TimeSeriesGraph &g) { window.graphPages().setUpCopy(f, g); },
            [&](WindRose &r) { window.graphPages().setUpRose(r); },
            [&]() -> QWidget * {
                return window.findChild<QWidget *>(QStringLiteral("TabSheetInfos"));
            }},
        SetupInfos.SetupWebPublish, 80, JpegPath);
    for (const char *file : kImages)
        EXPECT_FALSE(QImage(QString::fromStdString(JpegPath + file)).isNull()) << file;
    // Without built graphs, the picture still comes out at a fixed size.
    EXPECT_EQ(QImage(QString::fromStdString(JpegPath + "last_Temp.jpg")).size(), QSize(815, 525));
}

// The dialog as the menu opens it (once the keyring has answered).
TFormWebSetup *OpenWebSetup(TMainForm_Sky &window) {
    // The dialog shows only after the keyring's answer arrives, hence the wait for it to be
    // visible.
    window.findChild<QAction *>(QStringLiteral("PublicationWeb1"))->trigger();
    TFormWebSetup *dialog = nullptr;
    EXPECT_TRUE(WaitFor([&] {
        dialog = window.findChild<TFormWebSetup *>(QStringLiteral("FormWebSetup"));
        return dialog != nullptr && dialog->isVisible();
    }));
    return dialog;
}

void Type(TFormWebSetup &dialog, const char *name, const QString &text) {
    dialog.findChild<QLineEdit *>(QString::fromLatin1(name))->setText(text);
}

void Press(TFormWebSetup &dialog, const char *name) {
    dialog.findChild<QPushButton *>(QString::fromLatin1(name))->click();
    // Deferred deletions are handled, so a dialog the click closed and scheduled for deletion is
    // gone before the next findChild looks for one.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::string KeyringPassword() {
    // The lookup answers on another thread. The mutex guards the answer between that thread and
    // this one.
    TFtpKeyring keyring(DatabaseRegistry.FileName());
    std::mutex lock;
    std::optional<std::string> found;
    keyring.lookup([&](const TFtpKeyring::Answer &answer) {
        std::lock_guard<std::mutex> guard(lock);
        found = answer.Password;
    });
    WaitFor([&] {
        std::lock_guard<std::mutex> guard(lock);
        return found.has_value();
    });
    std::lock_guard<std::mutex> guard(lock);
    // "<no answer>" when the wait ended without an answer, which matches no password.
    return found.value_or("<no answer>");
}

TEST_F(PublishingTest, DialogAppliesEveryValueOnOkAndNothingOnCancel) {
    auto window = ShownWindow();
    ASSERT_TRUE(window->TimerFTP.isActive());
    const std::string settingsBefore = ReadFileText(DatabaseRegistry.FileName());

    TFormWebSetup *dialog = OpenWebSetup(*window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->form().Editpass, "yuzu"); // the default: the keyring holds none
    EXPECT_EQ(dialog->form().NumberEditIntervallsec, "60");
    // Fills the width from the graph shown on screen.
    Press(*dialog, "ButtonCurrentSizeGraph");
    EXPECT_EQ(dialog->form().NumberEditX_Gr,
              std::to_string(window->graphPages().graph(GraphField::ImageSkyLight)->width()));
    Type(*dialog, "NumberEditIntervallsec", QStringLiteral("0"));
    Type(*dialog, "Editpass", QStringLiteral("Nouveau-Mdp-9"));
    Type(*dialog, "EditIP", QStringLiteral("127.0.0.1"));
    Press(*dialog, "ButtonCancel");
    EXPECT_EQ(SetupInfos.SetupWebPublish.IntervallSec, 60u);
    EXPECT_EQ(SetupInfos.SetupWebPublish.PassWord, "yuzu");
    EXPECT_NE(SetupInfos.SetupWebPublish.HostName, "127.0.0.1");
    EXPECT_TRUE(window->TimerFTP.isActive());
    // Cancel leaves the settings file byte for byte as it was.
    EXPECT_EQ(ReadFileText(DatabaseRegistry.FileName()), settingsBefore);

    dialog = OpenWebSetup(*window);
    ASSERT_NE(dialog, nullptr);
    Type(*dialog, "NumberEditIntervallsec", QStringLiteral("0"));
    Type(*dialog, "Editpass", QStringLiteral("Nouveau-Mdp-9"));
    Type(*dialog, "EditIP", QStringLiteral("127.0.0.1"));
    Press(*dialog, "ButtonOk");
    const TSetupWebPublish &web = SetupInfos.SetupWebPublish;
    EXPECT_EQ(web.IntervallSec, 0u);
    EXPECT_EQ(web.HostName, "127.0.0.1");
    EXPECT_EQ(web.PassWord, "Nouveau-Mdp-9");
    EXPECT_FALSE(window->TimerFTP.isActive()); // a 0 ms timer would fire without pause
    Cardinal stored = 99;
    // Starts at 99 so that a read which changed nothing would fail the check.
    EXPECT_TRUE(DatabaseRegistry.read(RegSetting::intervallSec, stored));
    EXPECT_EQ(stored, 0u);
    // Stored by the keyring's own worker, a moment later.
    EXPECT_TRUE(WaitFor([] { return KeyringPassword() == "Nouveau-Mdp-9"; }));
    EXPECT_FALSE(Contains(ReadFileText(DatabaseRegistry.FileName()), "Nouveau-Mdp-9"));

    dialog = OpenWebSetup(*window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->form().Editpass, "Nouveau-Mdp-9");
    Type(*dialog, "NumberEditIntervallsec", QStringLiteral("30"));
    Press(*dialog, "ButtonOk");
    EXPECT_TRUE(window->TimerFTP.isActive());
    // 30 s is set as a 30000 ms interval, and the timer runs again.
    EXPECT_EQ(window->TimerFTP.interval(), 30000);
}

} // namespace
