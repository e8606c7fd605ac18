// headport: where the monitor looks for its sensor head, by the monitor's own rules and code: the
// port of its settings ("PortCom", COM1 by default) and that port's line in ports.conf.
//
//   headport   prints "COM1=/dev/pts/7" when the port's line names a device (exit 0);
//              "COM1: <why>" when its line, or the table, cannot be used (exit 0: the monitor
//              opens that port all the same and says the same);
//              "COM1: no line in <ports.conf>" when the table has no line for it (exit 3).
//
// scripts/run.sh starts the monitor in simulation only when the port has no line.
#include "model/AtomicFile.h"
#include "model/Records.h"
#include "model/RegistryKeys.h"
#include "model/SettingsStore.h"
#include "sensorlink/PortTable.h"

#include <exception>
#include <iostream>
#include <string>

int main() {
    TDatabaseRegistry settings;
    Word port = DefaultSetupInfos().SetupInfos_HW.PortCOM;
    settings.read(RegSetting::PortCom, port);
    const std::string name = ComPortName(static_cast<std::uint8_t>(port));
    std::string device;
    try {
        device = ComDevicePath(port);
    } catch (const std::exception &e) {
        std::cout << name << ": " << e.what() << std::endl;
        return 0;
    }
    // Read whole just now: only whether the device came from a line is left to tell.
    const RegularFileRead table = ReadRegularFile(PortsConfPath(), 1 << 20);
    const std::string text(table.bytes.begin(), table.bytes.end());
    if (PortTableLookUp(text, port).kind == PortTableEntry::Kind::NoLine) {
        std::cout << name << ": no line in " << PortsConfPath() << std::endl;
        return 3;
    }
    std::cout << name << '=' << device << std::endl;
    return 0;
}
