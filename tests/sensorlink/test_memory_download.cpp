// The memory download against the fake head: plan, requests, retries, errors and progress.
#include "model/DataFiles.h"
#include "model/DateTime.h"
#include "sensorlink/ComMessages.h"
#include "sensorlink/MemoryRecord.h"
#include "sensorlink/OrderCodec.h"
#include "tests/sensorlink/OrdersTestKit.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

using namespace orderstest;

namespace {

const std::string kReadError = "Erreur de lecture des données EEPROM, index : ";

// Points a minute apart from 2024-03-05 12:00, with the record number in the humidity.
std::vector<FakeMemoryPoint> minutePoints(std::uint32_t count,
                                          TDateTime from = EncodeDateTime(2024, 3, 5, 12, 0, 0)) {
    std::vector<FakeMemoryPoint> points(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        points[i].time = from + i * OneMinute;
        points[i].humidity = 10 + (i % 80);
    }
    return points;
}

std::vector<std::uint32_t> requestedRecords(const FakeSensorHead &head) {
    std::vector<std::uint32_t> records;
    for (const auto &r : head.transcript())
        if (r.code() == 0x31 && r.order.size() == 4)
            records.push_back((r.order[1] << 16 | r.order[2] << 8 | r.order[3]) / 17 + 1);
    return records;
}

std::vector<TcapteursInfos> history() {
    std::lock_guard<std::mutex> lock(DataStation.Lock);
    return DataStation.Points;
}

std::size_t countOf(const std::string &text, const std::string &what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

using Progress = std::vector<std::pair<std::int64_t, std::int64_t>>;

} // namespace

class MemoryDownload : public OrdersOnFakeHead {
protected:
    Progress progress() const {
        Progress seen;
        for (const auto &m : messagesOf(WM_COMPROGRESS))
            seen.emplace_back(m.wParam, m.lParam);
        return seen;
    }
};

TEST_F(MemoryDownload, EmptyMemoryReadsNothing) {
    const ListResult result = run({TCom_DownLoadData});
    ASSERT_TRUE(result.outcome.Succeeded()) << result.outcome.Error;
    EXPECT_EQ(requestCodes(), (std::vector<std::uint8_t>{0x1A}));
    EXPECT_TRUE(history().empty());
    EXPECT_TRUE(progress().empty());
    const std::string log = todaysLog();
    for (const char *line :
         {"Start get EEPROM Datas", "EEPROM nb records     = 0", "EEPROM rec int. (sec) = 60",
          "EEPROM overflowpasses = 0", "EEPROM PointerAddr    = 0", "End retrieving EEPROM Datas"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_TRUE(std::filesystem::is_empty(DataPath));
}

TEST_F(MemoryDownload, TenRecordsWithoutAWrap) {
    model.recordPoints(minutePoints(10));
    SetupInfos.SetupInfos_HW.Version = "kept";
    const ListResult result = run({TCom_DownLoadData});
    ASSERT_TRUE(result.outcome.Succeeded()) << result.outcome.Error;

    EXPECT_EQ(EEPROMNbRecords, 10u);
    EXPECT_EQ(requestedRecords(head), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    const auto transcript = head.transcript();
    ASSERT_GE(transcript.size(), 2u);
    EXPECT_EQ(transcript[transcript.size() - 2].order, (TArrayByte{0x31, 0x00, 0x00, 0x99}));
    // Then the pointer again: the head wrote nothing more meanwhile.
    EXPECT_EQ(transcript.back().order, (TArrayByte{0x1A}));
    EXPECT_EQ(progress(), (Progress{{10, 10}, {10, 10}}));

    const auto points = history();
    ASSERT_EQ(points.size(), 10u);
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(points[i].DateSysteme, EncodeDateTime(2024, 3, 5, 12, 0, 0) + i * OneMinute,
                    OneSecond / 10);
        EXPECT_NEAR(points[i].Humidity, 10.0 + i, 0.01);
    }
    // The newest point is the live reading until the next poll; the head's fields stay.
    EXPECT_EQ(liveReading(), points.back());
    EXPECT_EQ(SetupInfos.SetupInfos_HW.Version, "kept");
    EXPECT_NE(todaysLog().find("10/10 Read, Time to read EEPROM : "), std::string::npos);
}

TEST_F(MemoryDownload, WrappedMemoryReadsTheOlderRecordsFirst) {
    // Every record of the memory holds a reading, the newest 20 at its start.
    const std::vector<FakeMemoryPoint> older = minutePoints(7690);
    for (std::uint32_t n = 21; n <= 7710; ++n)
        model.writeRecord(n, older[n - 21]);
    const std::vector<FakeMemoryPoint> newer = minutePoints(20, older.back().time + OneMinute);
    for (std::uint32_t n = 1; n <= 20; ++n)
        model.writeRecord(n, newer[n - 1]);
    model.change([](FakeHeadModel::State &s) {
        s.pointer = 341; // not a multiple of 17
        s.passes = 1;
    });
    // One record fails twice on the way: the shortened pauses keep the test quick.
    model.failRecord(5000, 2);

    const ListResult result = run({TCom_DownLoadData});
    ASSERT_TRUE(result.outcome.Succeeded()) << result.outcome.Error;
    EXPECT_EQ(EEPROMNbRecords, 20u);

    const std::vector<std::uint32_t> records = requestedRecords(head);
    ASSERT_EQ(records.size(), 7712u);
    EXPECT_EQ(records.front(), 21u);
    EXPECT_EQ(records[7690 + 2], 1u);
    EXPECT_EQ(records.back(), 20u);

    const auto points = history();
    ASSERT_EQ(points.size(), 7710u);
    for (std::size_t i = 1; i < points.size(); ++i)
        ASSERT_GT(points[i].DateSysteme, points[i - 1].DateSysteme) << i;
    const Progress seen = progress();
    ASSERT_EQ(seen.size(), 7710u / 10 + 1);
    EXPECT_EQ(seen.front(), (std::pair<std::int64_t, std::int64_t>{10, 7710}));
    EXPECT_EQ(seen.back(), (std::pair<std::int64_t, std::int64_t>{7710, 7710}));
    EXPECT_EQ(countOf(todaysLog(), "100 more datas read successfuly"), 77u);
}

// A slot that cannot be decoded (never written: all FF, month 85; or damaged: month 13) is
// skipped with its bytes in the log, and the download reads the records after it: stopping there
// would leave them unread, and the head unreset, until its memory wraps past the slot.
TEST_F(MemoryDownload, RecordsThatCannotBeDecodedAreSkippedAndTheRestIsRead) {
    FakeRecordBytes month13 = FakeHeadModel::EncodeRecord(minutePoints(1)[0]);
    month13[1] = static_cast<std::uint8_t>((month13[1] & 0x80) | 0x13);
    const struct {
        const char *name;
        FakeRecordBytes bytes;
        std::string logged;
    } cases[] = {
        {"all FF",
         FakeRecordBytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         "EEPROM record at index 4 cannot be decoded <FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF "
         "FF FF> -> "},
        {"month 13", month13, "EEPROM record at index 4 cannot be decoded <24 93 05 12 00 00 "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DataDeclaraInit();
        memory = std::make_shared<HeadMemoryKeeper>();
        DataPath = MakeTestFolder("data") + "/";
        model.change([](FakeHeadModel::State &s) { s.lastSetDate.reset(); });
        const std::vector<FakeMemoryPoint> points = minutePoints(5);
        model.recordPoints(points);
        model.writeRecordBytes(4, c.bytes);
        const std::size_t asked = requestedRecords(head).size();

        const ListResult result = run({TCom_DownLoadData, TCom_SetDate});
        EXPECT_EQ(failure(result), "");
        EXPECT_EQ(requestedRecords(head).size() - asked, 5u);
        EXPECT_EQ(history().size(), 4u);
        EXPECT_EQ(ReadDataFile(DataFileName(DataPath, 2024, 3)).size(), 4u);
        // Everything else is read and on disk: the clock is set.
        EXPECT_TRUE(model.state().lastSetDate.has_value());
        const std::string log = todaysLog();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_NE(log.find("EEPROM records that could not be decoded, skipped = 1"),
                  std::string::npos);
    }
}

TEST_F(MemoryDownload, FiveFailuresThenSuccessStoresTheRecord) {
    model.recordPoints(minutePoints(3));
    model.failRecord(2, 5);
    const auto start = std::chrono::steady_clock::now();
    const ListResult result = run({TCom_DownLoadData});
    ASSERT_TRUE(result.outcome.Succeeded()) << result.outcome.Error;
    // Five pauses between the six attempts of record 2.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 5 * fastTimings().DownloadRetryPause);
    EXPECT_EQ(requestedRecords(head), (std::vector<std::uint32_t>{1, 2, 2, 2, 2, 2, 2, 3}));
    EXPECT_EQ(history().size(), 3u);
    const std::string log = todaysLog();
    for (int tries = 1; tries <= 5; ++tries)
        EXPECT_NE(log.find("EEPROM COM error #" + std::to_string(tries) + " at index=2"),
                  std::string::npos)
            << tries;
    EXPECT_EQ(log.find("EEPROM COM error #6"), std::string::npos);
    EXPECT_EQ(log.find("Fatal"), std::string::npos);
}

TEST_F(MemoryDownload, SixthFailureIsFatal) {
    model.recordPoints(minutePoints(3));
    model.failRecord(2, 6);
    const ListResult result = run({TCom_DownLoadData});
    EXPECT_EQ(failure(result), kReadError + "2 -> Error -> Back order checksum failed !!");
    EXPECT_EQ(requestedRecords(head), (std::vector<std::uint32_t>{1, 2, 2, 2, 2, 2, 2}));
    // What was read stays in the history.
    EXPECT_EQ(history().size(), 1u);
    const std::string log = todaysLog();
    EXPECT_NE(log.find("EEPROM COM error #6 at index=2"), std::string::npos);
    EXPECT_NE(log.find("EEPROM Read COM error -> Fatal"), std::string::npos);
}

TEST_F(MemoryDownload, PointerBeyondTheMemoryIsRefused) {
    model.change([](FakeHeadModel::State &s) {
        s.pointer = 0x800000;
        s.passes = 200;
    });
    const ListResult result = run({TCom_DownLoadData});
    EXPECT_EQ(failure(result),
              "Erreur de lecture des données EEPROM, pointeur mémoire invalide : 8388608");
    EXPECT_TRUE(requestedRecords(head).empty());
    EXPECT_NE(todaysLog().find("End retrieving EEPROM Datas"), std::string::npos);
}

// Without the interval its counter was read over, a record's light rate cannot be told: the
// record is kept with no light value rather than lost.
TEST_F(MemoryDownload, RecordsOfAnIntervalOfZeroAreKeptWithoutALightValue) {
    model.recordPoints(minutePoints(2));
    model.change([](FakeHeadModel::State &s) { s.interval = 0; });
    const ListResult result = run({TCom_DownLoadData});
    EXPECT_EQ(failure(result), "");
    const std::vector<TcapteursInfos> points = history();
    ASSERT_EQ(points.size(), 2u);
    for (const TcapteursInfos &p : points) {
        EXPECT_FALSE(p.ValidLight);
        EXPECT_EQ(p.Lumex, 0.0);
    }
    EXPECT_NEAR(points[1].Humidity, 11.0, 0.01);
}

TEST_F(MemoryDownload, DownloadAcrossAMonthsEndLosesNothing) {
    // February on disk: 500 points. March on disk: 5 points, the month loaded at start.
    TTDataStation february;
    for (int i = 0; i < 500; ++i) {
        TcapteursInfos p;
        p.DateSysteme = EncodeDateTime(2024, 2, 1) + i * OneHour;
        february.Points.push_back(p);
    }
    SaveDataFiles(DataPath, 1, february, LastDate{EncodeDate(2024, 2, 1)});
    TTDataStation march;
    for (int i = 0; i < 5; ++i) {
        TcapteursInfos p;
        p.DateSysteme = EncodeDateTime(2024, 3, 1) + i * OneHour;
        march.Points.push_back(p);
    }
    SaveDataFiles(DataPath, 1, march, LastDate{EncodeDate(2024, 3, 1)});
    LoadDataFiles(DataPath, 1, DataStation, EncodeDateTime(2024, 3, 2, 8, 0, 0));
    ASSERT_EQ(history().size(), 5u);

    // The PC was off across the month's end: 20 records of 29 February, 10 of 2 March.
    std::vector<FakeMemoryPoint> points = minutePoints(20, EncodeDateTime(2024, 2, 29, 23, 0, 0));
    for (const FakeMemoryPoint &p : minutePoints(10, EncodeDateTime(2024, 3, 2, 6, 0, 0)))
        points.push_back(p);
    model.recordPoints(points);
    const ListResult result = run({TCom_DownLoadData});
    ASSERT_TRUE(result.outcome.Succeeded()) << result.outcome.Error;

    EXPECT_EQ(ReadDataFile(DataFileName(DataPath, 2024, 2)).size(), 520u);
    EXPECT_EQ(ReadDataFile(DataFileName(DataPath, 2024, 3)).size(), 15u);
    EXPECT_EQ(history().size(), 35u);
    EXPECT_FALSE(std::filesystem::exists(DataFileName(DataPath, 2024, 1)));
}

TEST_F(MemoryDownload, ShutdownStopsTheDownloadAndKeepsWhatWasRead) {
    model.recordPoints(minutePoints(10));
    head.setOnRequest([this](const FakeSensorHead::Request &request) {
        if (request.order == RecordRequest(5))
            port->SetClosing(true);
    });
    const ListResult result = run({TCom_DownLoadData});
    EXPECT_EQ(result.outcome.Error, "Lecture des données EEPROM interrompue, index : 6");
    EXPECT_EQ(requestedRecords(head), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(ReadDataFile(DataFileName(DataPath, 2024, 3)).size(), 5u);
    EXPECT_TRUE(progress().empty());
}

TEST_F(MemoryDownload, EveryWayADownloadEndsSavesTheMonthsItTouched) {
    // Eight records of February's last minutes, then six of March: record 11 is the third of
    // March.
    std::vector<FakeMemoryPoint> points = minutePoints(8, EncodeDateTime(2024, 2, 29, 23, 50, 0));
    for (const FakeMemoryPoint &p : minutePoints(6, EncodeDateTime(2024, 3, 1, 0, 0, 0)))
        points.push_back(p);
    const FakeRecordBytes noDate{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    struct Case {
        const char *name;
        std::function<void()> fault;
        std::string error;
        std::size_t march;
    };
    const Case cases[] = {
        {"finished", [] {}, "", 6},
        {"a close during a retry pause",
         [&] {
             model.failRecord(11, 6);
             head.setOnRequest([this](const FakeSensorHead::Request &request) {
                 if (request.order == RecordRequest(11))
                     port->SetClosing(true);
             });
         },
         "Lecture des données EEPROM interrompue, index : 11", 2},
        {"a sixth failure", [&] { model.failRecord(11, 6); },
         kReadError + "11 -> Error -> Back order checksum failed !!", 2},
        {"a record that cannot be decoded", [&] { model.writeRecordBytes(11, noDate); }, "", 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DataDeclaraInit();
        DataPath = MakeTestFolder("data") + "/";
        port->SetClosing(false);
        head.setOnRequest({});
        model.failRecord(11, 0);
        model.recordPoints(points);
        c.fault();

        const ListResult result = run({TCom_DownLoadData});

        EXPECT_EQ(failure(result), c.error);
        EXPECT_EQ(ReadDataFile(DataFileName(DataPath, 2024, 2)).size(), 8u);
        EXPECT_EQ(ReadDataFile(DataFileName(DataPath, 2024, 3)).size(), c.march);
        EXPECT_EQ(history().size(), 8 + c.march);
    }
}

TEST_F(MemoryDownload, RecordsOlderThanTheHistoryJoinItInTimeOrderAndCopiesAreDropped) {
    // March on disk: the polls of 5 March from 10:00, loaded whole at start.
    const TDateTime today = EncodeDateTime(2024, 3, 5, 12, 0, 0);
    TTDataStation polls;
    for (int i = 0; i < 60; ++i) {
        TcapteursInfos p;
        p.DateSysteme = EncodeDateTime(2024, 3, 5, 10, 0, 0) + i * OneMinute;
        polls.Points.push_back(p);
    }
    SaveDataFiles(DataPath, 1, polls, LastDate{today});
    LoadDataFiles(DataPath, 1, DataStation, today);
    ASSERT_EQ(history().size(), 60u);

    // The head recorded from 08:00, before the polls. A first download fails at record 6, the
    // next one reads every record again.
    model.recordPoints(minutePoints(120, EncodeDateTime(2024, 3, 5, 8, 0, 0)));
    model.failRecord(6, 6);
    EXPECT_NE(failure(run({TCom_DownLoadData})), "");
    const ListResult result = run({TCom_DownLoadData});
    ASSERT_TRUE(result.outcome.Succeeded()) << result.outcome.Error;

    const auto byTime = [](const TcapteursInfos &a, const TcapteursInfos &b) {
        return a.DateSysteme < b.DateSysteme;
    };
    const auto inOrderOnce = [&](const std::vector<TcapteursInfos> &points) {
        EXPECT_EQ(points.size(), 180u);
        EXPECT_TRUE(std::is_sorted(points.begin(), points.end(), byTime));
        EXPECT_EQ(std::adjacent_find(
                      points.begin(), points.end(),
                      [](const auto &a, const auto &b) { return a.DateSysteme == b.DateSysteme; }),
                  points.end());
    };
    inOrderOnce(history());
    inOrderOnce(ReadDataFile(DataFileName(DataPath, 2024, 3)));
    // The month is held whole: the periodic save writes it from memory, oldest first.
    SaveDataFiles(DataPath, 2, DataStation, LastDate{today});
    inOrderOnce(ReadDataFile(DataFileName(DataPath, 2024, 3)));
}

// A download that fails leaves the head's records where they are, and the next download reads
// them again, while the live readings and the settings they are decoded with have moved on: each
// record is stored once all the same, in the history and in its month's file.
TEST_F(MemoryDownload, RecordsReadAgainAfterAFailedDownloadAreStoredOnce) {
    std::vector<FakeMemoryPoint> points = minutePoints(20);
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i].dividerCode = 1;
        points[i].gainCode = 2;
        // Without a light value a point takes the live gain and divider.
        if (i % 3 == 0)
            points[i].lightCounter.reset();
    }
    const auto lightPoll = [this] {
        model.change([](FakeHeadModel::State &s) {
            s.lightCounter += 54321;
            s.lightGain = 10;
            s.lightDivider = 2;
        });
        ASSERT_TRUE(run({TCom_GetLightLevel}).outcome.Succeeded());
    };
    struct Case {
        const char *name;
        std::function<void()> before; // the first download
        std::function<void()> between;
    };
    const Case cases[] = {
        {"a light poll between", [] {}, lightPoll},
        {"the humidity correction changed", [] {},
         [] { SetupInfos.SetupInfos_HW.RH_Correction = 1.1; }},
        // The month is no longer in the history: its file holds the first download's points.
        {"the program started again", lightPoll,
         [this] {
             DataDeclaraInit();
             memory = std::make_shared<HeadMemoryKeeper>();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DataDeclaraInit();
        DataPath = MakeTestFolder("data") + "/";
        model.recordPoints(points);
        c.before();
        model.failRecord(11, 6);
        ASSERT_NE(failure(run({TCom_DownLoadData})), "");
        ASSERT_EQ(history().size(), 10u);
        c.between();
        const ListResult again = run({TCom_DownLoadData});
        ASSERT_TRUE(again.outcome.Succeeded()) << again.outcome.Error;

        const std::vector<TcapteursInfos> file = ReadDataFile(DataFileName(DataPath, 2024, 3));
        EXPECT_EQ(history().size(), 20u);
        EXPECT_EQ(file.size(), 20u);
        for (const auto &stored : {history(), file})
            EXPECT_EQ(std::adjacent_find(stored.begin(), stored.end(),
                                         [](const TcapteursInfos &a, const TcapteursInfos &b) {
                                             return !(a.DateSysteme < b.DateSysteme);
                                         }),
                      stored.end());
    }
}

// Two records of one time stamp that differ by a single raw step of humidity are two records
// (the repeated hour after the autumn change gives such pairs): each is stored, also when the
// second meets the first in the history, and when a stop or a new start of the program comes
// between them.
TEST_F(MemoryDownload, RecordsSharingATimeStampAreEachKept) {
    struct Case {
        const char *name;
        std::uint32_t first; // slot of the first of the pair, the second follows it
        bool stopAfterFirst;
        bool newStartBetween;
    };
    const Case cases[] = {
        {"slots 10 and 11", 10, false, false},
        {"slots 100 and 101", 100, false, false},
        {"read again after a stop", 100, true, false},
        {"read again by a new start", 100, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DataDeclaraInit();
        memory = std::make_shared<HeadMemoryKeeper>();
        DataPath = MakeTestFolder("data") + "/";
        port->SetClosing(false);
        head.setOnRequest({});
        const std::vector<FakeMemoryPoint> points = minutePoints(120);
        model.recordPoints(points);
        FakeMemoryPoint twin = points[c.first - 1];
        twin.humidity = 70.0;
        const FakeRecordBytes first = FakeHeadModel::EncodeRecord(twin);
        FakeRecordBytes second = first;
        second[10] = static_cast<std::uint8_t>(second[10] + 1); // humidity, one raw step up
        model.writeRecordBytes(c.first, first);
        model.writeRecordBytes(c.first + 1, second);

        if (c.stopAfterFirst) {
            head.setOnRequest([this, &c](const FakeSensorHead::Request &request) {
                if (request.order == RecordRequest(c.first))
                    port->SetClosing(true);
            });
            ASSERT_FALSE(run({TCom_DownLoadData}).outcome.Succeeded());
            ASSERT_EQ(history().size(), c.first);
            port->SetClosing(false);
            head.setOnRequest({});
            if (c.newStartBetween) {
                DataDeclaraInit();
                memory = std::make_shared<HeadMemoryKeeper>();
            }
        }
        const ListResult result = run({TCom_DownLoadData});
        ASSERT_TRUE(result.outcome.Succeeded()) << result.outcome.Error;

        const TDateTime stamp = points[c.first - 1].time;
        const auto atStamp = [stamp](const std::vector<TcapteursInfos> &stored) {
            std::vector<double> humidities;
            for (const TcapteursInfos &p : stored)
                if (std::fabs(p.DateSysteme - stamp) < OneSecond / 2)
                    humidities.push_back(p.Humidity);
            std::sort(humidities.begin(), humidities.end());
            return humidities;
        };
        const std::vector<TcapteursInfos> file = ReadDataFile(DataFileName(DataPath, 2024, 3));
        for (const auto &stored : {history(), file}) {
            EXPECT_EQ(stored.size(), 120u);
            const std::vector<double> twins = atStamp(stored);
            EXPECT_EQ(twins.size(), 2u);
            if (twins.size() == 2) {
                EXPECT_NEAR(twins[0], 70.0, 0.005);
                EXPECT_GT(twins[1], twins[0]);
            }
        }
    }
}

// A failed order leaves the records the head makes from then on unread; the next download
// stores those made after the last reading taken, not those of a time the readings cover. A
// sleep or a reading taken before that download leaves the cover where it was; once the clock
// order has reset the memory, no record in it is covered.
TEST_F(MemoryDownload, AFailedOrderLeavesTheRecordsAfterTheLastReadingUnread) {
    enum class Then { Nothing, ClockSetBeforeTheFailure, SleepAndReadingAfterIt };
    struct Case {
        const char *name;
        Then then;
        std::size_t stored; // of the records below
    };
    const Case cases[] = {
        {"a poll fails", Then::Nothing, 2},
        {"the clock set after the reading", Then::ClockSetBeforeTheFailure, 4},
        {"a sleep and a reading after the failure", Then::SleepAndReadingAfterIt, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DataDeclaraInit();
        memory = std::make_shared<HeadMemoryKeeper>();
        DataPath = MakeTestFolder("data") + "/";
        model.change([](FakeHeadModel::State &s) { s.clockOffsetSeconds = 0; });
        model.recordPoints({});
        ASSERT_TRUE(run({TCom_DownLoadData}).outcome.Succeeded()); // nothing unread from here
        ASSERT_FALSE(memory->HoldsUnreadRecords());
        ASSERT_TRUE(run({TCom_getSensorInfos}).outcome.Succeeded());
        const TDateTime lastReading = liveReading().DateSysteme;
        if (c.then == Then::ClockSetBeforeTheFailure) {
            ASSERT_TRUE(run({TCom_SetDate}).outcome.Succeeded());
        }
        model.failOrder(OrderCode::Readings, 1, FakeSensorHead::Fault::NoAnswer);
        ASSERT_TRUE(run({TCom_getSensorInfos}).outcome.Failed);
        EXPECT_TRUE(memory->HoldsUnreadRecords());
        if (c.then == Then::SleepAndReadingAfterIt) {
            memory->MarkUnread(); // as the suspend does
            // Read three minutes later by the head's clock, past the records below.
            model.change([](FakeHeadModel::State &s) { s.clockOffsetSeconds = 180; });
            ASSERT_TRUE(run({TCom_getSensorInfos}).outcome.Succeeded());
        }

        // Two records while the readings went on, two once they had stopped.
        std::vector<FakeMemoryPoint> records(4);
        for (int i = 0; i < 4; ++i) {
            records[i].time = lastReading + (i - 2 + (i >= 2 ? 1 : 0)) * OneMinute;
            records[i].humidity = 30 + i;
        }
        model.recordPoints(records);
        const std::string coveredLine = "EEPROM records of a time the live readings cover = 2";
        const std::size_t coveredBefore = countOf(todaysLog(), coveredLine);
        const ListResult result = run({TCom_DownLoadData});
        ASSERT_TRUE(result.outcome.Succeeded()) << result.outcome.Error;

        EXPECT_FALSE(memory->HoldsUnreadRecords());
        const auto points = history();
        EXPECT_EQ(points.size(), c.stored);
        if (points.size() == c.stored) {
            EXPECT_NEAR(points.back().Humidity, 33.0, 0.01);
            EXPECT_GT(points.front().DateSysteme, c.stored == 4 ? 0 : lastReading);
        }
        EXPECT_EQ(countOf(todaysLog(), coveredLine) - coveredBefore, c.stored == 4 ? 0u : 1u);
    }
}

// The head records on while it is read: what it wrote meanwhile is read too before the order
// ends (the clock order after it would erase those records), and progress counts them.
TEST_F(MemoryDownload, RecordsWrittenDuringTheDownloadAreReadToo) {
    const std::vector<FakeMemoryPoint> points = minutePoints(30);
    model.recordPoints(std::vector<FakeMemoryPoint>(points.begin(), points.begin() + 20));
    head.setOnRequest([this, &points](const FakeSensorHead::Request &request) {
        // Five records while record 10 is read, five more while the first of those is.
        if (request.order == RecordRequest(10) || request.order == RecordRequest(21))
            for (int i = 0; i < 5; ++i)
                model.appendRecord(points[(model.state().pointer / 17)]);
    });
    const ListResult result = run({TCom_DownLoadData});
    ASSERT_TRUE(result.outcome.Succeeded()) << result.outcome.Error;

    std::vector<std::uint32_t> expected(30);
    for (std::uint32_t n = 1; n <= 30; ++n)
        expected[n - 1] = n;
    EXPECT_EQ(requestedRecords(head), expected);
    EXPECT_EQ(history().size(), 30u);
    EXPECT_EQ(EEPROMNbRecords, 30u);
    EXPECT_EQ(progress().back(), (std::pair<std::int64_t, std::int64_t>{30, 30}));
    EXPECT_EQ(countOf(todaysLog(), "EEPROM records written during the download = 5"), 2u);
}

// The clock order resets the head's memory whatever list sends it (the start-up, a poll, the
// close, the configuration): it goes to the head only once every record is read and every point
// is on disk, as things stand when it is about to be sent, not when the list was planned.
TEST_F(MemoryDownload, TheClockOrderGoesToTheHeadOnlyWhenWhatItErasesIsOnDisk) {
    const std::vector<FakeMemoryPoint> points = minutePoints(30);
    const std::string march = DataFileName(DataPath, 2024, 3);
    const auto clockOrders = [this] {
        const std::vector<std::uint8_t> codes = requestCodes();
        return static_cast<std::size_t>(std::count(codes.begin(), codes.end(), OrderCode::SetDate));
    };
    model.recordPoints(points);

    // Nothing read yet, as at a start: the list was planned without a download.
    EXPECT_EQ(failure(run({TCom_SetDate})), "");
    EXPECT_EQ(clockOrders(), 0u);

    // Read, but the month cannot be written (a directory at its file's name).
    std::filesystem::create_directories(march);
    EXPECT_EQ(failure(run({TCom_DownLoadData, TCom_SetDate})), "");
    EXPECT_EQ(history().size(), 30u);
    EXPECT_EQ(clockOrders(), 0u);
    EXPECT_TRUE(memory->ResetOwed());
    EXPECT_NE(todaysLog().find("Clock order left out, the head keeps its records: points of "
                               "2024_03 are not on disk yet"),
              std::string::npos);

    // A failed order between the plan and the clock order.
    std::filesystem::remove(march);
    model.failOrder(OrderCode::Light, 1, FakeSensorHead::Fault::NoAnswer);
    EXPECT_NE(failure(run({TCom_GetLightLevel})), "");
    EXPECT_EQ(failure(run({TCom_SetDate})), "");
    EXPECT_EQ(clockOrders(), 0u);

    // Read again and on disk: the clock goes, once the month's file holds every record.
    EXPECT_EQ(failure(run({TCom_DownLoadData, TCom_SetDate})), "");
    EXPECT_EQ(clockOrders(), 1u);
    EXPECT_EQ(ReadDataFile(march).size(), 30u);
    EXPECT_EQ(model.state().pointer, 0u);
}
