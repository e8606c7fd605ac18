// What the fault tests' fake head measures live and how the monitor they run is set to read it:
// a stored reading with other values holds bytes of another reply, or of nothing the head said.
#pragma once

#include "model/Records.h"
#include "tests/support/FakeHeadModel.h"

#include <cstdint>
#include <string>

namespace HeadWeather {
constexpr double kAmbient = 17.25, kHumidity = 45.0, kGustMs = 3.0, kSupplyVolts = 12.0;
constexpr std::uint8_t kSector = 4, kDryingPower = 7;
constexpr std::uint8_t kLightGain = 10, kLightDivider = 2;
constexpr double kCountsPerSecond = 500;
} // namespace HeadWeather

// The head measures the weather above from now on.
void SetTheWeather(FakeHeadModel &model);

// A stored reading of the head's weather, or what is wrong with it. Its light fields are the light
// poll's or, after a memory download, the gain and divider of the newest record read (gain 1,
// divider 1 for the fake head's records) until the next light poll.
std::string FromTheHead(const TcapteursInfos &point);

// The monitor's settings: the head on COM1 through `device`, every reading kept, a save every 3 s
// (1 minute at 20 times the speed), the weather file of layout II at `weatherFile`.
void ConfigureHeadOnCom1(const std::string &device, const std::string &weatherFile);
