// Registration of the automation classes: the class-registry entries and activation files.
#include "observatory/ClassRegistration.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include <QFile>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Class identifiers written under CLSID and AppID: kII is used only by ClarityII.VavuvArezovII, kI
// by both older program names, and kLib is the type library of both.
const std::string kII = "{E6DEBF91-4036-4A0D-AE04-89B8C92E37ED}";
const std::string kI = "{782C0A2F-CC19-45DD-AB47-3E71E8C55A4D}";
const std::string kLib = "{D13A72A8-CD35-4194-A17D-F5E2F13EFA8D}";
// Replaces each registration time, so runs made at different moments compare equal.
const std::string kDateMark = "<date>";

// The keys with every "DateRegistered" checked for its form and replaced by a mark.
RegistryKeys withoutDates(RegistryKeys keys) {
    // The keys arrive by value, so the caller's copy keeps its real times. A time in the wrong
    // form fails the test but is still replaced, so the comparison that follows reports only real
    // differences.
    for (auto &[key, values] : keys)
        for (auto &[name, value] : values)
            if (name == "DateRegistered") {
                EXPECT_TRUE(
                    std::regex_match(value, std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)")))
                    << value;
                value = kDateMark;
            }
    return keys;
}

// The exact entries one registration writes for a given server path. The whole map is compared, so
// any extra or missing key fails. Clarity.VavuvArezov and ClarityII.VavuvArezov both resolve to
// kI, and only the CLSID key of kII carries an AppID value.
RegistryKeys toolEntries(const std::string &server) {
    return {
        {"AppID\\" + kI, {{"", "Kestrix DCOM interface (VavuvArezov I compliant)"}}},
        {"AppID\\" + kII, {{"", "Kestrix DCOM interface (VavuvArezov II compliant)"}}},
        {"Clarity.VavuvArezov", {{"DateRegistered", kDateMark}, {"ProgName", server}}},
        {"Clarity.VavuvArezov\\Clsid", {{"", kI}}},
        {"ClarityII.VavuvArezov", {{"", ""}, {"DateRegistered", kDateMark}, {"ProgName", server}}},
        {"ClarityII.VavuvArezov\\Clsid", {{"", kI}}},
        {"ClarityII.VavuvArezovII",
         {{"", "VavuvArezovII Object"}, {"DateRegistered", kDateMark}, {"ProgName", server}}},
        {"ClarityII.VavuvArezovII\\Clsid", {{"", kII}}},
        {"CLSID\\" + kI, {{"", ""}}},
        {"CLSID\\" + kI + "\\LocalServer32", {{"", server}}},
        {"CLSID\\" + kI + "\\ProgID", {{"", "ClarityII.VavuvArezov"}}},
        {"CLSID\\" + kI + "\\TypeLib", {{"", kLib}}},
        {"CLSID\\" + kI + "\\Version", {{"", "8.0"}}},
        {"CLSID\\" + kII, {{"", "VavuvArezovII Object"}, {"AppID", kII}}},
        {"CLSID\\" + kII + "\\LocalServer32", {{"", server}}},
        {"CLSID\\" + kII + "\\ProgID", {{"", "ClarityII.VavuvArezovII"}}},
        {"CLSID\\" + kII + "\\TypeLib", {{"", kLib}}},
        {"CLSID\\" + kII + "\\Version", {{"", "8.0"}}},
    };
}

class Registration : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = MakeTestFolder("registration");
        m_target = RegistrationTargetFor(true, m_folder + "/root");
        // Any executable stands for the monitor here.
        m_server = m_folder + "/tool folder/Brumacast";
        ::mkdir((m_folder + "/tool folder").c_str(), 0755);
        // A two-line shell script made executable. The space in its folder name means the Exec
        // line of each activation file needs quoting.
        std::ofstream(m_server) << "#!/bin/sh\n";
        ::chmod(m_server.c_str(), 0755);
    }
    // Parses the classes-root file again on every call, so a read after a later run sees what that
    // run changed.
    RegistryKeys entries() const { return ClassesRootFile(m_target.classesRootFile).keys(); }

public:
    std::string m_folder;
    RegistrationTarget m_target;
    std::string m_server;
};

