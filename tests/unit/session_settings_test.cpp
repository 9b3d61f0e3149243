/*
 * Checks the values that fresh session settings hold and which of them outlive a disconnect. The
 * second test fills the settings through the wizard's choices, marks a session as connected by
 * hand, resets it, then opens a new wizard on the same object.
 */
#include "session/session_settings.h"

#include <gtest/gtest.h>

#include "session/wizard_choices.h"
#include "session/wizard_model.h"
#include "support/recording_messages.h"

namespace pellox {
namespace {

TEST(SessionSettings, StartValues) {
    SessionSettings s;
    EXPECT_EQ(s.TargetFamily, family::kRL78);
    EXPECT_EQ(s.TargetGroup, group::kNone);
    EXPECT_EQ(s.PowerOutput, 50);
    EXPECT_EQ(s.InterfaceMode, 0);
    EXPECT_EQ(s.BitRate, 0u);
    EXPECT_EQ(s.ExternalClock, 0);
    EXPECT_EQ(s.IDCode, (std::array<uint8_t, 16>{}));
    EXPECT_EQ(s.ForgetIDCode, 0);
    EXPECT_FALSE(s.TargetConnected);
    EXPECT_EQ(s.DeviceName[0], 0);
    EXPECT_EQ(s.DeviceName.size(), 64u);
    EXPECT_EQ(s.BlockStart.size(), 2000u);
    EXPECT_EQ(s.Areas.size(), 8u);
}

TEST(SessionSettings, DisconnectKeepsChoicesAndFlashMapForTheNextWizard) {
    SessionSettings s;
    WizardChoices c;
    c.group = group::kRA4;
    c.forgetIdCode = true;
    c.idCode = "1234";
    ASSERT_EQ(ApplyWizardChoices(s, c).outcome, WizardOutcome::Accepted);
    s.TargetConnected = true;
    s.ProgramStateEntered = true;
    s.BlockCount = 3;
    s.CodeFlashEnd = 0x3FFFF;
    // A copy taken before the reset, so the later comparison would notice a cleared code.
    const std::array<uint8_t, 16> id = s.IDCode;

    s.ResetOnDisconnect();
    EXPECT_EQ(s.TargetGroup, group::kNone);
    EXPECT_FALSE(s.TargetConnected);
    EXPECT_FALSE(s.ProgramStateEntered);
    EXPECT_EQ(s.ForgetIDCode, 0);
    // Only the group was chosen above, so RA was derived from it, replacing the initial RL78, and
    // outlives the group.
    EXPECT_EQ(s.TargetFamily, family::kRA);
    EXPECT_EQ(s.PowerOutput, kPowerOutput3V);
    EXPECT_EQ(s.IDCode, id);
    EXPECT_EQ(s.BlockCount, 3);
    EXPECT_EQ(s.CodeFlashEnd, 0x3FFFFu);

    // With the group forgotten the group page offers the family's first group.
    testing::RecordingMessages m;
    WizardModel w(s, m);
    w.Next();
    EXPECT_TRUE(w.radios[0].checked);
    // The model writes its choice into the settings: RA2, not the RA4 chosen earlier.
    EXPECT_EQ(s.TargetGroup, group::kRA2);
}

}  // namespace
}  // namespace pellox
