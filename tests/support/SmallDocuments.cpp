/*
 * Mounts a tmpfs over the monitor's docs folder in a namespace of its own and, when ready, points
 * the monitor at its files there; FillUp writes until a write fails.
 */
#include "tests/support/SmallDocuments.h"

#include <fstream>

std::unique_ptr<MountNamespace> SmallDocuments(MonitorProgram &monitor, const std::string &name,
                                               const std::string &size) {
    auto space = std::make_unique<MountNamespace>("mount -t tmpfs -o size=" + size + ",mode=0755 " +
                                                  name + " " + monitor.home() + "/docs");
    if (space->ready())
        monitor.seeFilesThrough(space->inside(""));
    return space;
}

bool FillUp(const std::string &filler) {
    std::ofstream out(filler, std::ios::binary);
    const std::string block(64 * 1024, 'x');
    // At most 4096 blocks of 64 KiB (256 MiB) are written; a larger file system stays unfilled and
    // false comes back.
    for (int i = 0; i < 4096 && out; ++i)
        out.write(block.data(), static_cast<std::streamsize>(block.size())).flush();
    return !out;
}
