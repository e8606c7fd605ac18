/*
 * Writes and removes the automation classes' entries in a classes-root file, together with the
 * D-Bus activation files that let the bus start the monitor under each bus name.
 * RegistrationTargetFor chooses the file and the folder. HandleServerRegistrationSwitch runs
 * RegisterServer or UnregisterServer for the monitor's own switches, and RunRegistrationTool runs
 * RegisterAutomationClasses system-wide. TAutoObjectFactoryEnhanced holds per-class key operations
 * on a root that its caller owns and that must outlive it. Each activation file is written only
 * after its registry update has returned.
 */
#include "observatory/ClassRegistration.h"

#include "model/InterfaceText.h"
#include "model/NumberText.h"

#include "model/AtomicFile.h"
#include "model/DateTime.h"
#include "model/Log.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const kActivationSwitch = "-Embedding";
const char *const kClarityIIDescription = "Kestrix DCOM interface (VavuvArezov II compliant)";
const char *const kClarityDescription = "Kestrix DCOM interface (VavuvArezov I compliant)";

// A variable counts only when it holds an absolute path; unset, empty or relative values fall back
// below HOME, e.g. XDG_DATA_HOME=data with HOME=/home/u gives /home/u/.local/share.
std::string environmentFolder(const char *name, const std::string &fallbackBelowHome) {
    const char *value = std::getenv(name);
    if (value != nullptr && value[0] == '/')
        return value;
    const char *home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/" + fallbackBelowHome;
}

// Creates the folder and its parents (mode 0755).
void makeFolders(const std::string &folder) {
    std::string path;
    std::size_t pos = 0;
    // Each round cuts the folder at the next slash, so /a/b tries /a and then, with pos at npos,
    // the whole /a/b, which ends the loop; searching from pos + 1 skips the leading slash. An
    // existing folder (EEXIST) is accepted; any other mkdir failure raises with the path and the
    // system's error text.
    while (pos != std::string::npos) {
        pos = folder.find('/', pos + 1);
        path = folder.substr(0, pos);
        if (path.empty())
            continue;
        if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
            throw EOleRegistrationError(path + " : " + std::strerror(errno));
    }
}

