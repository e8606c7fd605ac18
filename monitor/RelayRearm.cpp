/*
 * Writes a re-arm list's outcome into the setup's relay and criteria flags and the automation
 * record, then returns the relay panel and whether the button stays enabled.
 */
#include "monitor/RelayRearm.h"

#include <QtGlobal>

#include "model/AutomationState.h"

RearmResult ApplyRearmOutcome(bool succeeded, TSetupInfos &setup, TClarityIIData &clarity2) {
    auto &roof = setup.SetupInfos_HW.RoofSwitchActive;
    auto &criteria = setup.RoofCloserCriterias.Enabled;
    if (succeeded) {
        roof.Valid = true;
        roof.Value = false;
        criteria.Valid = true;
        criteria.Value = false;
        clarity2.RoofCloseRequested = 0;
        return {{QT_TRANSLATE_NOOP("ReadingView", "Non Actif"), PanelColour::Lime, {}}, false};
    }
    // On failure each Value is kept and only marked invalid, with the panel showing not available.
    roof.Valid = false;
    criteria.Valid = false;
    return {{kNotAvailable, PanelColour::Neutral, {}}, true};
}
