// Points joining the history where their times put them.
#include "model/HistoryOrder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A point at hour h, told apart by its tag.
TcapteursInfos at(double h, float tag = 0) {
    TcapteursInfos p;
    // Dividing by 24 turns hours into the day fraction the date counts in, so at(3) is 45000.125;
    // at(NAN) gives a date that is NAN.
    p.DateSysteme = 45000 + h / 24;
    // The temperature only carries the tag, so same-time points stay apart, and equal time and tag
    // make an exact copy.
    p.ValueTempDeg = tag;
    return p;
}

std::vector<float> tagsOf(const TTDataStation &data) {
    std::vector<float> tags;
    for (const TcapteursInfos &p : data.Points)
        tags.push_back(p.ValueTempDeg);
    return tags;
}

} // namespace

TEST(HistoryOrder, PointsJoinWhereTheirTimesPutThemAndCopiesStayOut) {
    struct Case {
        const char *name;
        std::vector<TcapteursInfos> history, added;
        std::vector<float> tags;
        std::size_t count;
    } cases[] = {
        {"newer points go at the end", {at(1, 1), at(2, 2)}, {at(3, 3), at(4, 4)}, {1, 2, 3, 4}, 2},
        {"older points go before the newer ones",
         {at(1, 1), at(5, 5)},
         {at(4, 4), at(2, 2), at(3, 3)},
         {1, 2, 3, 4, 5},
         3},
        {"after the points of the same time, in their own order",
         {at(1, 1), at(2, 2), at(3, 3)},
         {at(2, 20), at(2, 21)},
         {1, 2, 20, 21, 3},
         2},
        {"an exact copy of a point there, or of one just added, stays out",
         {at(1, 1), at(2, 2)},
         {at(2, 2), at(1, 9), at(1, 9), at(0.5, 0)},
         {0, 1, 9, 2},
         2},
        {"a point without a date goes last", {at(1, 1)}, {at(NAN, 7), at(0, 0)}, {0, 1, 7}, 2},
        {"into an empty history", {}, {at(2, 2), at(1, 1)}, {1, 2}, 2},
    };
    for (const Case &c : cases) {
        TTDataStation data;
        data.Points = c.history;
        // The count is the added points kept. In the copy case, at(2,2) and the second at(1,9)
        // stay out, so the count is 2 of 4.
        EXPECT_EQ(MergeIntoHistory(data, c.added), c.count) << c.name;
        EXPECT_EQ(tagsOf(data), c.tags) << c.name;
    }
}
