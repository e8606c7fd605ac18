// The FTP password in a real Secret Service keyring (gnome-keyring on the test program's own
// session bus): the round trip, the move of a value an older version left in the settings file,
// and a desktop where no keyring answers.
#include "webpublish/FtpKeyring.h"
#include "webpublish/WebPassword.h"

#include "tests/webpublish/KeyringEnvironment.h"

#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include "model/Folders.h"
#include "model/Log.h"
#include "model/MainThreadJobs.h"
#include "model/RegistryKeys.h"
#include "model/SettingsStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace {

bool Contains(const std::string &text, const std::string &what) {
    return text.find(what) != std::string::npos;
}

// Waits for the keyring's answer.
TFtpKeyring::Answer Ask(const std::function<void(TFtpKeyring::Reply)> &call) {
    std::mutex lock;
    std::optional<TFtpKeyring::Answer> answer;
    call([&](const TFtpKeyring::Answer &a) {
        std::lock_guard<std::mutex> guard(lock);
        answer = a;
    });
    EXPECT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> guard(lock);
        return answer.has_value();
    }));
    std::lock_guard<std::mutex> guard(lock);
    return answer.value_or(TFtpKeyring::Answer{});
}

class WebPasswordTest : public ::testing::Test {
protected:
    void SetUp() override {
        LogPath = MakeTestFolder("pwlog") + "/";
        m_settingsFile = MakeTestFolder("settings") + "/Brumacast.reg";
    }
    // The session's password once the keyring has been asked.
    static void WaitKnown(TWebPassword &web) {
        bool known = false;
        web.whenKnown([&] { known = true; });
        ASSERT_TRUE(WaitFor([&] { return known; }));
    }

    std::string m_settingsFile;
};

TEST_F(WebPasswordTest, PasswordMakesTheRoundTripThroughTheKeyring) {
    const std::string secret = "Ciel étoilé ✓ 42";
    {
        TFtpKeyring k(m_settingsFile);
        EXPECT_EQ(Ask([&](auto reply) { k.lookup(reply); }).status, TFtpKeyring::Status::NotFound);
        EXPECT_EQ(Ask([&](auto reply) { k.store(secret, reply); }).status,
                  TFtpKeyring::Status::Stored);
    }
    TFtpKeyring again(m_settingsFile); // a new connection finds it
    const TFtpKeyring::Answer found = Ask([&](auto reply) { again.lookup(reply); });
    EXPECT_EQ(found.status, TFtpKeyring::Status::Found);
    EXPECT_EQ(found.Password, secret);

    // Another settings file has a password of its own.
    TFtpKeyring other(MakeTestFolder("other") + "/Brumacast.reg");
    EXPECT_EQ(Ask([&](auto reply) { other.lookup(reply); }).status, TFtpKeyring::Status::NotFound);
}

TEST_F(WebPasswordTest, OldPassValueMovesFromTheSettingsFileIntoTheKeyring) {
    TDatabaseRegistry store(TRegStoreLocation{m_settingsFile});
    store.write(RegSetting::Pass, std::string("ancien-secret"));
    store.write(RegSetting::Login, std::string("observatoire"));
    TFtpKeyring k(m_settingsFile);
    std::string password = "yuzu";
    TWebPassword web(k, store, password);
    int unavailable = 0;
    web.onUnavailable = [&](const std::string &) { ++unavailable; };
    WaitKnown(web);
    EXPECT_EQ(password, "ancien-secret");

    ASSERT_TRUE(WaitFor([&] { return !Contains(ReadFileText(m_settingsFile), "ancien-secret"); }));
    std::string login;
    EXPECT_TRUE(store.read(RegSetting::Login, login)); // the rest of the section stays
    const TFtpKeyring::Answer found = Ask([&](auto reply) { k.lookup(reply); });
    EXPECT_EQ(found.Password, "ancien-secret");
    EXPECT_EQ(unavailable, 0);
    EXPECT_TRUE(Contains(ReadFileText(LogPath + LogFileName()),
                         "FTP password moved from the settings file into the keyring"));

    // The next run finds it in the keyring; a new one typed goes there too, not to the file.
    std::string next = "yuzu";
    TWebPassword nextRun(k, store, next);
    WaitKnown(nextRun);
    EXPECT_EQ(next, "ancien-secret");
    nextRun.change("nouveau-secret");
    EXPECT_EQ(next, "nouveau-secret");
    ASSERT_TRUE(WaitFor(
        [&] { return Ask([&](auto reply) { k.lookup(reply); }).Password == "nouveau-secret"; }));
    EXPECT_FALSE(Contains(ReadFileText(m_settingsFile), "-secret"));
}

