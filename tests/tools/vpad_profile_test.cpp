// Pad profiles and the plain shape: what the parser takes and refuses, and how the drivers number
// a profile's controls.
#include <gtest/gtest.h>

#include <linux/input.h>

#include "vpad_profile.h"

namespace {

// Keys and axes are listed out of code order, and BTN_SOUTH twice, so that the tests can see
// sorting and merging. In the name line a plain # is text and the trailing blanks are dropped,
// while the # after the second keys line starts a comment. Axis 0x11 is ABS_HAT0Y given as a
// number.
constexpr char FULL_PROFILE[] =
    "# every directive\n"
    "name Pad \\x23\\x01 \\\\ #1  \n"
    "id 0x03 0x045e 0x028e 0x0114\n"
    "phys usb-0000:00:14.0-1/input0\n"
    "uniq 00:11\n"
    "keys BTN_SOUTH BTN_EAST KEY_HOMEPAGE\n"
    "keys BTN_TRIGGER_HAPPY1 BTN_SOUTH 0x2c1   # a repeat and a number\n"
    "abs ABS_Y -32768 32767 16 128 0 -5\n"
    "abs ABS_X -32768 32767 16 128 0 0\n"
    "abs ABS_HAT0X -1 1 0 0 0 0\n"
    "abs 0x11 -1 1 0 0 0 0\n"
    "rel REL_X REL_Y\n"
    "ff FF_RUMBLE FF_PERIODIC\n"
    "props INPUT_PROP_DIRECT\n";

TEST(PadProfile, ReadsEveryDirective)
{
    PadProfile profile;
    std::string error;
    ASSERT_TRUE(ParsePadProfile(FULL_PROFILE, profile, error)) << error;
    EXPECT_EQ(profile.name, std::string("Pad #\x01 \\ #1"));
    EXPECT_EQ(profile.bustype, 0x03);
    EXPECT_EQ(profile.vendor, 0x045e);
    EXPECT_EQ(profile.product, 0x028e);
    EXPECT_EQ(profile.version, 0x0114);
    EXPECT_EQ(profile.phys, "usb-0000:00:14.0-1/input0");
    EXPECT_EQ(profile.uniq, "00:11");
    // Both keys lines are joined in ascending code order with the repeat dropped: KEY_HOMEPAGE
    // comes first because its code lies below the BTN_ ones.
    EXPECT_EQ(profile.keys, (std::vector<int>{KEY_HOMEPAGE, BTN_SOUTH, BTN_EAST, BTN_TRIGGER_HAPPY1, 0x2c1}));
    // The two hat codes count as axes here; only the numbering functions tell them apart.
    ASSERT_EQ(profile.axes.size(), 4u);
    // ABS_X is sorted to the front although the text gives ABS_Y first.
    EXPECT_EQ(profile.axes[0].code, ABS_X);
    EXPECT_EQ(profile.axes[1].code, ABS_Y);
    EXPECT_EQ(profile.axes[1].minimum, -32768);
    EXPECT_EQ(profile.axes[1].maximum, 32767);
    EXPECT_EQ(profile.axes[1].fuzz, 16);
    EXPECT_EQ(profile.axes[1].flat, 128);
    // The rest value is the last of the six numbers, after the resolution.
    EXPECT_EQ(profile.axes[1].rest, -5);
    EXPECT_EQ(profile.rel, (std::vector<int>{REL_X, REL_Y}));
    EXPECT_EQ(profile.ff, (std::vector<int>{FF_RUMBLE, FF_PERIODIC}));
    EXPECT_EQ(profile.props, std::vector<int>{INPUT_PROP_DIRECT});
}

TEST(PadProfile, RefusesMalformedProfiles)
{
    const std::string id = "id 0x03 0 0 0\n";
    const std::string name = "name P\n";
    // Each text breaks one rule and is otherwise complete, so a refusal can be put down to that
    // rule. Several sit just past a limit: 0x10000 is one above 16 bits, 0x300 one above KEY_MAX,
    // and a rest of 256 one above the maximum of 255.
    const std::string bad[] = {
        id,                                              // no name
        name,                                            // no id
        name + "id 0x03 0 0\n",                          // a field missing
        name + "id 0x10000 0 0 0\n",                     // bus out of 16 bits
        name + id + "keys\n",                            // nothing listed
        name + id + "keys BTN_NOPE\n",                   // no such name
        name + id + "keys ABS_X\n",                      // a name of another family
        name + id + "keys 0x300\n",                      // past KEY_MAX
        name + id + "abs ABS_X 0 255 0 0 0\n",           // the rest value missing
        name + id + "abs ABS_X 255 0 0 0 0 0\n",         // minimum above maximum
        name + id + "abs ABS_X 0 255 0 0 0 256\n",       // rests outside the range
        name + id + "abs ABS_X 0 255 -1 0 0 0\n",        // negative fuzz
        name + id + "abs ABS_X 0 1 0 0 0 0\nabs ABS_X 0 1 0 0 0 0\n",   // twice
        name + id + "rel BTN_SOUTH\n",
        "name P\\x4\n" + id,                             // a short escape
        "name P\\q\n" + id,
        name + id + "buttons 4\n",                       // unknown directive
    };
    for (const std::string& text : bad) {
        PadProfile profile;
        // Fresh for each text, so a message from an earlier one can't pass the check below.
        std::string error;
        EXPECT_FALSE(ParsePadProfile(text, profile, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(PadProfile, DriversNumberButtonsFromTheJoystickRangeUpThenTheLowerOnes)
{
    PadProfile profile;
    std::string error;
    ASSERT_TRUE(ParsePadProfile(FULL_PROFILE, profile, error)) << error;
    // Codes from BTN_JOYSTICK (0x120) up are numbered first, so KEY_HOMEPAGE moves from first in
    // keys to button 4. Button 5 is past the end and gives -1.
    const int expected[] = {BTN_SOUTH, BTN_EAST, BTN_TRIGGER_HAPPY1, 0x2c1, KEY_HOMEPAGE, -1};
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(PadButtonCode(profile, n), expected[n]) << "button " << n;
    EXPECT_EQ(PadAxisCode(profile, 0), ABS_X);
    EXPECT_EQ(PadAxisCode(profile, 1), ABS_Y);
    EXPECT_EQ(PadAxisCode(profile, 2), -1) << "hats are no axes";
    // ABS_HAT0X and ABS_HAT0Y make one hat, named by its X code, so there is no hat 1.
    EXPECT_EQ(PadHatCode(profile, 0), ABS_HAT0X);
    EXPECT_EQ(PadHatCode(profile, 1), -1);
}

TEST(PadProfile, PlainShapeSkipsTheHatCodesAndStopsWhereAKernelDeviceDoes)
{
    PadProfile plain;
    std::string error;
    // 20 axes, 40 buttons, 2 hats and 3 balls.
    ASSERT_TRUE(PlainPadProfile(20, 40, 2, 3, "Plain", plain, error)) << error;
    // Axes 0 to 15 end just below the hat codes. All eight of those are skipped, though only two
    // hats are asked for, so axis 16 is 0x18 and axis 19 is 0x1b.
    EXPECT_EQ(PadAxisCode(plain, 15), ABS_HAT0X - 1);
    EXPECT_EQ(PadAxisCode(plain, 16), ABS_HAT3Y + 1) << "the first code after the hats'";
    EXPECT_EQ(PadAxisCode(plain, 19), ABS_HAT3Y + 4);
    EXPECT_EQ(PadAxisCode(plain, 20), -1);
    EXPECT_EQ(PadButtonCode(plain, 0), BTN_TRIGGER);
    EXPECT_EQ(PadButtonCode(plain, 39), BTN_TRIGGER + 39);
    EXPECT_EQ(PadHatCode(plain, 1), ABS_HAT1X);
    EXPECT_EQ(PadHatCode(plain, 2), -1);
    EXPECT_EQ(plain.rel, (std::vector<int>{REL_X, REL_Y})) << "the drivers count one ball at most";
    // Looked up by event code, not by axis number.
    const PadAxis* x = PadAxisInfo(plain, ABS_X);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->minimum, -32768);
    EXPECT_EQ(x->maximum, 32767);
    EXPECT_EQ(x->rest, 0);

    // The largest shape accepted. With the numbering above, axis 54 gets code 54 + 8 = 62, one
    // short of ABS_MAX, and button 478 gets 0x120 + 478 = 0x2fe, one short of KEY_MAX. Four hats
    // use up the eight hat codes.
    EXPECT_TRUE(PlainPadProfile(55, 479, 4, 1, "Most", plain, error)) << error;
    // Each refused shape is one past a single limit: 56 axes, 480 buttons, 5 hats.
    EXPECT_FALSE(PlainPadProfile(56, 1, 0, 0, "Too many axes", plain, error));
    EXPECT_FALSE(PlainPadProfile(2, 480, 0, 0, "Too many buttons", plain, error));
    EXPECT_FALSE(PlainPadProfile(2, 1, 5, 0, "Too many hats", plain, error));
}

}  // namespace
