#include "model/SingleInstance.h"

#include <QProcess>
#include <QString>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
const QString kProbe =
    QStringLiteral(BRUMACAST_BINARY_DIR "/tools/model_probe/brumacast-model-probe");
const std::string kQuestion = "Le programme Brumacast fonctionne déjà, ouvrir une autre session ?";

struct Start {
    int exitCode = -1;
    std::string out;
};

// A second program start; our own event loop keeps answering it meanwhile.
Start secondStart(const char *answer) {
    QProcess probe;
    probe.start(kProbe, {QStringLiteral("instance"), QString::fromLatin1(answer)});
    Start result;
    if (!QTest::qWaitFor([&] { return probe.state() == QProcess::NotRunning; }, 20000))
        return result;
    result.exitCode = probe.exitCode();
    result.out = probe.readAllStandardOutput().toStdString();
    return result;
}
} // namespace

TEST(SingleInstance, RefusedSecondStartRaisesTheFirst) {
    int raised = 0, asked = 0;
    ASSERT_TRUE(CheckSingleInstance(
        {[&](const std::string &) { return ++asked, false; }, [&] { ++raised; }}));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(SingleInstanceCount(), 1);

    Start second = secondStart("no");
    EXPECT_EQ(second.exitCode, 3);
    EXPECT_EQ(second.out, "ASKED:" + kQuestion + "\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return raised == 1; }, 10000));
    ReleaseSingleInstance();
    EXPECT_NE(::access(SingleInstanceSocketPath().c_str(), F_OK), 0);
}

TEST(SingleInstance, AcceptedSecondStartRunsAndCountsTwo) {
    int raised = 0;
    ASSERT_TRUE(CheckSingleInstance({nullptr, [&] { ++raised; }}));
    Start second = secondStart("yes");
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.out, "ASKED:" + kQuestion + "\nRUN COUNT:2\n");
    EXPECT_EQ(raised, 0);
    ReleaseSingleInstance();
}

TEST(SingleInstance, ADeadFirstInstanceDoesNotBlock) {
    // What a crashed instance leaves: its socket file, with nobody listening.
    const std::string path = SingleInstanceSocketPath();
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(fd);

    int asked = 0;
    EXPECT_TRUE(CheckSingleInstance({[&](const std::string &) { return ++asked, false; }, {}}));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(SingleInstanceCount(), 1);
    // And this instance now answers later starts.
    EXPECT_EQ(secondStart("no").exitCode, 3);
    ReleaseSingleInstance();
}
