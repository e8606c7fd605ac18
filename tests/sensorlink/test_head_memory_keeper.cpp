// The keeper of the head's memory: the clock order, which resets the memory, goes out only once
// every record is read and the history is on disk; a download that fails leaves the weather
// polls to the readings for a while.
#include "sensorlink/HeadMemoryKeeper.h"
#include "tests/sensorlink/LinkTestKit.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace linktest;

namespace {

// A keeper whose save says what the test tells it, and a clock order that only counts.
struct KeeperWithSave {
    std::string notOnDisk;
    std::vector<std::string> steps; // "save" and "clock", in the order they came
    HeadMemoryKeeper memory{[this] {
        steps.push_back("save");
        return notOnDisk;
    }};
    bool reset() {
        return memory.ResetMemory([this] { steps.push_back("clock"); });
    }
};

std::size_t countOf(const std::string &text, const std::string &what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(HeadMemoryKeeper, TheClockOrderGoesOutOnlyWhenEveryRecordIsReadAndTheHistoryIsOnDisk) {
    logsInTestFolder();
    KeeperWithSave k;

    // At a start the head may hold anything: no save, no clock until a download has read it.
    EXPECT_FALSE(k.reset());
    EXPECT_TRUE(k.steps.empty());
    EXPECT_FALSE(k.reset());
    EXPECT_EQ(countOf(todaysLog(), "Clock order left out, the head keeps its records: some are "
                                   "still unread, the next download reads them"),
              1u); // once while the reason stays the same

    // Read, but a month cannot be written: the head stays the backup, and the order is owed.
    k.memory.DownloadStarts();
    k.memory.DownloadEnded({});
    k.notOnDisk = "points of 2026_12 are not on disk yet";
    EXPECT_FALSE(k.reset());
    EXPECT_EQ(k.steps, (std::vector<std::string>{"save"}));
    EXPECT_TRUE(k.memory.ResetOwed());
    // The weather polls try it again once a save has written the history whole.
    EXPECT_FALSE(k.memory.RetryResetAtThisWeatherPoll());
    k.memory.NoteHistorySaved();
    EXPECT_TRUE(k.memory.RetryResetAtThisWeatherPoll());
    EXPECT_NE(todaysLog().find("Clock order left out, the head keeps its records: points of "
                               "2026_12 are not on disk yet"),
              std::string::npos);

    // Once it can be written, the save comes first, then the clock.
    k.notOnDisk.clear();
    k.steps.clear();
    EXPECT_TRUE(k.reset());
    EXPECT_EQ(k.steps, (std::vector<std::string>{"save", "clock"}));
    EXPECT_FALSE(k.memory.ResetOwed());
    EXPECT_FALSE(k.memory.RetryResetAtThisWeatherPoll());

    // A failed order, a sleep: unread again until the next download.
    k.memory.MarkUnread();
    k.steps.clear();
    EXPECT_FALSE(k.reset());
    EXPECT_TRUE(k.steps.empty());
}

TEST(HeadMemoryKeeper, AClockOrderThatFailsLeavesTheMemoryUnreadAndNothingCovered) {
    logsInTestFolder();
    KeeperWithSave k;
    k.memory.DownloadStarts();
    k.memory.DownloadEnded({});
    k.memory.NoteLiveReading(EncodeDateTime(2026, 10, 25, 2, 30, 0));
    EXPECT_THROW(k.memory.ResetMemory([] { throw std::runtime_error("no answer"); }),
                 std::runtime_error);
    EXPECT_TRUE(k.memory.HoldsUnreadRecords());
    // The head may have set its clock back: the readings stamped before cover nothing of it.
    EXPECT_FALSE(k.memory.DownloadStarts().has_value());
}

// A download that fails costs the readings its time (six tries of a record, pauses between):
// the weather polls after it are the readings' alone for as long, then twice as long after the
// next failure, and so on.
TEST(HeadMemoryKeeper, AfterAFailedDownloadTheReadingsHaveThePollsForLongerEachTime) {
    using namespace std::chrono_literals;
    HeadMemoryKeeper::Clock::time_point now{};
    HeadMemoryKeeper memory([] { return std::string(); }, [&now] { return now; });
    const auto failAfter = [&](std::chrono::seconds lasting) {
        memory.DownloadStarts();
        memory.DownloadReadsRecords();
        now += lasting;
        memory.DownloadFailed();
    };
    // Which of the polls of the next `seconds`, one a second, download.
    const auto downloads = [&](int seconds) {
        std::string seen;
        for (int i = 0; i < seconds; ++i, now += 1s)
            seen += memory.DownloadAtThisWeatherPoll() ? 'D' : '.';
        return seen;
    };
    EXPECT_EQ(downloads(1), "D");
    failAfter(3s);
    EXPECT_EQ(downloads(4), "...D");
    failAfter(3s);
    EXPECT_EQ(downloads(7), "......D");
    failAfter(30s);
    EXPECT_EQ(downloads(121).find('D'), 120u);
    for (int i = 0; i < 8; ++i)
        failAfter(30s);
    const std::size_t longest =
        std::chrono::seconds(HeadMemoryKeeper::kLongestWaitForDownload).count();
    EXPECT_EQ(downloads(static_cast<int>(longest) + 1).find('D'), longest);
    // A download that reads everything ends the waiting; nothing is unread then.
    failAfter(30s);
    memory.DownloadStarts();
    memory.DownloadEnded({});
    EXPECT_EQ(downloads(2), "..");
    memory.MarkUnread();
    EXPECT_EQ(downloads(1), "D");
    // A head that answers nothing, not even for its pointer: the polls gain nothing by leaving
    // out the download, the next one tries again.
    memory.DownloadStarts();
    now += 30s;
    memory.DownloadFailed();
    EXPECT_EQ(downloads(1), "D");
}
