// What the end of a relay re-arm order list changes: the relay and criteria states, the relay
// panel and the automation record.
#pragma once

#include "model/Records.h"
#include "monitor/PanelState.h"

struct TClarityIIData;

struct RearmResult {
    PanelState AbriDome;
    bool ButtonEnabled = true; // enabled: a closing is signalled and not released
};

// succeeded: the re-arm list's own outcome. On success the relay is released and the head's
// criteria are off; on failure both become unknown and the user may try again.
RearmResult ApplyRearmOutcome(bool succeeded, TSetupInfos &setup, TClarityIIData &clarity2);
