// The one-line weather file read by observatory software: the line itself and its safe writer.
#pragma once

#include "model/AutomationState.h"
#include "model/Records.h"

#include <cstdint>
#include <string>

// "0" + digits below 10, else the plain decimal text ("100" stays "100").
std::string IntToStr2Digits(std::uint16_t n);
// Left-padded with zeros to five characters; longer numbers stay whole ("123456").
std::string IntToStr5Digits(std::uint32_t n);

// The line of the chosen layout (67 characters for layout I, 112 for any other value), without
// its line end. `now` is the PC clock. A reading stamped ahead of `now` (the head's clock runs
// ahead) is 0 s old. Raises ERangeError for an age beyond 32 bits or a humidity outside 0..65535.
std::string BuildVavuvArezovLine(const TcapteursInfos &reading, TFileVersionDataCS format,
                                 TDateTime now, const TClarityData &clarity,
                                 const TClarityIIData &clarityII);

// Writes the line (CR LF) for the reading just evaluated, from the automation records. Never
// raises: a failure is logged as "Write of <file> CSII/I file has failed !" and its cause is
// returned (empty when the line was written).
std::string WriteVavuvArezovFile(TcapteursInfos reading, const std::string &fileName,
                                 TFileVersionDataCS format);

// "recfile.txt" in the user's own runtime folder ($XDG_RUNTIME_DIR), else in the data folder:
// never in the temporary folder that every user shares.
std::string DefaultBoltWoodFileName();
