#include "monitor/ProgramModules.h"

#include "monitor/QtTranslation.h"

#include "model/AutomationState.h"
#include "model/ModuleStartup.h"
#include "model/UserPrompts.h"
#include "sensorlink/SensorOrders.h"

#include <QApplication>
#include <QMessageBox>

void InstallUserPrompts() {
    SetShowMessageHandler([](const std::string &text) {
        QMessageBox::information(nullptr, QStringLiteral("Brumacast"),
                                 QString::fromStdString(text));
    });
    SetConfirmHandler([](const std::string &question) {
        return QMessageBox::question(nullptr, QStringLiteral("Brumacast"),
                                     QString::fromStdString(question),
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    });
}

ProgramModules::ProgramModules() {
    InstallUserPrompts();
    // Conversions, folders, logging, measurement records; the settings store is a global
    // object ready before main; then the automation state and the sensor link.
    ModelModulesInit();
    // The interface is French from the start, and so are the buttons of Qt's message boxes
    // (the second-instance question comes next). Logged when missing, now that the log is up.
    UseQtTranslation(1036);
    VavuvarezovVarsInit();
    InstallSensorOrders();
}

ProgramModules::~ProgramModules() {
    ModelModulesExit();
    SetShowMessageHandler({});
    SetConfirmHandler({});
}
