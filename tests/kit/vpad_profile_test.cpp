// Pad profiles: an evemu device description with its key file beside it, what they take and
// refuse, every profile of the kit, and how the drivers number a profile's controls.
#include <gtest/gtest.h>

#include <dirent.h>
#include <linux/input.h>

#include <algorithm>

#include "testkit_files.h"
#include "vpad_profile.h"

namespace {

// What `evemu-describe /dev/input/eventN` prints for a wired Xbox 360 pad: libevemu's
// evemu_write of the device (evemu-describe is evemu_extract and evemu_write), comments and all.
std::string UsersDescription()
{
    return ReadFile(std::string(KIT_DIR) + "/evemu-describe-xbox360.txt");
}

TEST(PadProfile, TakesWhatEvemuDescribePrints)
{
    PadProfile profile;
    std::string error;
    ASSERT_TRUE(ParseEvemuProfile(UsersDescription(), profile, error)) << error;
    EXPECT_EQ(profile.name, "Microsoft X-Box 360 pad");
    EXPECT_EQ(profile.bustype, 0x03);
    EXPECT_EQ(profile.vendor, 0x045e);
    EXPECT_EQ(profile.product, 0x028e);
    EXPECT_EQ(profile.version, 0x0114);
    // The comparison is order sensitive: keys have to come out in ascending code order, from 0x130
    // to 0x13e, with gaps such as 0x132 (BTN_C) left out.
    EXPECT_EQ(profile.keys, (std::vector<int>{BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST, BTN_TL, BTN_TR, BTN_SELECT,
                                              BTN_START, BTN_MODE, BTN_THUMBL, BTN_THUMBR}));
    ASSERT_EQ(profile.axes.size(), 8U);
    const PadAxis& y = profile.axes[1];
    EXPECT_EQ(y.code, ABS_Y);
    EXPECT_EQ(y.minimum, -32768);
    EXPECT_EQ(y.maximum, 32767);
    EXPECT_EQ(y.fuzz, 16);
    EXPECT_EQ(y.flat, 128);
    // Evemu text has no rest position, so the parser derives one. The middle of -32768..32767 is
    // -0.5 and gives 0; the middle of 0..255 is 127.5 and gives 128, so a half goes up in both.
    EXPECT_EQ(y.rest, 0) << "the middle of its range";
    EXPECT_EQ(PadAxisInfo(profile, ABS_Z)->rest, 128) << "0..255 rests at 128 without a key file";
    EXPECT_EQ(profile.axes[7].code, ABS_HAT0Y);
    EXPECT_EQ(profile.ff, std::vector<int>{FF_RUMBLE});
    EXPECT_TRUE(profile.rel.empty());
    EXPECT_TRUE(profile.props.empty());
    EXPECT_TRUE(profile.phys.empty()) << "an evemu description has no phys";
}

// Two functions read the same key file text: ApplyPadKeyFile writes [device] and [rest] into a
// profile, ParsePadLabels takes the title and [labels]. Each has to accept the other's groups
// without an error.
TEST(PadProfile, KeyFileAddsDeviceFactsRestsAndLabels)
{
    PadProfile profile;
    std::string error;
    ASSERT_TRUE(ParseEvemuProfile(UsersDescription(), profile, error)) << error;
    const std::string keys = "# a comment\n"
                             "[pad]\ntitle=My pad, wired\n"
                             "[device]\nphys=usb-1/input0\nuniq=00:11 #2\n"
                             "[rest]\nABS_Z=0\nABS_X=-5\n"
                             "[labels]\nBTN_A=Cross\nKEY_RECORD=Share\nABS_HAT0X=d-pad\n";
    // The description has to be parsed first, since [rest] overrides axes the profile already
    // holds. ABS_RZ isn't named in the key file and keeps its derived 128.
    ASSERT_TRUE(ApplyPadKeyFile(keys, profile, error)) << error;
    EXPECT_EQ(profile.phys, "usb-1/input0");
    // A # inside a value is part of the value; it is the line beginning with # that is dropped.
    EXPECT_EQ(profile.uniq, "00:11 #2");
    EXPECT_EQ(PadAxisInfo(profile, ABS_Z)->rest, 0);
    EXPECT_EQ(PadAxisInfo(profile, ABS_X)->rest, -5);
    EXPECT_EQ(PadAxisInfo(profile, ABS_RZ)->rest, 128);

    PadLabels labels;
    ASSERT_TRUE(ParsePadLabels(keys, labels, error)) << error;
    EXPECT_EQ(labels.title, "My pad, wired");
    // BTN_A and BTN_SOUTH are two names of code 0x130. KEY_RECORD is accepted although this pad
    // has no such key: ParsePadLabels gets no profile to check against, so the kit test further
    // down makes that comparison.
    EXPECT_EQ(labels.keys, (std::map<int, std::string>{{BTN_SOUTH, "Cross"}, {KEY_RECORD, "Share"}}));
    EXPECT_EQ(labels.axes, (std::map<int, std::string>{{ABS_HAT0X, "d-pad"}}));
}

TEST(PadProfile, RefusesMalformedDescriptionsAndKeyFiles)
{
    // The good parts of a description: head gives name and ids, abs the masks that declare ABS_X.
    // With both in front, an A line is refused for its own numbers: in 00 255 0 the minimum 255
    // exceeds the maximum 0.
    const std::string head = "# EVEMU 1.3\nN: P\nI: 0003 0001 0002 0003\n";
    const std::string abs = "B: 00 09 00 00 00 00 00 00 00\nB: 03 01 00 00 00 00 00 00 00\n";
    const std::string descriptions[] = {
        "",                                   // empty
        "name P\nid 0x03 0 0 0\n",            // the old format
        "# EVEMU 1.3\nN: P\n",                // no ids
        "# EVEMU 1.3\nN: P\nI: 0003 0001\n",  // ids cut short
        head + "B: 01 zz\n",                  // a bit mask that isn't one
        head + abs + "A: 00 255 0 0 0 0\n",   // minimum above maximum
        head + abs + "A: 00 0 255 -1 0 0\n",  // negative fuzz
    };
    for (const std::string& text : descriptions) {
        PadProfile profile;
        std::string error;
        EXPECT_FALSE(ParseEvemuProfile(text, profile, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    const std::string keyFiles[] = {
        "[device\n",              // not a key file
        "[devices]\nphys=x\n",    // a group it doesn't know
        "[device]\nname=x\n",     // a key [device] doesn't have
        "[rest]\nBTN_SOUTH=0\n",  // no axis name
        "[rest]\nABS_RX=0\n",     // an axis the pad lacks
        "[rest]\nABS_X=256\n",    // outside 0..255
        "[rest]\nABS_X=middle\n",
    };
    for (const std::string& text : keyFiles) {
        PadProfile profile;
        std::string error;
        // Parses the same head and abs with a valid A line first, so that a refusal below is the
        // key file's doing. ABS_X runs 0..255 here, which makes 256 the first value too high.
        ASSERT_TRUE(ParseEvemuProfile(head + abs + "A: 00 0 255 0 15 0\n", profile, error)) << error;
        EXPECT_FALSE(ApplyPadKeyFile(text, profile, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    PadLabels labels;
    std::string error;
    EXPECT_FALSE(ParsePadLabels("[labels]\nBTN_NOPE=x\n", labels, error));
    EXPECT_FALSE(ParsePadLabels("[labels]\nREL_X=x\n", labels, error)) << "keys and axes only";
}

// Every profile of the kit loads, and each label names a control its pad has.
TEST(PadProfile, EveryKitProfileLoadsAndItsLabelsNameItsControls)
{
    std::vector<std::string> stems;
    DIR* dir = opendir(PADS_DIR);
    ASSERT_NE(dir, nullptr) << PADS_DIR;
    while (const dirent* entry = readdir(dir)) {
        const std::string file = entry->d_name;
        if (file[0] == '.')
            continue;
        // Splits at the last dot, so a.b.evemu has the stem a.b. A name with no dot gets an empty
        // type, which fails the check below.
        const std::size_t dot = file.rfind('.');
        const std::string type = dot == std::string::npos ? "" : file.substr(dot);
        EXPECT_TRUE(type == ".evemu" || type == ".ini") << file << ": the old format is gone";
        stems.push_back(file.substr(0, dot));
    }
    closedir(dir);
    // readdir gives names in no fixed order, and a pad with both an .evemu and an .ini file yields
    // its stem twice. std::unique drops adjacent repeats only, so the sort has to come before it.
    std::sort(stems.begin(), stems.end());
    stems.erase(std::unique(stems.begin(), stems.end()), stems.end());
    // A floor on the count keeps the loop below from passing with little or nothing to check.
    ASSERT_GE(stems.size(), 16U);
    for (const std::string& stem : stems) {
        PadProfile profile;
        std::string error;
        ASSERT_TRUE(LoadPadProfile(PADS_DIR, stem, profile, error)) << error;
        EXPECT_FALSE(profile.name.empty()) << stem;
        std::string text;
        // The .ini file is optional: when it can't be read there are no labels to compare.
        if (!ReadFile(std::string(PADS_DIR) + "/" + stem + ".ini", text))
            continue;
        PadLabels labels;
        ASSERT_TRUE(ParsePadLabels(text, labels, error)) << stem << ".ini: " << error;
        for (const auto& [code, label] : labels.keys)
            EXPECT_TRUE(PadHasKey(profile, code)) << stem << ": a label for key " << code << " it lacks";
        for (const auto& [code, label] : labels.axes)
            EXPECT_NE(PadAxisInfo(profile, code), nullptr) << stem << ": a label for axis " << code << " it lacks";
    }
}

TEST(PadProfile, DriversNumberButtonsFromTheJoystickRangeUpThenTheLowerOnes)
{
    PadProfile profile;
    profile.keys = {KEY_HOMEPAGE, BTN_SOUTH, BTN_EAST, BTN_TRIGGER_HAPPY1, 0x2c1};
    for (int code : {ABS_X, ABS_Y, ABS_HAT0X, ABS_HAT0Y}) {
        PadAxis axis;
        axis.code = code;
        profile.axes.push_back(axis);
    }
    // KEY_HOMEPAGE (172) comes first in keys but lies below the joystick range, which starts at
    // 0x120, so it is numbered after the four higher codes and becomes button 4. Button 5 is past
    // the end and gives -1.
    const int expected[] = {BTN_SOUTH, BTN_EAST, BTN_TRIGGER_HAPPY1, 0x2c1, KEY_HOMEPAGE, -1};
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(PadButtonCode(profile, n), expected[n]) << "button " << n;
    EXPECT_EQ(PadAxisCode(profile, 0), ABS_X);
    EXPECT_EQ(PadAxisCode(profile, 1), ABS_Y);
    EXPECT_EQ(PadAxisCode(profile, 2), -1) << "hats are no axes";
    EXPECT_EQ(PadHatCode(profile, 0), ABS_HAT0X);
    EXPECT_EQ(PadHatCode(profile, 1), -1);
}
TEST(PadProfile, PlainShapeSkipsTheHatCodesAndStopsWhereAKernelDeviceDoes)
{
    PadProfile plain;
    std::string error;
    ASSERT_TRUE(PlainPadProfile(20, 40, 2, 3, "Plain", plain, error)) << error;
    // Axis codes count up from 0 and jump over the eight hat codes 0x10..0x17: axis 15 is 0x0f,
    // axis 16 is 0x18 and axis 19, the last of twenty, is 0x1b.
    EXPECT_EQ(PadAxisCode(plain, 15), ABS_HAT0X - 1);
    EXPECT_EQ(PadAxisCode(plain, 16), ABS_HAT3Y + 1) << "the first code after the hats'";
    EXPECT_EQ(PadAxisCode(plain, 19), ABS_HAT3Y + 4);
    EXPECT_EQ(PadAxisCode(plain, 20), -1);
    EXPECT_EQ(PadButtonCode(plain, 0), BTN_TRIGGER);
    EXPECT_EQ(PadButtonCode(plain, 39), BTN_TRIGGER + 39);
    EXPECT_EQ(PadHatCode(plain, 1), ABS_HAT1X);
    EXPECT_EQ(PadHatCode(plain, 2), -1);
    EXPECT_EQ(plain.rel, (std::vector<int>{REL_X, REL_Y})) << "the drivers count one ball at most";
    const PadAxis* x = PadAxisInfo(plain, ABS_X);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->minimum, -32768);
    EXPECT_EQ(x->maximum, 32767);
    EXPECT_EQ(x->rest, 0);

    // The largest shape accepted. Buttons count up from 0x120, so 479 of them end at 0x2fe, just
    // below KEY_MAX (0x2ff); 55 axes plus the eight skipped hat codes end at 0x3e, just below
    // ABS_MAX (0x3f). One more of either, or a fifth hat, is refused.
    EXPECT_TRUE(PlainPadProfile(55, 479, 4, 1, "Most", plain, error)) << error;
    EXPECT_FALSE(PlainPadProfile(56, 1, 0, 0, "Too many axes", plain, error));
    EXPECT_FALSE(PlainPadProfile(2, 480, 0, 0, "Too many buttons", plain, error));
    EXPECT_FALSE(PlainPadProfile(2, 1, 5, 0, "Too many hats", plain, error));
}

}  // namespace
