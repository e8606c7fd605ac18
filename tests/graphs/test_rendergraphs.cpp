// The graph renderer tool writes its pictures into the folder it is given, making it first.
#include "tests/support/TestHome.h"

#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

TEST(RenderGraphsTool, MakesItsOutputFolder) {
    const QString folder = QString::fromStdString(MakeTestFolder("render") + "/new/pictures");
    QProcess tool;
    tool.start(QStringLiteral(BRUMACAST_BINARY_DIR "/tools/rendergraphs/rendergraphs"),
               {folder, QStringLiteral("200"), QStringLiteral("100")});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    for (const char *name : {"sky", "humidity", "windrose_auto"})
        EXPECT_TRUE(QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(name) +
                                      QLatin1String(".png")))
            << name;
}

} // namespace
