/*
 * The tests feed axis and button events straight to OnJoyAxis and OnJoyButton, then compare the
 * global padState and the text written to stderr with what is expected. No joystick or SDL
 * start-up is involved. Because padState outlives each test, the fixture clears it first, and
 * loops that need another starting state set it themselves.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "pad_state.h"
#include "stderr_capture.h"

namespace {

struct PadStateTest : testing::Test {
    void SetUp() override { padState = {}; }
};

// Starting from all on as well as all off shows whether a flag was written or merely happened to
// have the right value.
void SetAllDirections(int flag)
{
    for (int& direction : padState.direction)
        direction = flag;
}

struct AxisCase {
    Sint16 value;
    int negative;  // left for axis 0, up for axis 1
    int positive;
};

TEST_F(PadStateTest, AxisValuesAroundTheDeadZone)
{
    // The dead zone includes its limits: 3200 and -3200 leave both flags off, while 3201 and -3201
    // turn one on. The outer values are the ends of the Sint16 range.
    const AxisCase cases[] = {
        {-32768, 1, 0}, {-3201, 1, 0}, {-3200, 0, 0}, {0, 0, 0}, {3200, 0, 0}, {3201, 0, 1}, {32767, 0, 1},
    };
    // negative and positive index the flags this axis drives; otherA and otherB index those it
    // must leave alone.
    struct AxisPair {
        Uint8 axis;
        int negative, positive, otherA, otherB;
    };
    const AxisPair pairs[] = {{0, DIR_LEFT, DIR_RIGHT, DIR_UP, DIR_DOWN}, {1, DIR_UP, DIR_DOWN, DIR_LEFT, DIR_RIGHT}};
    for (const AxisPair& pair : pairs) {
        for (const AxisCase& c : cases) {
            // From all off and from all on: both flags of the axis are written, the other axis's are not.
            for (int before : {0, 1}) {
                SCOPED_TRACE("axis " + std::to_string(pair.axis) + " value " + std::to_string(c.value) + " from " +
                             std::to_string(before));
                SetAllDirections(before);
                EXPECT_EQ(CaptureStderr([&] { OnJoyAxis(pair.axis, c.value); }), "");
                EXPECT_EQ(padState.direction[pair.negative], c.negative);
                EXPECT_EQ(padState.direction[pair.positive], c.positive);
                EXPECT_EQ(padState.direction[pair.otherA], before);
                EXPECT_EQ(padState.direction[pair.otherB], before);
            }
        }
    }
}

// With no centre event in between, the second event must clear up as well as set down.
TEST_F(PadStateTest, FarUpToFarDownInOneEvent)
{
    OnJoyAxis(1, -32768);
    EXPECT_EQ(padState.direction[DIR_UP], 1);
    OnJoyAxis(1, 32767);
    EXPECT_EQ(padState.direction[DIR_UP], 0);
    EXPECT_EQ(padState.direction[DIR_DOWN], 1);
    EXPECT_EQ(padState.direction[DIR_LEFT], 0);
    EXPECT_EQ(padState.direction[DIR_RIGHT], 0);
}

TEST_F(PadStateTest, BothAxesPushedShowTwoDirections)
{
    OnJoyAxis(0, 20000);
    OnJoyAxis(1, -20000);
    // The first two direction entries are up and right. Comparing the whole struct also proves
    // that no button flag changed.
    const PadState upRight = {{1, 1, 0, 0}, {}};
    EXPECT_EQ(std::memcmp(&padState, &upRight, sizeof padState), 0);

    // Centring axis 0 clears right but must keep up, which belongs to axis 1.
    OnJoyAxis(0, 0);
    const PadState up = {{1, 0, 0, 0}, {}};
    EXPECT_EQ(std::memcmp(&padState, &up, sizeof padState), 0);
}

TEST_F(PadStateTest, AxesBeyondTheFirstTwoAreIgnored)
{
    // The mix of ones and zeros reveals a stray set as well as a stray clear.
    const PadState pattern = {{1, 0, 0, 1}, {1, 0, 1, 0, 0, 1}};
    for (Uint8 axis : {2, 3, 7, 255}) {
        for (Sint16 value : {Sint16{-32768}, Sint16{0}, Sint16{32767}}) {
            SCOPED_TRACE("axis " + std::to_string(axis) + " value " + std::to_string(value));
            padState = pattern;
            EXPECT_EQ(CaptureStderr([&] { OnJoyAxis(axis, value); }), "");
            EXPECT_EQ(std::memcmp(&padState, &pattern, sizeof padState), 0);
        }
    }
}

TEST_F(PadStateTest, ShownButtonsSetOnlyTheirFlagAndWriteALine)
{
    for (int button = 0; button < PAD_BUTTONS; ++button) {
        SCOPED_TRACE(button);
        // Running the stick number against the button number keeps the two different, so a swap in
        // the message shows: button 2 goes with stick 7.
        const int stickNumber = 9 - button;
        const std::string prefix = "STICK" + std::to_string(stickNumber) + "] Joy Button " + std::to_string(button);
        PadState held = {};
        held.button[button] = 1;

        // A repeated press or release keeps the flag where it is.
        for (int repeat = 0; repeat < 2; ++repeat) {
            EXPECT_EQ(CaptureStderr([&] { OnJoyButton(static_cast<Uint8>(button), 1, stickNumber); }),
                      prefix + " down\n");
            EXPECT_EQ(std::memcmp(&padState, &held, sizeof padState), 0);
        }
        for (int repeat = 0; repeat < 2; ++repeat) {
            EXPECT_EQ(CaptureStderr([&] { OnJoyButton(static_cast<Uint8>(button), 0, stickNumber); }),
                      prefix + " up\n");
            const PadState released = {};
            EXPECT_EQ(std::memcmp(&padState, &released, sizeof padState), 0);
        }
    }
}

TEST_F(PadStateTest, HigherButtonsAreOnlyReported)
{
    const PadState allOn = {{1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}};
    // Button 6 is the first without a flag, and 255 is the largest a Uint8 can hold.
    for (int button : {6, 7, 12, 255}) {
        SCOPED_TRACE(button);
        // The release starts from all on and the press below from all off, so either would visibly
        // change a flag if it were stored.
        padState = allOn;
        const std::string prefix = "STICK3] Joy Button " + std::to_string(button);
        EXPECT_EQ(CaptureStderr([&] { OnJoyButton(static_cast<Uint8>(button), 0, 3); }), prefix + " up\n");
        EXPECT_EQ(std::memcmp(&padState, &allOn, sizeof padState), 0);

        padState = {};
        EXPECT_EQ(CaptureStderr([&] { OnJoyButton(static_cast<Uint8>(button), 1, 3); }), prefix + " down\n");
        const PadState none = {};
        EXPECT_EQ(std::memcmp(&padState, &none, sizeof padState), 0);
    }
}

}  // namespace
