// Registration of the automation classes: their class-registry entries and the D-Bus activation
// files that start the monitor for a client.
#pragma once

#include "model/DateTime.h"
#include "observatory/AutomationLibrary.h"
#include "observatory/AutomationSwitches.h"
#include "observatory/ClassesRoot.h"

#include <ostream>
#include <string>
#include <vector>

// Where a registration writes: the classes-root file and the folder of activation files.
struct RegistrationTarget {
    std::string classesRootFile;
    std::string serviceFolder;
};

// System-wide (/etc/xdg/Brumacast/ClassesRoot.reg and /usr/local/share/dbus-1/services) or
// per-user ($XDG_CONFIG_HOME/Brumacast/ClassesRoot.reg and $XDG_DATA_HOME/dbus-1/services),
// each under `rootPrefix` when one is given (packaging, tests).
RegistrationTarget RegistrationTargetFor(bool systemWide, const std::string &rootPrefix = {});

// One argument of an activation file's Exec line, quoted so that blanks, quotes and
// backslashes in a path reach the program unchanged.
std::string QuoteExecArgument(const std::string &argument);
// The "<bus name>.service" file: Name, and Exec starting the server as for a client.
std::string ActivationFileText(const std::string &busName, const std::string &serverPath);
// Writes it into the folder (created when missing) with mode 0644, replaced whole.
void WriteActivationFile(const std::string &folder, const std::string &busName,
                         const std::string &serverPath);
void RemoveActivationFile(const std::string &folder, const std::string &busName);

// "dd/mm/yyyy hh:nn:ss", the time always shown.
std::string RegistrationDateText(TDateTime when);

// The class factory's registry operations for one class.
class TAutoObjectFactoryEnhanced {
public:
    // `serverExeFileName` is written as "ProgName": "None" for the monitor's own registration.
    TAutoObjectFactoryEnhanced(ClassesRootFile &root, const AutomationClass &cls,
                               std::string serverExeFileName);

    // The class's own entries with `localServer` as its server; when registering also
    // "DateRegistered" and "ProgName" under its ProgID. Unregistering deletes the entries.
    void UpdateRegistry(bool Register, const std::string &localServer);
    void TweakRegistry(const std::string &NewProgID, const std::string &Guid);
    void DCOM_Update(const std::string &NewProgID, const std::string &Guid);
    void FixDCOM(const std::string &Guid);
    void FixEXENAME(const std::string &Guid, const std::string &FileExePath);

private:
    ClassesRootFile &m_root;
    const AutomationClass &m_class;
    std::string m_serverExeFileName;
};

// The registration tool's work: both classes with `serverPath` (the monitor beside the tool) as
// their server, the AppID entries, the alias "Clarity.VavuvArezov", and the three activation
// files. Each class that fails gives its French message; the others still run.
std::vector<std::string> RegisterAutomationClasses(const RegistrationTarget &target,
                                                   const std::string &serverPath);

// The message shown when a class cannot be registered.
std::string RegistrationFailureText(const std::string &className, const std::string &error);
// The warning shown when the monitor the classes name as their server is not there (yet).
std::string MonitorNotFoundText(const std::string &monitorPath);

// The monitor's own "REGSERVER": the type library and each class with itself as server and
// "None" as "ProgName", and the activation files of its three bus names. Raises on failure.
void RegisterServer(const RegistrationTarget &target, const std::string &monitorPath);
// "UNREGSERVER": removes what RegisterServer wrote; the tool's extra entries stay. Failures to
// reach the store are ignored.
void UnregisterServer(const RegistrationTarget &target);

// The full path of the running program.
std::string RunningProgramPath();

// For the monitor's main block, before anything else: true when the command line held
// "REGSERVER" or "UNREGSERVER"; the program must then exit with `exitCode`, without a window.
bool HandleServerRegistrationSwitch(const AutomationSwitches &switches, int &exitCode);

// The registration tool's whole run: registers system-wide (under "--root=DIR" when given) the
// monitor "Brumacast" beside the tool, whether it is there yet or not (a warning says when it is
// not), shows each failure, and returns the exit code: 0 when both classes were registered, 1
// otherwise.
int RunRegistrationTool(const std::vector<std::string> &arguments, std::ostream &messages);
