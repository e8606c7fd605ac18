// The port table ports.conf as a person may have edited it. A port set by the program must then
// be found where it was set, whatever the other lines hold.
#include "fuzz/FuzzCheck.h"

#include "sensorlink/PortTable.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1)
        return 0;
    const int port = data[0];
    const std::string_view table(reinterpret_cast<const char *>(data + 1), size - 1);
    for (int n : {port, 0, 1, 255}) {
        const std::string device = PortTableDevice(table, n);
        FUZZ_CHECK(device.empty() || device.front() == '/');
        FUZZ_CHECK(device.find('#') == std::string::npos);
    }
    const std::string set = PortTableWithDevice(table, port, "/dev/serial/by-id/usb-head");
    FUZZ_CHECK(PortTableDevice(set, port) == "/dev/serial/by-id/usb-head");
    // The other ports keep their devices.
    for (int n : {0, 1, 3, 255})
        if (n != port)
            FUZZ_CHECK(PortTableDevice(set, n) == PortTableDevice(table, n));
    return 0;
}
