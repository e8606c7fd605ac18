#include "dialogs/ConfigurationSequence.h"

#include "model/InterfaceText.h"

#include "model/AutomationState.h"
#include "model/Folders.h"
#include "model/Locks.h"
#include "model/Log.h"
#include "model/NumberText.h"
#include "sensorlink/ComObjRs232.h"
#include "sensorlink/ComThread.h"
#include "sensorlink/SensorOrders.h"

#include <QPointer>

namespace {

// The settings record as it stands, for the main thread (the order lists write the head's
// values meanwhile).
TSetupInfos setupSnapshot() {
    PumpingLock lock(CS_Data); // a copy is safe even when an outer frame holds the lock
    return SetupInfos;
}

} // namespace

ConfigurationSequence::ConfigurationSequence(std::shared_ptr<TComObjRs232> &port,
                                             ConfigurationHooks hooks, QObject *parent)
    : QObject(parent)
    , m_port(port)
    , m_hooks(std::move(hooks)) {}

ConfigurationSequence::~ConfigurationSequence() = default;

void ConfigurationSequence::startList(
    std::vector<Tcommand> orders, void (ConfigurationSequence::*handler)(TThread_Communicate &)) {
    QPointer<ConfigurationSequence> self(this);
    TThread_Communicate::StartList(std::move(orders), m_hooks.Receiver, m_port,
                                   [self, handler](TThread_Communicate &list) {
                                       if (self)
                                           (self.data()->*handler)(list);
                                   });
}

void ConfigurationSequence::finish() {
    m_running = false;
    if (m_hooks.RunningChanged)
        m_hooks.RunningChanged(false);
}

void ConfigurationSequence::ConfigurationMenuClick() {
    if (m_running)
        return;
    LogMessage("Prepare for setup");
    m_running = true;
    if (m_hooks.RunningChanged)
        m_hooks.RunningChanged(true);
    try {
        // The dialog edits a copy: nothing of the settings record changes before "Ok".
        m_opened = ConfigSettingsFrom(setupSnapshot());
        ReloadWishedHeadValues(m_opened, DatabaseRegistry);
        AncCOMPort = m_opened.PortCOM;
        {
            // The head's values are shown as reported by the list below, or not at all.
            PumpingLock lock(CS_Data);
            auto &hw = SetupInfos.SetupInfos_HW;
            auto &rc = SetupInfos.RoofCloserCriterias;
            hw.LastDateSyst.Valid = false;
            hw.DateSinceBoot.Valid = false;
            hw.DisableHeater.Valid = false;
            hw.InterVal_Rec_EEPROM.Valid = false;
            rc.Enabled.Valid = rc.TempSky.Valid = rc.RH.Valid = rc.Wind.Valid = rc.Light.Valid =
                false;
        }
        const auto &hw = setupSnapshot().SetupInfos_HW;
        ValeurGainPrevious =
            OverallInfraredGain(hw.Gain_stage1_IR.DefaultValue, hw.Gain_stage2_IR.DefaultValue);
        m_form = FormFromSettings(m_opened, DataPath, ValeurGainPrevious);
        LogMessage("Prepare to get datas");
        startList({TCom_GetDate, TCom_GetVersion}, &ConfigurationSequence::OnGoOptions_threadOver);
    } catch (const std::exception &e) {
        m_hooks.ShowError(std::string("ConfigurationMenuClick -> ") + e.what());
        finish();
    }
}

void ConfigurationSequence::OnGoOptions_threadOver(TThread_Communicate &list) {
    // Runs whether or not the head answered: what it did not report shows as wished.
    LogMessage("Ok setup data retrieved !");
    if (list.Outcome().Stopped || !m_hooks.MeasuringAllowed()) {
        LogMessage("Setup not displayed: the monitor is closing or asleep");
        finish();
        return;
    }
    try {
        ShowHeadReport(m_form, m_opened, setupSnapshot(), ValeurGainPrevious);
        LogMessage("Will Display setup interface");
        QPointer<ConfigurationSequence> self(this);
        m_hooks.ShowDialog(
            m_form,
            [self](const ConfigForm &form) -> std::optional<ConfigRefusal> {
                return self ? self->check(form) : std::nullopt;
            },
            [self](std::optional<ConfigForm> form) {
                if (self)
                    self->dialogClosed(std::move(form));
            });
    } catch (const std::exception &e) {
        m_hooks.ShowError(std::string("OnGoOptions_threadOver -> ") + e.what());
        finish();
    }
}

std::optional<ConfigRefusal> ConfigurationSequence::check(const ConfigForm &form) {
    const auto plan = PlanConfiguration(form, m_opened, setupSnapshot(), AncCOMPort,
                                        ValeurGainPrevious, SimulationMode);
    if (const auto *refusal = std::get_if<ConfigRefusal>(&plan))
        return *refusal;
    return std::nullopt;
}