TEST_F(Registration, ToolWritesExactlyTheEntriesAndActivationFiles) {
    // An empty list of failures means the registration succeeded.
    EXPECT_TRUE(RegisterAutomationClasses(m_target, m_server).empty());
    EXPECT_EQ(withoutDates(entries()), toolEntries(m_server));
    EXPECT_EQ(m_target.classesRootFile, m_folder + "/root/etc/xdg/Brumacast/ClassesRoot.reg");

    // One activation file per program name. Its Exec line quotes the server path and adds
    // -Embedding, and the file must be readable by all but writable only by its owner (0644).
    for (const std::string name :
         {"ClarityII.VavuvArezovII", "ClarityII.VavuvArezov", "Clarity.VavuvArezov"}) {
        const std::string file = m_target.serviceFolder + "/" + name + ".service";
        EXPECT_EQ(ReadFileText(file),
                  "[D-BUS Service]\nName=" + name + "\nExec=\"" + m_server + "\" -Embedding\n");
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0644u);
    }
    struct stat st {};
    ASSERT_EQ(::stat(m_target.classesRootFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// Registering twice may only refresh the DateRegistered times: every other value and the
// activation file stay byte for byte the same.
TEST_F(Registration, SecondRunChangesOnlyTheDates) {
    ASSERT_TRUE(RegisterAutomationClasses(m_target, m_server).empty());
    const RegistryKeys first = entries();
    const std::string service =
        ReadFileText(m_target.serviceFolder + "/ClarityII.VavuvArezovII.service");
    ASSERT_TRUE(RegisterAutomationClasses(m_target, m_server).empty());
    EXPECT_EQ(withoutDates(entries()), withoutDates(first));
    EXPECT_EQ(ReadFileText(m_target.serviceFolder + "/ClarityII.VavuvArezovII.service"), service);
}

TEST_F(Registration, StoreNotWritableGivesTheFrenchMessagePerClassAndNoHalfFile) {
    // A file where the folder of the classes root should be: nothing can be written there.
    std::ofstream(m_folder + "/root") << "not a folder";
    // A file named root blocks creating root/etc, so both classes fail.
    const auto failures = RegisterAutomationClasses(m_target, m_server);
    // Exactly one message per class, II first. Each French text ends with the system's cause in
    // brackets, and the cause names the root/etc path.
    ASSERT_EQ(failures.size(), 2u);
    const std::string headII = "L'enregistrement de la classe \"VavuvArezovII\" a échoué, vous "
                               "devez executer ce programme en tant qu'administrateur : [";
    EXPECT_EQ(failures[0].rfind(headII, 0), 0u) << failures[0];
    EXPECT_NE(failures[0].find("/root/etc :"), std::string::npos) << failures[0];
    EXPECT_EQ(failures[0].back(), ']');
    EXPECT_EQ(failures[1].rfind("L'enregistrement de la classe \"VavuvArezov\" a échoué", 0), 0u);
    // Neither the classes-root file nor the activation folder may exist afterwards, so a failed
    // run leaves no partial output.
    struct stat st {};
    EXPECT_NE(::stat(m_target.classesRootFile.c_str(), &st), 0);
    EXPECT_NE(::stat(m_target.serviceFolder.c_str(), &st), 0);
}

TEST_F(Registration, MonitorUnregisteringLeavesTheToolsExtraEntries) {
    ASSERT_TRUE(RegisterAutomationClasses(m_target, m_server).empty());
    RegisterServer(m_target, m_server); // the monitor's own "REGSERVER" over the tool's entries
    const RegistryKeys registered = entries();
    // The monitor's registration overwrites ProgName with None and adds a type library key that
    // the tool itself does not write.
    EXPECT_EQ(registered.at("ClarityII.VavuvArezovII").at("ProgName"), "None");
    EXPECT_EQ(registered.at("TypeLib\\" + kLib + "\\8.0").at(""), "ClarityII Library");

    // Unregistering removes the ClarityII names, the CLSID keys and the ClarityII.VavuvArezovII
    // activation file. The tool's AppID keys, its Clarity.VavuvArezov entries and that name's
    // activation file remain.
    UnregisterServer(m_target);
    const RegistryKeys expected = {
        {"AppID\\" + kI, {{"", "Kestrix DCOM interface (VavuvArezov I compliant)"}}},
        {"AppID\\" + kII, {{"", "Kestrix DCOM interface (VavuvArezov II compliant)"}}},
        {"Clarity.VavuvArezov", {{"DateRegistered", kDateMark}, {"ProgName", m_server}}},
        {"Clarity.VavuvArezov\\Clsid", {{"", kI}}},
    };
    EXPECT_EQ(withoutDates(entries()), expected);
    struct stat st {};
    EXPECT_NE(::stat((m_target.serviceFolder + "/ClarityII.VavuvArezovII.service").c_str(), &st),
              0);
    EXPECT_EQ(::stat((m_target.serviceFolder + "/Clarity.VavuvArezov.service").c_str(), &st), 0);
}

// The real tool, copied into a folder of its own and run with a home of its own, beside the
// monitor or alone, writing under a root that can or cannot be written.
TEST(RegistrationTool, RegistersWithOrWithoutTheMonitorBesideItAndFailsOnlyWhenItCannotWrite) {
    // Missing creates nothing at the monitor's path. NotExecutable puts a script there without
    // execute permission.
    enum class Monitor { Beside, Missing, NotExecutable };
    struct Case {
        const char *what;
        Monitor monitor;
        bool storeWritable;
    } cases[] = {
        {"monitor beside the tool", Monitor::Beside, true},
        {"tool alone", Monitor::Missing, true},
        {"monitor not executable", Monitor::NotExecutable, true},
        {"store not writable", Monitor::Beside, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = MakeTestFolder("tool");
        // A space and an apostrophe in the folder name exercise the quoting of paths.
        const std::string toolFolder = folder + "/outil d'essai";
        ASSERT_EQ(::mkdir(toolFolder.c_str(), 0755), 0);
        const std::string tool = toolFolder + "/BrumacastReg";
        ASSERT_TRUE(QFile::copy(QStringLiteral(BRUMACAST_BINARY_DIR "/BrumacastReg"),
                                QString::fromStdString(tool)));
        ASSERT_EQ(::chmod(tool.c_str(), 0755), 0);
        const std::string monitor = toolFolder + "/Brumacast";
        if (c.monitor == Monitor::Beside) {
            ASSERT_EQ(::symlink(BRUMACAST_BINARY_DIR "/Brumacast", monitor.c_str()), 0);
        } else if (c.monitor == Monitor::NotExecutable) {
            std::ofstream(monitor) << "#!/bin/sh\n";
            ASSERT_EQ(::chmod(monitor.c_str(), 0644), 0);
        }
        const std::string root = folder + "/root";
        if (!c.storeWritable)
            std::ofstream(root) << "not a folder";

        const std::string home = folder + "/home";
        ChildProgram run;
        // HOME and the XDG folders point into the test folder, so the child reads and writes no
        // real user settings. Its error output is merged into the captured text.
        ASSERT_TRUE(run.start(tool, {"--root=" + root},
                              {{"HOME", home},
                               {"XDG_CONFIG_HOME", home + "/config"},
                               {"XDG_DATA_HOME", home + "/data"},
                               {"XDG_DOCUMENTS_DIR", home + "/docs"}},
                              ChildProgram::Errors::Merged))
            << run.error();
        const std::string output = run.readRest(30000);
        ASSERT_TRUE(run.waitForEnd(30000));

        const RegistrationTarget target = RegistrationTargetFor(true, root);
        // When the root cannot be written, the tool exits non-zero and prints one message per
        // class, each naming root/etc.
        if (!c.storeWritable) {
            EXPECT_NE(run.exitCode(), 0) << output;
            EXPECT_EQ(CountOccurrences(output, "L'enregistrement de la classe "), 2u) << output;
            EXPECT_EQ(CountOccurrences(output, "/root/etc : "), 2u) << output;
            continue;
        }
        EXPECT_EQ(run.exitCode(), 0) << output;
        // Without a usable monitor the tool prints a not-found notice and still succeeds. The
        // entries and the activation file still name the monitor's path beside the tool, whether
        // or not a program is there.
        EXPECT_EQ(output, c.monitor == Monitor::Beside ? std::string()
                                                       : MonitorNotFoundText(monitor) + "\n");
        EXPECT_EQ(withoutDates(ClassesRootFile(target.classesRootFile).keys()),
                  toolEntries(monitor));
        EXPECT_EQ(ReadFileText(target.serviceFolder + "/Clarity.VavuvArezov.service"),
                  ActivationFileText("Clarity.VavuvArezov", monitor));
    }
}

TEST(ExecQuoting, PathsReachTheProgramUnchanged) {
    // Checked against dbus-daemon itself by the activation test; these are the texts it reads.
    EXPECT_EQ(QuoteExecArgument("/opt/Brumacast/Brumacast"), "\"/opt/Brumacast/Brumacast\"");
    EXPECT_EQ(QuoteExecArgument("/opt/outil d'essai/Brumacast"),
              "\"/opt/outil d'essai/Brumacast\"");
    EXPECT_EQ(QuoteExecArgument("/a\"b$c`d\\e"), R"("/a\\"b\\$c\\`d\\\\e")");
    EXPECT_THROW(QuoteExecArgument("/a\nb"), EOleRegistrationError);
}

} // namespace
