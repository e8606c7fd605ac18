// The link's rules as a state fed with events and times: when a request may go, and which
// replies are taken, refused, or teach an order its length.
#include "sensorlink/Frames.h"
#include "sensorlink/LinkRules.h"
#include "sensorlink/OrderCodec.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Verdict = LinkRules::Verdict;
using Clock = LinkRules::Clock;

// Only these two timings are set; the expected times below are built from them, e.g. a refused
// reply at t0 + 1s ends the wait at t0 + 1s + 500ms.
TComTimings Timings() {
    TComTimings t;
    t.LateReplyLimit = 7000ms;
    t.LateReplyGuard = 500ms;
    return t;
}

// Turns a verdict into text so that a failing EXPECT_STREQ prints readable names; "?" covers a
// value outside the listed cases.
const char *Name(Verdict v) {
    switch (v) {
    case Verdict::Taken:
        return "taken";
    case Verdict::NewLength:
        return "new length";
    case Verdict::Short:
        return "short";
    case Verdict::OtherLength:
        return "other length";
    case Verdict::NotAlone:
        return "not alone";
    }
    return "?";
}

// One reply handed to judge. When alone is empty, the rules must reach their verdict without
// calling the callback, and the loop checks that they do.
struct Step {
    const char *what;
    std::uint8_t code;
    std::size_t size;
    std::optional<bool> alone; // none: the rules must decide without looking at the line
    Verdict expected;
    bool reopen = false; // the port is opened again first
};

// The light order reads 6 bytes; the head's replies carry 8, then 19 after a firmware change.
TEST(LinkRules, AnOrdersLengthIsLearntFromAReplyAloneAndChangesAfterTwoLikeIt) {
    // The steps share one rules object, so each verdict depends on those before it. For 0x22: 8
    // alone sets the length. Then 19 alone is refused, 8 breaks the row, 19 alone is refused and
    // 19 not alone breaks the row again. A further 19 alone is refused, and only the next 19
    // alone, the second in a row, gives NewLength.
    const std::vector<Step> steps = {
        {"the first reply, with another right behind it: refused", 0x22, 8, false,
         Verdict::NotAlone},
        {"the first reply alone: sets 8", 0x22, 8, true, Verdict::Taken},
        {"as long: taken without a look at the line", 0x22, 8, std::nullopt, Verdict::Taken},
        {"another length alone: refused once", 0x22, 19, true, Verdict::OtherLength},
        {"its own length between: the row is broken", 0x22, 8, std::nullopt, Verdict::Taken},
        {"another length alone again: refused", 0x22, 19, true, Verdict::OtherLength},
        {"then one not alone: refused, the row broken", 0x22, 19, false, Verdict::NotAlone},
        {"alone: refused again", 0x22, 19, true, Verdict::OtherLength},
        {"the second in a row: the head's new length", 0x22, 19, true, Verdict::NewLength},
        {"and kept", 0x22, 19, std::nullopt, Verdict::Taken},
        {"the old length alone: refused once", 0x22, 8, true, Verdict::OtherLength},
        {"short of what the order reads", 0x22, 5, std::nullopt, Verdict::Short},
        {"the new length", 0x22, 19, std::nullopt, Verdict::Taken},
        {"another order learns its own", 0x1B, 19, true, Verdict::Taken},
        {"a memory record", 0x31, 17, true, Verdict::Taken},
        {"an acknowledgement, any length", 0x1D, 3, std::nullopt, Verdict::Taken},
        {"an acknowledgement, empty", 0x34, 0, std::nullopt, Verdict::Taken},
        {"another head behind a port opened again: learnt afresh", 0x22, 8, true, Verdict::Taken,
         true},
    };
    LinkRules rules(Timings());
    // The port is opened before the first step, as every learnt length is counted from an open
    // port.
    rules.portOpened(Clock::now());
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        if (step.reopen)
            rules.portOpened(Clock::now());
        bool asked = false;
        // The callback records that it was called and answers with the step's alone value; when
        // alone is empty the answer goes unused, since the call must not happen.
        const Verdict verdict = rules.judge(step.code, step.size, [&] {
            asked = true;
            return step.alone.value_or(true);
        });
        EXPECT_STREQ(Name(verdict), Name(step.expected));
        // The line is consulted exactly when the step supplies an answer for it.
        EXPECT_EQ(asked, step.alone.has_value());
    }
    // The last step reopened the port and taught 0x22 the length 8 again, while the 19 that 0x1B
    // learnt earlier is gone: reopening forgets what was learnt before it.
    EXPECT_EQ(rules.learntLength(0x22), 8u);
    EXPECT_EQ(rules.learntLength(0x1B), std::nullopt);
}

