// The end of a relay re-arm: released on success, unknown on failure, button as it should be.
#include "monitor/RelayRearm.h"

#include "model/AutomationState.h"

#include <gtest/gtest.h>

namespace {

// Both states start from the same three-field value and the roof-close request is pending at 1; a
// successful re-arm must leave each state valid with a false value, clear the request to 0, show
// the lime "Non Actif" panel and disable the button.
TEST(RelayRearm, SuccessReleasesTheRelayAndCriteria) {
    TSetupInfos setup = DefaultSetupInfos();
    setup.SetupInfos_HW.RoofSwitchActive = {true, false, true};
    setup.RoofCloserCriterias.Enabled = {true, false, true};
    TClarityIIData clarity2;
    clarity2.RoofCloseRequested = 1;

    RearmResult result = ApplyRearmOutcome(true, setup, clarity2);
    EXPECT_EQ(result.AbriDome, (PanelState{"Non Actif", PanelColour::Lime, {}}));
    EXPECT_FALSE(result.ButtonEnabled);
    EXPECT_TRUE(setup.SetupInfos_HW.RoofSwitchActive.Valid);
    EXPECT_FALSE(setup.SetupInfos_HW.RoofSwitchActive.Value);
    EXPECT_TRUE(setup.RoofCloserCriterias.Enabled.Valid);
    EXPECT_FALSE(setup.RoofCloserCriterias.Enabled.Value);
    EXPECT_EQ(clarity2.RoofCloseRequested, 0);
}

// Same starting point as the success case, but a failed re-arm marks both states invalid without
// touching their values, shows the neutral "Pas disponible" panel, keeps the button enabled and
// leaves the request at 1.
TEST(RelayRearm, FailureMakesBothStatesUnknownAndKeepsTheRequest) {
    TSetupInfos setup = DefaultSetupInfos();
    setup.SetupInfos_HW.RoofSwitchActive = {true, false, true};
    setup.RoofCloserCriterias.Enabled = {true, false, true};
    TClarityIIData clarity2;
    clarity2.RoofCloseRequested = 1;

    RearmResult result = ApplyRearmOutcome(false, setup, clarity2);
    EXPECT_EQ(result.AbriDome, (PanelState{"Pas disponible", PanelColour::Neutral, {}}));
    EXPECT_TRUE(result.ButtonEnabled);
    EXPECT_FALSE(setup.SetupInfos_HW.RoofSwitchActive.Valid);
    EXPECT_TRUE(setup.SetupInfos_HW.RoofSwitchActive.Value); // the value stays as it was
    EXPECT_FALSE(setup.RoofCloserCriterias.Enabled.Valid);
    EXPECT_EQ(clarity2.RoofCloseRequested, 1);
}

} // namespace
