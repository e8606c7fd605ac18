#include "monitor/SaveFailureNotices.h"

#include <gtest/gtest.h>

// A month the periodic save cannot write is shown once, then only logged while it keeps failing
// for the same reason; shown again for a new reason, or when it fails again after a save that
// wrote it.
TEST(SaveFailureNotices, EachFailureOfAMonthIsShownOnce) {
    const EMonthsNotSaved::Month fifo{"/d/2026_09.bin", "Cannot open /d/2026_09.bin : FIFO"},
        full{"/d/2026_09.bin", "Cannot write /d/2026_09.bin : No space left on device"},
        october{"/d/2026_10.bin", "Cannot replace /d/2026_10.bin : busy"};
    struct Save {
        std::vector<EMonthsNotSaved::Month> failed; // empty: every month was written
        std::string shown;
    } saves[] = {
        {{fifo}, fifo.Reason},
        {{fifo}, ""},
        {{fifo, october}, october.Reason},
        {{october, fifo}, ""},
        {{full, october}, full.Reason},
        {{october}, ""},
        {{full}, full.Reason}, // written at the save before: a new failure
        {{}, ""},
        {{full, october}, full.Reason + " ; " + october.Reason},
    };
    SaveFailureNotices notices;
    int n = 0;
    for (const Save &save : saves) {
        SCOPED_TRACE("save " + std::to_string(++n));
        if (save.failed.empty()) {
            notices.allSaved();
            continue;
        }
        EXPECT_EQ(notices.newFailures(EMonthsNotSaved(save.failed)), save.shown);
    }
}