// A bare file name gives "."; otherwise the text before the last slash, e.g. /opt/x/tool gives
// /opt/x.
std::string folderOf(const std::string &file) {
    const auto slash = file.rfind('/');
    return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

std::string clsidKey(const AutomationClass &cls) {
    return "CLSID\\" + cls.classGuid;
}

// The stat test demands a regular file, because a folder with execute permission would pass access
// alone.
bool isRunnableProgram(const std::string &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// The library key is TypeLib\<guid>\<version>; it holds the help string, the program path under
// 0\dbus, FLAGS 0 and the program's folder as HELPDIR.
void registerTypeLibrary(ClassesRootFile &root, const std::string &programPath) {
    const AutomationLibrary &lib = ClarityIILibrary();
    const std::string key = "TypeLib\\" + lib.guid + "\\" + lib.version;
    root.createKey(key, "", lib.helpString);
    root.createKey(key + "\\0\\dbus", "", programPath);
    root.createKey(key + "\\FLAGS", "", "0");
    root.createKey(key + "\\HELPDIR", "", folderOf(programPath));
    for (const auto &cls : lib.classes) {
        // The part after the last dot names the interface, e.g. A.B gives B; without a dot,
        // rfind's npos plus one is zero, so the whole name stays.
        const std::string name = cls.interfaceName.substr(cls.interfaceName.rfind('.') + 1);
        const std::string iface = "Interface\\" + cls.interfaceGuid;
        root.createKey(iface, "", name);
        root.createKey(iface + "\\TypeLib", "", lib.guid);
        root.createKey(iface + "\\TypeLib", "Version", lib.version);
    }
}

void unregisterTypeLibrary(ClassesRootFile &root) {
    const AutomationLibrary &lib = ClarityIILibrary();
    for (const auto &cls : lib.classes) {
        root.deleteKey("Interface\\" + cls.interfaceGuid + "\\TypeLib");
        root.deleteKey("Interface\\" + cls.interfaceGuid);
    }
    const std::string key = "TypeLib\\" + lib.guid + "\\" + lib.version;
    // Deepest keys first; the empty suffix deletes the versioned key itself after its children.
    for (const char *sub : {"\\0\\dbus", "\\0", "\\FLAGS", "\\HELPDIR", ""})
        root.deleteKey(key + sub);
    root.deleteKey("TypeLib\\" + lib.guid);
}

} // namespace

RegistrationTarget RegistrationTargetFor(bool systemWide, const std::string &rootPrefix) {
    RegistrationTarget t;
    if (systemWide) {
        t.classesRootFile = rootPrefix + "/etc/xdg/Brumacast/ClassesRoot.reg";
        t.serviceFolder = rootPrefix + "/usr/local/share/dbus-1/services";
    } else {
        t.classesRootFile = rootPrefix + environmentFolder("XDG_CONFIG_HOME", ".config") +
                            "/Brumacast/ClassesRoot.reg";
        t.serviceFolder =
            rootPrefix + environmentFolder("XDG_DATA_HOME", ".local/share") + "/dbus-1/services";
    }
    return t;
}

std::string QuoteExecArgument(const std::string &argument) {
    // Two layers, as the bus reads them: shell-like double quotes (a backslash before " $ ` and
    // itself), then the key file's own escape of every backslash.
    std::string shell = "\"";
    for (char c : argument) {
        // Control characters, below 0x20 or DEL, raise a registration error instead of being
        // quoted.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            throw EOleRegistrationError("A control character cannot stand in a program path");
        if (c == '"' || c == '$' || c == '`' || c == '\\')
            shell += '\\';
        shell += c;
    }
    shell += '"';
    // Worked case: a"b becomes "a\"b" after the first layer and "a\\"b" after this one; a\b
    // becomes "a\\b" and then "a\\\\b".
    std::string keyFile;
    for (char c : shell)
        keyFile += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return keyFile;
}

// For bus name N and path /opt/m the Exec line is "/opt/m" -Embedding; ParseAutomationSwitches
// reads that as the embedding switch, so the started monitor counts as started by activation.
std::string ActivationFileText(const std::string &busName, const std::string &serverPath) {
    return "[D-BUS Service]\nName=" + busName + "\nExec=" + QuoteExecArgument(serverPath) + " " +
           kActivationSwitch + "\n";
}

void WriteActivationFile(const std::string &folder, const std::string &busName,
                         const std::string &serverPath) {
    // Registration errors pass through unchanged; any other std::exception from these two steps is
    // rewrapped, so callers need catch only EOleRegistrationError.
    try {
        makeFolders(folder);
        WriteFileAtomically(folder + "/" + busName + ".service",
                            ActivationFileText(busName, serverPath), 0644);
    } catch (const EOleRegistrationError &) {
        throw;
    } catch (const std::exception &e) {
        throw EOleRegistrationError(e.what());
    }
}

// The unlink result is not checked, so a file that is already gone raises nothing.
void RemoveActivationFile(const std::string &folder, const std::string &busName) {
    ::unlink((folder + "/" + busName + ".service").c_str());
}

std::string RegistrationDateText(TDateTime when) {
    return DateToStr(when) + " " + TimeToStr(when);
}

TAutoObjectFactoryEnhanced::TAutoObjectFactoryEnhanced(ClassesRootFile &root,
                                                       const AutomationClass &cls,
                                                       std::string serverExeFileName)
    : m_root(root)
    , m_class(cls)
    , m_serverExeFileName(std::move(serverExeFileName)) {}

// Unregistering deletes subkeys before the keys holding them, ignores localServer and returns.
// Registering links the CLSID and ProgID both ways, adds the library version and GUID, then stamps
// the ProgID with the current date and ProgName.
void TAutoObjectFactoryEnhanced::UpdateRegistry(bool Register, const std::string &localServer) {
    const std::string clsid = clsidKey(m_class);
    const std::string &progId = m_class.progId;
    if (!Register) {
        for (const std::string &key :
             {clsid + "\\TypeLib", clsid + "\\Version", clsid + "\\ProgID", progId + "\\Clsid",
              progId, clsid + "\\LocalServer32", clsid})
            m_root.deleteKey(key);
        return;
    }
    const AutomationLibrary &lib = ClarityIILibrary();
    m_root.createKey(clsid, "", m_class.classHelpString);
    m_root.createKey(clsid + "\\LocalServer32", "", localServer);
    m_root.createKey(progId, "", m_class.classHelpString);
    m_root.createKey(progId + "\\Clsid", "", m_class.classGuid);
    m_root.createKey(clsid + "\\ProgID", "", progId);
    m_root.createKey(clsid + "\\Version", "", lib.version);
    m_root.createKey(clsid + "\\TypeLib", "", lib.guid);
    m_root.createKey(progId, "DateRegistered", RegistrationDateText(Now()));
    m_root.createKey(progId, "ProgName", m_serverExeFileName);
}

// Points a second ProgID at an existing class GUID; no CLSID\ProgID back link is written, so the
// class keeps naming its own ProgID.
void TAutoObjectFactoryEnhanced::TweakRegistry(const std::string &NewProgID,
                                               const std::string &Guid) {
    m_root.createKey(NewProgID + "\\Clsid", "", Guid);
    m_root.createKey(NewProgID, "DateRegistered", RegistrationDateText(Now()));
    m_root.createKey(NewProgID, "ProgName", m_serverExeFileName);
}

// The AppID key is named by the class GUID and takes NewProgID, a class description in
// RegisterAutomationClasses, as its default value.
void TAutoObjectFactoryEnhanced::DCOM_Update(const std::string &NewProgID,
                                             const std::string &Guid) {
    m_root.deleteKey("AppID\\" + Guid);
    m_root.createKey("AppID\\" + Guid, "", NewProgID);
}

// Adds to the CLSID key an AppID value naming the key DCOM_Update made under the same GUID;
// RegisterAutomationClasses asks for it only in its first step.
void TAutoObjectFactoryEnhanced::FixDCOM(const std::string &Guid) {
    m_root.createKey("CLSID\\" + Guid, "AppID", Guid);
}

// In RegisterAutomationClasses, UpdateRegistry has just set LocalServer32 to the same serverPath.
void TAutoObjectFactoryEnhanced::FixEXENAME(const std::string &Guid,
                                            const std::string &FileExePath) {
    m_root.deleteKey("CLSID\\" + Guid + "\\LocalServer32");
    m_root.createKey("CLSID\\" + Guid + "\\LocalServer32", "", FileExePath);
}

std::string RegistrationFailureText(const std::string &className, const std::string &error) {
    return Format(TrText("Messages", "L'enregistrement de la classe \"%s\" a échoué, vous devez "
                                     "executer ce programme en tant qu'administrateur : [%s]"),
                  className, error);
}

std::string MonitorNotFoundText(const std::string &monitorPath) {
    return Format(TrText("Messages", "Attention : le moniteur \"%s\" est introuvable ou n'est pas "
                                     "exécutable ; les classes sont enregistrées avec ce chemin, "
                                     "où il devra être installé."),
                  monitorPath);
}

// Each class gets its own ClassesRootFile and update, so when the second fails the first keeps its
// entries and files; the failure becomes one message and the loop goes on.
std::vector<std::string> RegisterAutomationClasses(const RegistrationTarget &target,
                                                   const std::string &serverPath) {
    std::vector<std::string> failures;
    const AutomationLibrary &lib = ClarityIILibrary();
    struct Step {
        const AutomationClass &cls;
        const char *description;
        bool fixDcom;
        bool alias;
    } steps[] = {{lib.byClassName("VavuvArezovII"), kClarityIIDescription, true, false},
                 {lib.byClassName("VavuvArezov"), kClarityDescription, false, true}};
    for (const Step &step : steps) {
        try {
            // Built inside the try, so anything it throws counts as this class's failure.
            ClassesRootFile root(target.classesRootFile);
            TAutoObjectFactoryEnhanced factory(root, step.cls, serverPath);
            // One update per class: its entries are all written or none.
            root.update([&] {
                factory.UpdateRegistry(true, serverPath);
                if (step.alias)
                    factory.TweakRegistry(kClarityAliasProgId, step.cls.classGuid);
                factory.DCOM_Update(step.description, step.cls.classGuid);
                if (step.fixDcom)
                    factory.FixDCOM(step.cls.classGuid);
                factory.FixEXENAME(step.cls.classGuid, serverPath);
            });
            WriteActivationFile(target.serviceFolder, step.cls.progId, serverPath);
            if (step.alias)
                WriteActivationFile(target.serviceFolder, kClarityAliasProgId, serverPath);
        } catch (const std::exception &e) {
            failures.push_back(RegistrationFailureText(step.cls.className, e.what()));
        }
    }
    return failures;
}

// One update covers the type library and both classes; any exception reaches the caller, and a
// failed update writes no activation file. No AppID or alias registry entries are written here.
void RegisterServer(const RegistrationTarget &target, const std::string &monitorPath) {
    ClassesRootFile root(target.classesRootFile);
    root.update([&] {
        registerTypeLibrary(root, monitorPath);
        for (const auto &cls : ClarityIILibrary().classes)
            TAutoObjectFactoryEnhanced(root, cls, "None").UpdateRegistry(true, monitorPath);
    });
    // Every name the monitor owns on the bus must start it, the older class's second name too
    // (the class registry gets no entry for it: that one is the registration tool's).
    for (const auto &cls : ClarityIILibrary().classes)
        WriteActivationFile(target.serviceFolder, cls.progId, monitorPath);
    WriteActivationFile(target.serviceFolder, kClarityAliasProgId, monitorPath);
}

void UnregisterServer(const RegistrationTarget &target) {
    for (const auto &cls : ClarityIILibrary().classes)
        RemoveActivationFile(target.serviceFolder, cls.progId);
    // The second name's file stays when the registration tool registered that name here: it is
    // one of the tool's entries, which the monitor leaves in place.
    bool toolsName = false;
    // A classes-root file that cannot be read leaves toolsName false, so the alias file is removed
    // too.
    try {
        toolsName = ClassesRootFile(target.classesRootFile).keys().count(kClarityAliasProgId) != 0;
    } catch (const std::exception &) {
    }
    if (!toolsName)
        RemoveActivationFile(target.serviceFolder, kClarityAliasProgId);
    // Only registration errors are swallowed; any other exception reaches the caller, and through
    // HandleServerRegistrationSwitch it becomes exit code 1.
    try {
        ClassesRootFile root(target.classesRootFile);
        root.update([&] {
            unregisterTypeLibrary(root);
            for (const auto &cls : ClarityIILibrary().classes)
                TAutoObjectFactoryEnhanced(root, cls, "None").UpdateRegistry(false, {});
        });
    } catch (const EOleRegistrationError &) {
        // A store that cannot be written keeps its entries: nothing more to do here.
    }
}

std::string RunningProgramPath() {
    char path[PATH_MAX];
    // readlink writes no terminator, so the length it returns builds the string; a failed or empty
    // read gives an empty path.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    return std::string(path, static_cast<std::size_t>(n));
}

// Registration here is always per user, and UNREGSERVER wins when both switches are given;
// exitCode is set only when true is returned.
bool HandleServerRegistrationSwitch(const AutomationSwitches &switches, int &exitCode) {
    if (!switches.regServer && !switches.unregServer)
        return false;
    exitCode = 0;
    const RegistrationTarget target = RegistrationTargetFor(false);
    try {
        if (switches.unregServer)
            UnregisterServer(target);
        else
            RegisterServer(target, RunningProgramPath());
    } catch (const std::exception &e) {
        const std::string text = std::string("Automation server registration failed: ") + e.what();
        LogMessage(text);
        std::cerr << text << std::endl;
        exitCode = 1;
    }
    return true;
}

int RunRegistrationTool(const std::vector<std::string> &arguments, std::ostream &messages) {
    std::string rootPrefix;
    // The last --root= argument wins; the text after its seven-character prefix becomes the
    // prefix, e.g. --root=/tmp/s gives /tmp/s.
    for (std::size_t i = 1; i < arguments.size(); ++i)
        if (arguments[i].rfind("--root=", 0) == 0)
            rootPrefix = arguments[i].substr(7);
    const std::string serverPath = folderOf(RunningProgramPath()) + "/Brumacast";
    // The path is registered all the same: the monitor may be installed there afterwards.
    if (!isRunnableProgram(serverPath))
        messages << MonitorNotFoundText(serverPath) << std::endl;
    const std::vector<std::string> failures =
        RegisterAutomationClasses(RegistrationTargetFor(true, rootPrefix), serverPath);
    for (const std::string &text : failures) {
        messages << text << std::endl;
    }
    return failures.empty() ? 0 : 1;
}