TEST_F(WebPasswordTest, EmptyKeyringLeavesTheDefault) {
    TDatabaseRegistry store(TRegStoreLocation{m_settingsFile});
    TFtpKeyring k(m_settingsFile);
    std::string password = "yuzu";
    TWebPassword web(k, store, password);
    WaitKnown(web);
    EXPECT_TRUE(web.known());
    EXPECT_EQ(password, "yuzu");
}

TEST_F(WebPasswordTest, AnswerReachingAPasswordObjectThatHasGoneChangesNothing) {
    TDatabaseRegistry store(TRegStoreLocation{m_settingsFile});
    TFtpKeyring k(m_settingsFile);
    ASSERT_EQ(Ask([&](auto reply) { k.store("du-trousseau", reply); }).status,
              TFtpKeyring::Status::Stored);
    std::string password = "yuzu";
    bool ran = false;
    auto web = std::make_unique<TWebPassword>(k, store, password);
    web->whenKnown([&] { ran = true; }); // asks the keyring
    web.reset();
    // The keyring answers in turn, and the main thread's jobs run in turn: once both a later
    // call and a later job are back, so is the answer to the object that went.
    Ask([&](auto reply) { k.lookup(reply); });
    bool drained = false;
    InMainThread([&] { drained = true; });
    ASSERT_TRUE(WaitFor([&] { return drained; }));
    EXPECT_FALSE(ran);
    EXPECT_EQ(password, "yuzu");
}

// The keyring's library loads on its worker at the first call: a keyring object that goes while
// it loads, or while a call waits, still answers every call once and leaves no worker behind.
TEST_F(WebPasswordTest, AKeyringGoingAwayAtOnceAnswersEveryCallOnce) {
    std::atomic<int> answers{0};
    const auto count = [&answers](const TFtpKeyring::Answer &) { ++answers; };
    for (int i = 0; i < 10; ++i) {
        TFtpKeyring keyring(m_settingsFile);
        keyring.lookup(count);
        keyring.store("secret", count);
    }
    EXPECT_EQ(answers.load(), 20);
}

TEST_F(WebPasswordTest, WithoutAKeyringThePasswordIsKeptForTheSessionAndSaidOnce) {
    if (!RunsWithoutKeyring()) {
        const std::string failure = RunThisTestWithoutKeyring();
        EXPECT_TRUE(failure.empty()) << failure;
        return;
    }
    TDatabaseRegistry store(TRegStoreLocation{m_settingsFile});
    store.write(RegSetting::Pass, std::string("ancien-secret"));
    TFtpKeyring none(m_settingsFile);
    const TFtpKeyring::Answer missing = Ask([&](auto reply) { none.lookup(reply); });
    EXPECT_EQ(missing.status, TFtpKeyring::Status::Unavailable);
    EXPECT_FALSE(missing.Error.empty());

    std::string password = "yuzu";
    TWebPassword web(none, store, password);
    std::vector<std::string> said;
    web.onUnavailable = [&](const std::string &text) { said.push_back(text); };
    WaitKnown(web);
    EXPECT_EQ(password, "ancien-secret");
    ASSERT_TRUE(WaitFor([&] { return !said.empty(); }));
    // Not lost: the old value stays where it was until the user types a new one.
    std::string stored;
    EXPECT_TRUE(store.read(RegSetting::Pass, stored));

    web.change("nouveau-secret");
    EXPECT_EQ(password, "nouveau-secret");
    EXPECT_FALSE(store.read(RegSetting::Pass, stored));
    // The keyring answers in turn: once a later call is back, so is the failed store, which
    // says nothing more.
    Ask([&](auto reply) { none.lookup(reply); });
    QCoreApplication::processEvents();
    EXPECT_EQ(said.size(), 1u);
    EXPECT_NE(said.front().find("trousseau"), std::string::npos);
    EXPECT_FALSE(Contains(ReadFileText(m_settingsFile), "-secret"));
    EXPECT_FALSE(Contains(ReadFileText(LogPath + LogFileName()), "-secret"));
}

} // namespace
