#include "model/HistoryOrder.h"

#include "model/DataRecordCodec.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace {

double timeOf(const TcapteursInfos &p) {
    return std::isnan(p.DateSysteme) ? std::numeric_limits<double>::infinity() : p.DateSysteme;
}

// An exact copy of p among the points of p's time in a range in time order.
template <typename It> bool holdsCopy(It first, It last, const TcapteursInfos &p) {
    const auto [from, to] = std::equal_range(first, last, p, EarlierPoint);
    return std::any_of(from, to, [&p](const TcapteursInfos &q) { return SameDataRecord(p, q); });
}

} // namespace

bool EarlierPoint(const TcapteursInfos &a, const TcapteursInfos &b) {
    return timeOf(a) < timeOf(b);
}

bool SortByTime(std::vector<TcapteursInfos> &points) {
    if (std::is_sorted(points.begin(), points.end(), EarlierPoint))
        return false;
    std::stable_sort(points.begin(), points.end(), EarlierPoint);
    return true;
}

std::size_t MergeIntoHistory(TTDataStation &Data, std::span<const TcapteursInfos> points) {
    std::vector<TcapteursInfos> batch(points.begin(), points.end());
    SortByTime(batch);
    std::lock_guard<std::mutex> lock(Data.Lock);
    std::vector<TcapteursInfos> &history = Data.Points;
    // Full, the history grows by room for a month of readings more, not twice its size.
    if (history.capacity() - history.size() < batch.size())
        history.reserve(history.size() + std::max(batch.size(), kHistoryHeadroom));
    const auto oldEnd = static_cast<std::ptrdiff_t>(history.size());
    for (const TcapteursInfos &p : batch) {
        const auto end = history.begin() + oldEnd;
        if (holdsCopy(history.begin(), end, p) || holdsCopy(end, history.end(), p))
            continue;
        history.push_back(p);
        MarkUnsaved(Data, p.DateSysteme);
    }
    const auto added =
        static_cast<std::size_t>(static_cast<std::ptrdiff_t>(history.size()) - oldEnd);
    const auto middle = history.begin() + oldEnd;
    if (added == 0 || oldEnd == 0 || !EarlierPoint(*middle, *(middle - 1)))
        return added; // the common case: every new point is the newest
    // Only the points later than the earliest new one move.
    const auto from = std::upper_bound(history.begin(), middle, *middle, EarlierPoint);
    std::inplace_merge(from, middle, history.end(), EarlierPoint);
    return added;
}