// When the next request may go, from the time of what happened.
TEST(LinkRules, ARequestWaitsUntilNoEarlierReplyCanStillCome) {
    const TComTimings t = Timings();
    const auto t0 = Clock::now();
    // A whole frame carrying 19 bytes of 0x42; the junk bytes form no whole reply frame.
    const TArrayByte reply = BuildReplyFrame(TArrayByte(19, 0x42));
    const TArrayByte junk{0x55, 0x1F, 0x30};
    struct Case {
        const char *what;
        std::function<void(LinkRules &)> events;
        std::optional<Clock::time_point> until;
    };
    // Each case gets a fresh LinkRules, so no events carry over between cases.
    const std::vector<Case> cases = {
        {"a port just opened: the latest a reply owed before can come",
         [&](LinkRules &r) { r.portOpened(t0); }, t0 + t.LateReplyLimit},
        {"after a good exchange: at once",
         [&](LinkRules &r) {
             r.portOpened(t0);
             r.lineQuiet();
             r.exchangeSucceeded();
         },
         std::nullopt},
        {"after a request nothing answered",
         [&](LinkRules &r) { r.exchangeFailed(t0, t0 + 1s, false); }, t0 + t.LateReplyLimit},
        {"after a reply refused, whole or cut short: only a quiet line",
         [&](LinkRules &r) { r.exchangeFailed(t0, t0 + 1s, true); }, t0 + 1s + t.LateReplyGuard},
        {"the reply owed comes whole while waiting: a quiet line after it",
         [&](LinkRules &r) {
             r.exchangeFailed(t0, t0 + 1s, false);
             r.heard(reply, t0 + 3s);
         },
         t0 + 3s + t.LateReplyGuard},
        {"the same in two pieces",
         [&](LinkRules &r) {
             r.portOpened(t0);
             // The frame is split after 5 bytes; only the second piece completes it, so quiet is
             // counted from 3s and gives 3500ms.
             r.heard(std::span(reply).first(5), t0 + 2s);
             r.heard(std::span(reply).subspan(5), t0 + 3s);
         },
         t0 + 3s + t.LateReplyGuard},
        {"bytes that are no whole reply: the wait goes on",
         [&](LinkRules &r) {
             r.exchangeFailed(t0, t0 + 1s, false);
             r.heard(junk, t0 + 2s);
         },
         t0 + t.LateReplyLimit},
        {"a reply whose checksum is wrong is no reply",
         [&](LinkRules &r) {
             TArrayByte bad = reply;
             bad.back() ^= 1;
             r.exchangeFailed(t0, t0 + 1s, false);
             r.heard(bad, t0 + 2s);
         },
         t0 + t.LateReplyLimit},
        {"bytes late in the wait: quiet after them",
         [&](LinkRules &r) {
             r.exchangeFailed(t0, t0 + 1s, false);
             // Bytes heard at 6900ms push the end past the limit to 7400ms.
             r.heard(junk, t0 + 6900ms);
         },
         t0 + 6900ms + t.LateReplyGuard},
        {"stray bytes before a request: a quiet line", [&](LinkRules &r) { r.heard(junk, t0); },
         t0 + t.LateReplyGuard},
        {"a line that chatters holds the request back for a bounded time",
         [&](LinkRules &r) {
             r.portOpened(t0);
             r.startListening(t0);
             // Junk arrives every 100ms for 20s, yet the expected end stays at the limit plus the
             // guard, 7500ms.
             for (auto at = t0; at < t0 + 20s; at += 100ms)
                 r.heard(junk, at);
         },
         t0 + t.LateReplyLimit + t.LateReplyGuard},
        {"once the line was found quiet: at once",
         [&](LinkRules &r) {
             r.exchangeFailed(t0, t0 + 1s, false);
             r.lineQuiet();
         },
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LinkRules rules(t);
        c.events(rules);
        const auto until = rules.listenUntil();
        // ASSERT stops the case before an empty optional is dereferenced below.
        ASSERT_EQ(until.has_value(), c.until.has_value());
        if (until) {
            // Both times are compared as whole milliseconds after t0, so differences below a
            // millisecond are ignored.
            EXPECT_EQ((*until - t0) / 1ms, (*c.until - t0) / 1ms);
        }
    }
}

TEST(LinkRules, AWholeReplyIsFoundAmongOtherBytes) {
    const TArrayByte frame = BuildReplyFrame({0x07, 0x08});
    // Builds the frame with the given bytes on either side, to show it is found inside other
    // traffic.
    const auto with = [&](TArrayByte before, TArrayByte after) {
        TArrayByte bytes = std::move(before);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
        bytes.insert(bytes.end(), after.begin(), after.end());
        return bytes;
    };
    EXPECT_TRUE(HoldsWholeReplyFrame(frame));
    EXPECT_TRUE(HoldsWholeReplyFrame(with({0x55, 0x1F}, {0x1F})));
    // A frame with an empty payload still counts as whole.
    EXPECT_TRUE(HoldsWholeReplyFrame(BuildReplyFrame({})));
    // Dropping the last byte leaves no whole frame.
    EXPECT_FALSE(HoldsWholeReplyFrame(TArrayByte(frame.begin(), frame.end() - 1)));
    EXPECT_FALSE(HoldsWholeReplyFrame(BuildReplyFrame({0x07}, 0x1E)));
    EXPECT_FALSE(HoldsWholeReplyFrame(TArrayByte{0x1F, 0x00}));
    EXPECT_FALSE(HoldsWholeReplyFrame({}));
}

} // namespace
