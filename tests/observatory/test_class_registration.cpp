// Registration of the automation classes: the class-registry entries and activation files.
#include "observatory/ClassRegistration.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <sys/stat.h>

namespace {

const std::string kII = "{E6DEBF91-4036-4A0D-AE04-89B8C92E37ED}";
const std::string kI = "{782C0A2F-CC19-45DD-AB47-3E71E8C55A4D}";
const std::string kLib = "{D13A72A8-CD35-4194-A17D-F5E2F13EFA8D}";
const std::string kDateMark = "<date>";

// The keys with every "DateRegistered" checked for its form and replaced by a mark.
RegistryKeys withoutDates(RegistryKeys keys) {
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
        std::ofstream(m_server) << "#!/bin/sh\n";
        ::chmod(m_server.c_str(), 0755);
    }
    RegistryKeys entries() const { return ClassesRootFile(m_target.classesRootFile).keys(); }

public:
    std::string m_folder;
    RegistrationTarget m_target;
    std::string m_server;
};

TEST_F(Registration, ToolWritesExactlyTheEntriesAndActivationFiles) {
    EXPECT_TRUE(RegisterAutomationClasses(m_target, m_server).empty());
    EXPECT_EQ(withoutDates(entries()), toolEntries(m_server));
    EXPECT_EQ(m_target.classesRootFile, m_folder + "/root/etc/xdg/Brumacast/ClassesRoot.reg");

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

TEST_F(Registration, SecondRunChangesOnlyTheDates) {
    ASSERT_TRUE(RegisterAutomationClasses(m_target, m_server).empty());
    const RegistryKeys first = entries();
    const std::string service =
        ReadFileText(m_target.serviceFolder + "/ClarityII.VavuvArezovII.service");
    ASSERT_TRUE(RegisterAutomationClasses(m_target, m_server).empty());
    EXPECT_EQ(withoutDates(entries()), withoutDates(first));
    EXPECT_EQ(ReadFileText(m_target.serviceFolder + "/ClarityII.VavuvArezovII.service"), service);
}

TEST_F(Registration, FailuresGiveTheFrenchMessagePerClassAndNoHalfFile) {
    struct Case {
        const char *name;
        std::function<void(Registration &)> prepare;
        std::string error;
    } cases[] = {
        {"missing monitor", [](Registration &r) { ::unlink(r.m_server.c_str()); },
         "program not found or not executable"},
        {"monitor not executable", [](Registration &r) { ::chmod(r.m_server.c_str(), 0644); },
         "program not found or not executable"},
        // A file where the folder of the classes root should be: nothing can be written there.
        {"store not writable",
         [](Registration &r) { std::ofstream(r.m_folder + "/root") << "not a folder"; },
         "/root/etc :"},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.prepare(*this);
        const auto failures = RegisterAutomationClasses(m_target, m_server);
        ASSERT_EQ(failures.size(), 2u);
        const std::string headII = "L'enregistrement de la classe \"VavuvArezovII\" a échoué, vous "
                                   "devez executer ce programme en tant qu'administrateur : [";
        EXPECT_EQ(failures[0].rfind(headII, 0), 0u) << failures[0];
        EXPECT_NE(failures[0].find(c.error), std::string::npos) << failures[0];
        EXPECT_EQ(failures[0].back(), ']');
        EXPECT_EQ(failures[1].rfind("L'enregistrement de la classe \"VavuvArezov\" a échoué", 0),
                  0u);
        struct stat st {};
        EXPECT_NE(::stat(m_target.classesRootFile.c_str(), &st), 0);
        EXPECT_NE(::stat(m_target.serviceFolder.c_str(), &st), 0);
    }
}

TEST_F(Registration, MonitorUnregisteringLeavesTheToolsExtraEntries) {
    ASSERT_TRUE(RegisterAutomationClasses(m_target, m_server).empty());
    RegisterServer(m_target, m_server); // the monitor's own "REGSERVER" over the tool's entries
    const RegistryKeys registered = entries();
    EXPECT_EQ(registered.at("ClarityII.VavuvArezovII").at("ProgName"), "None");
    EXPECT_EQ(registered.at("TypeLib\\" + kLib + "\\8.0").at(""), "ClarityII Library");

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

TEST(ExecQuoting, PathsReachTheProgramUnchanged) {
    // Checked against dbus-daemon itself by the activation test; these are the texts it reads.
    EXPECT_EQ(QuoteExecArgument("/opt/Brumacast/Brumacast"), "\"/opt/Brumacast/Brumacast\"");
    EXPECT_EQ(QuoteExecArgument("/opt/outil d'essai/Brumacast"),
              "\"/opt/outil d'essai/Brumacast\"");
    EXPECT_EQ(QuoteExecArgument("/a\"b$c`d\\e"), R"("/a\\"b\\$c\\`d\\\\e")");
    EXPECT_THROW(QuoteExecArgument("/a\nb"), EOleRegistrationError);
}

} // namespace
