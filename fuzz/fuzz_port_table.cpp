// The port table ports.conf as a person may have edited it. A device found is an absolute path
// without a comment or a control character; a port set by the program must then be found where
// it was set, whatever the other lines hold, and the other ports keep what they had.
#include "fuzz/FuzzCheck.h"

#include "sensorlink/PortTable.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool sameButLineNumber(const PortTableEntry &a, const PortTableEntry &b) {
    return a.kind == b.kind && a.device == b.device && a.line == b.line && a.reason == b.reason;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1)
        return 0;
    const int port = data[0];
    const std::string_view table(reinterpret_cast<const char *>(data + 1), size - 1);
    for (int n : {port, 0, 1, 255}) {
        const PortTableEntry entry = PortTableLookUp(table, n);
        if (entry.kind == PortTableEntry::Kind::Device) {
            FUZZ_CHECK(!entry.device.empty() && entry.device.front() == '/');
            FUZZ_CHECK(entry.device.find('#') == std::string::npos);
            FUZZ_CHECK(std::none_of(entry.device.begin(), entry.device.end(), [](char c) {
                return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
            }));
        }
        if (entry.kind == PortTableEntry::Kind::Unusable)
            FUZZ_CHECK(!entry.reason.empty() && entry.lineNumber >= 1);
    }
    const std::string set = PortTableWithDevice(table, port, "/dev/serial/by-id/usb-head");
    const PortTableEntry found = PortTableLookUp(set, port);
    FUZZ_CHECK(found.kind == PortTableEntry::Kind::Device &&
               found.device == "/dev/serial/by-id/usb-head");
    // The other ports keep their lines (a dropped second line of `port` may move them).
    for (int n : {0, 1, 3, 255})
        if (n != port)
            FUZZ_CHECK(sameButLineNumber(PortTableLookUp(set, n), PortTableLookUp(table, n)));
    return 0;
}