void ConfigurationSequence::dialogClosed(std::optional<ConfigForm> form) {
    if (!form) {
        // Cancel: the copy is dropped, nothing was changed.
        finish();
        return;
    }
    auto plan = PlanConfiguration(*form, m_opened, setupSnapshot(), AncCOMPort, ValeurGainPrevious,
                                  SimulationMode);
    if (const auto *refusal = std::get_if<ConfigRefusal>(&plan)) {
        m_hooks.ShowError("OnGoOptions_threadOver -> " + refusal->Message);
        finish();
        return;
    }
    apply(std::get<ConfigPlan>(std::move(plan)));
}

void ConfigurationSequence::apply(ConfigPlan plan) {
    try {
        m_hooks.StopPolls();
        {
            // The order lists copy the record during polls that go on while the dialog is open.
            PumpingLock lock(CS_Data);
            ApplyConfigSettings(plan.Settings, SetupInfos);
            if (plan.NewStage2Pot)
                SetupInfos.SetupInfos_HW.Gain_stage2_IR.Value = *plan.NewStage2Pot;
        }
        if (plan.PortChanged)
            changePort(plan);
        writeStore(plan.Settings);
        ApplyThresholds(plan.Settings, ClarityIIData, ClarityData);
        LogMessage("Retrieved infos and restart");
        std::vector<Tcommand> orders = plan.Orders;
        // Setting the clock resets the head's memory pointer: records it still holds unread
        // (a start-up download that failed, a wake) are read first; the keeper of the memory
        // leaves the clock order out unless they all were, and are on disk.
        if (!SimulationMode && InstalledHeadMemory()->HoldsUnreadRecords())
            orders.insert(orders.begin(), TCom_DownLoadData);
        startList(std::move(orders), &ConfigurationSequence::OnWriteOptions_threadOver);
    } catch (const std::exception &e) {
        // Nothing is sent: polling goes on with what was applied rather than stay off.
        m_hooks.ShowError(std::string("OnGoOptions_threadOver -> ") + e.what());
        m_hooks.StartPolls();
        finish();
        return;
    }
    try {
        m_hooks.SettingsApplied();
    } catch (const std::exception &e) {
        m_hooks.ShowError(std::string("OnGoOptions_threadOver -> ") + e.what());
    }
}

void ConfigurationSequence::changePort(ConfigPlan &plan) {
    const Word port = plan.Settings.PortCOM;
    const bool overBlueTooth = plan.Settings.OverBlueTooth;
    if (SimulationMode)
        return; // no port is open in simulation: only the number changes
    m_port->CloseCom();
    LogMessage(Format("COM%d Closed (if valid handle!)", port));
    try {
        m_port->OpenCom(port, overBlueTooth);
        LogMessage(Format("Opened COM%d", port));
        return;
    } catch (const std::exception &e) {
        std::string message = e.what();
        // The monitor goes on with the port it had.
        plan.Settings.PortCOM = AncCOMPort;
        {
            PumpingLock lock(CS_Data);
            SetupInfos.SetupInfos_HW.PortCOM = AncCOMPort;
        }
        try {
            m_port->OpenCom(AncCOMPort, overBlueTooth);
            LogMessage(Format("Opened COM%d", AncCOMPort));
            message += Format(TrText("Messages", " Le port COM%d reste en service."), AncCOMPort);
        } catch (const std::exception &old) {
            message += std::string(" ") + old.what();
        }
        m_hooks.ShowError(message);
    }
}

void ConfigurationSequence::writeStore(const ConfigSettings &settings) {
    {
        TDatabaseRegistry::Batch batch(DatabaseRegistry);
        WriteConfigSettings(settings, DatabaseRegistry);
    }
    const std::string error = DatabaseRegistry.LastWriteError();
    if (!error.empty())
        m_hooks.ShowError(
            TrText("Messages",
                   "Les paramètres n'ont pas pu être enregistrés, ils seront perdus à la "
                   "fermeture du programme : ") +
            error);
}

void ConfigurationSequence::OnWriteOptions_threadOver(TThread_Communicate &list) {
    try {
        // This list's own outcome: the shared error text may belong to a poll by now.
        const TComOutcome outcome = list.Outcome();
        if (outcome.Succeeded()) {
            m_hooks.ShowComStatus(
                TrText("Messages", "Ok, paramètres de configuration envoyés au Kestrix !"), false);
            m_hooks.StartPolls();
        } else if (outcome.Failed) {
            // The setup did not reach the head, but one bad reply must not leave the monitor
            // idle: the polls go on (the head's records made meanwhile are downloaded first).
            // The head and the settings now disagree: the box says so, so the user sends the
            // configuration again.
            m_hooks.StartPolls();
            m_hooks.ShowComStatus(outcome.Error, true);
            m_hooks.ShowError(
                Format(TrText("Messages", "La configuration n'a pas été envoyée au Kestrix "
                                          "(%s). Envoyez-la de nouveau par Options > "
                                          "Configuration."),
                       outcome.Error));
        } else {
            LogMessage("Setup not sent: the monitor is closing");
        }
    } catch (const std::exception &e) {
        m_hooks.ShowError(std::string("OnWriteOptions_threadOver -> ") + e.what());
    }
    finish();
}
