// The configuration's three steps, run in the main thread: opening (a copy of the settings,
// then the head's clock and setup read), showing the dialog with what the head reported, and
// applying an "Ok" (settings record, store, automation records, port, then the clock, setup and
// gain sent to the head, after which polling restarts). The window supplies its hooks.
#pragma once

#include "dialogs/ConfigPlan.h"
#include "dialogs/ConfigSettings.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class TComObjRs232;
class TThread_Communicate;

struct ConfigurationHooks {
    // Receives the order lists' messages (may be null).
    QObject *Receiver = nullptr;
    // Whether the poll timers may run (not while the monitor closes or sleeps).
    std::function<bool()> MeasuringAllowed;
    // The weather, light and save timers off, their counters at 0.
    std::function<void()> StopPolls;
    // The timers started as the window starts them after a good start-up.
    std::function<void()> StartPolls;
    // The serial-link status panel.
    std::function<void(const std::string &text, bool error)> ShowComStatus;
    // Logs the text and shows it in a message box.
    std::function<void(const std::string &text)> ShowError;
    // The window follows the applied settings: poll labels, graphs, hints, light page caption,
    // the stored-point countdown.
    std::function<void()> SettingsApplied;
    // A configuration starts (true) or has ended (false): the menu item follows.
    std::function<void(bool running)> RunningChanged;
    // Shows the dialog with these controls. `check` runs on "Ok" (a refusal keeps it open);
    // `done` is called once it closed: the controls on "Ok", nothing otherwise.
    using Check = std::function<std::optional<ConfigRefusal>(const ConfigForm &)>;
    using Done = std::function<void(std::optional<ConfigForm>)>;
    std::function<void(const ConfigForm &form, Check check, Done done)> ShowDialog;
};

class ConfigurationSequence final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConfigurationSequence)

public:
    // `port` is the window's own pointer: a port change reopens the object it holds.
    ConfigurationSequence(std::shared_ptr<TComObjRs232> &port, ConfigurationHooks hooks,
                          QObject *parent = nullptr);
    ~ConfigurationSequence() override;

    // From opening to the end of the sending (or a Cancel, or a failure).
    bool running() const { return m_running; }

    // Opening ("Options" > "Configuration"); ignored while a configuration runs.
    void ConfigurationMenuClick();

private:
    void OnGoOptions_threadOver(TThread_Communicate &list);
    std::optional<ConfigRefusal> check(const ConfigForm &form);
    void dialogClosed(std::optional<ConfigForm> form);
    void apply(ConfigPlan plan);
    void changePort(ConfigPlan &plan);
    void writeStore(const ConfigSettings &settings);
    void OnWriteOptions_threadOver(TThread_Communicate &list);
    void startList(std::vector<Tcommand> orders,
                   void (ConfigurationSequence::*handler)(TThread_Communicate &));
    void finish();

    std::shared_ptr<TComObjRs232> &m_port;
    ConfigurationHooks m_hooks;
    bool m_running = false;
    // The copy the dialog edits, and the controls it shows.
    ConfigSettings m_opened;
    ConfigForm m_form;
    Word AncCOMPort = 0;
    int ValeurGainPrevious = 0;
};
