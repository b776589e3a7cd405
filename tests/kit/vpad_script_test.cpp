// The scenario language: what it accepts and, above all, what it must refuse
// (a silently dropped line would make a test pass for the wrong reason).
#include <gtest/gtest.h>

#include <linux/input.h>

#include "vpad_script.h"

namespace {

// The at lines stand in the text at frames 5, 2, 5, 0, 7 and come out as 0, 2, 5, 5, 7. The sort
// has to be stable: button and snap share frame 5 and must stay in the order written.
TEST(VpadScript, ReadsPadsRefusalsLoopAndATimelineInFrameOrder)
{
    VpadScenario scenario;
    std::string error;
    ASSERT_TRUE(ParseVpadScenario("# two pads\n"
                                  "pad 4 12 1 2   Big  Pad Mk II  \n"
                                  "pad 0 0 0 0 X\\x1b[1m \\\\ \\x23\\xC3\\xa9\n"
                                  "refuse 1\n"
                                  "loop 9\n"
                                  "at 5 button 1 255 1   # trailing comment\n"
                                  "at 2 axis 0 3 -32768\n"
                                  "at 5 snap /tmp/a b.png\n"
                                  "at 0 hat 0 0 15\n"
                                  "at 7 replay 1 my takes/a.evemu\n"
                                  "\n",
                                  scenario, error))
        << error;
    ASSERT_EQ(scenario.pads.size(), 2U);
    // Blanks around a name are cut, those inside it stay.
    EXPECT_EQ(scenario.pads[0].name, "Big  Pad Mk II");
    EXPECT_EQ(scenario.pads[0].axes, 4);
    EXPECT_EQ(scenario.pads[0].buttons, 12);
    EXPECT_EQ(scenario.pads[0].hats, 1);
    EXPECT_EQ(scenario.pads[0].balls, 2);
    // As # can start a comment, the name spells it \x23. The doubled backslashes in the text above
    // are C++ quoting; the script itself holds single ones, and two only for a literal backslash.
    EXPECT_EQ(scenario.pads[1].name, "X\x1b[1m \\ #\xc3\xa9") << "\\xHH and \\\\ in a name";
    EXPECT_EQ(scenario.refused, std::vector<int>{1});
    EXPECT_EQ(scenario.loop, 9);
    ASSERT_EQ(scenario.timeline.size(), 5U);
    EXPECT_EQ(scenario.timeline[0].frame, 0);
    EXPECT_EQ(scenario.timeline[1].command.op, VpadOp::Axis);
    EXPECT_EQ(scenario.timeline[1].command.value, -32768);
    // Same frame: file order kept.
    EXPECT_EQ(scenario.timeline[2].command.op, VpadOp::Button);
    EXPECT_EQ(scenario.timeline[2].command.number, 255);
    // The path is the rest of the line, so a blank in it needs no quoting.
    EXPECT_EQ(scenario.timeline[3].command.text, "/tmp/a b.png");
    EXPECT_EQ(scenario.timeline[4].command.op, VpadOp::Replay);
    EXPECT_EQ(scenario.timeline[4].command.pad, 1);
    EXPECT_EQ(scenario.timeline[4].command.text, "my takes/a.evemu");
}

TEST(VpadScript, ReadsProfilePadsPadsPluggedLaterAndRawKernelEvents)
{
    VpadScenario scenario;
    std::string error;
    // Pads are numbered in the order declared, whether present at the start or later, so plug 2
    // means Late Pad. A pad has to be declared but not plugged for a line to be accepted: pad 1
    // gets an event and a detach here with no plug line for it.
    ASSERT_TRUE(ParseVpadScenario("profile xbox360\n"
                                  "later profile dualshock4  My  Own Name \n"
                                  "later pad 2 6 0 0 Late Pad\n"
                                  "at 1 plug 2\n"
                                  "at 2 evkey 0 BTN_SOUTH 1\n"
                                  "at 2 evabs 1 ABS_HAT0X -1\n"
                                  "at 3 evkey 0 0x2c0 0\n"
                                  "at 4 unplug 0\n"
                                  "at 5 detach 1\n",
                                  scenario, error))
        << error;
    ASSERT_EQ(scenario.pads.size(), 3U);
    EXPECT_EQ(scenario.pads[0].profile, "xbox360");
    EXPECT_EQ(scenario.pads[0].name, "") << "the profile's own name";
    EXPECT_FALSE(scenario.pads[0].later);
    EXPECT_EQ(scenario.pads[1].profile, "dualshock4");
    EXPECT_EQ(scenario.pads[1].name, "My  Own Name");
    EXPECT_TRUE(scenario.pads[1].later);
    // An empty profile tells a plain pad, with its own counts, from a profile pad.
    EXPECT_EQ(scenario.pads[2].profile, "");
    EXPECT_EQ(scenario.pads[2].buttons, 6);
    EXPECT_TRUE(scenario.pads[2].later);
    ASSERT_EQ(scenario.timeline.size(), 6U);
    EXPECT_EQ(scenario.timeline[0].command.op, VpadOp::Plug);
    EXPECT_EQ(scenario.timeline[1].command.op, VpadOp::EvKey);
    EXPECT_EQ(scenario.timeline[1].command.number, BTN_SOUTH);
    EXPECT_EQ(scenario.timeline[2].command.op, VpadOp::EvAbs);
    EXPECT_EQ(scenario.timeline[2].command.number, ABS_HAT0X);
    EXPECT_EQ(scenario.timeline[2].command.value, -1);
    // A raw number works in place of a name; 0x2c0 is BTN_TRIGGER_HAPPY1.
    EXPECT_EQ(scenario.timeline[3].command.number, BTN_TRIGGER_HAPPY1);
    EXPECT_EQ(scenario.timeline[4].command.op, VpadOp::Unplug);
    EXPECT_EQ(scenario.timeline[5].command.op, VpadOp::Unplug) << "detach is unplug";
}

// Bad at lines about a pad follow a good pad line, so the refusal has to come from the at line
// itself. Several values sit just past a limit: 256 for a button, 32768 and -32769 for an axis, 16
// for a hat, whose 15 is accepted above.
TEST(VpadScript, RefusesMalformedLines)
{
    // In the escape rows the doubled backslash puts the characters \x00 into the script, so the
    // parser meets an escape. A real NUL would end the C string before the parser got there.
    const char* const bad[] = {
        "pad 2 6 0 Pad\n",                     // a count missing: "Pad" is no number
        "pad 2 6 0 0\n",                       // no name
        "pad 2 6 0 256 Pad\n",                 // count out of range
        "pad 2 6 0 0 P\nat 1 button 0 2 2\n",  // pressed is 0 or 1
        "pad 2 6 0 0 P\nat 1 button 0 256 1\n",
        "pad 2 6 0 0 P\nat 1 axis 0 0 32768\n",
        "pad 2 6 0 0 P\nat 1 axis 0 0 -32769\n",
        "pad 2 6 0 0 P\nat 1 hat 0 0 16\n",
        "pad 2 6 0 0 P\nat 1 button 0 2\n",      // too few numbers
        "pad 2 6 0 0 P\nat 1 button 0 2 1 1\n",  // too many
        "pad 2 6 0 0 P\nat 1 button 1 2 1\n",    // undeclared pad
        "pad 2 6 0 0 P\nat -1 quit\n",
        "pad 2 6 0 0 P\nat x quit\n",
        "pad 2 6 0 0 P\nat 1\n",
        "pad 2 6 0 0 P\nat 1 jump\n",
        "pad 2 6 0 0 P\nat 1 snap\n",
        "pad 2 6 0 0 P\nat 1 key 48a\n",
        "loop 0\n",
        "loop 4\nat 5 quit\n",  // never reached
        "refuse\n",
        "joystick 2 6 0 0 P\n",
        "pad 56 1 0 0 P\n",  // more axes than a kernel device has
        "pad 2 1 5 0 P\n",   // more hats
        "profile\n",
        "profile ../xbox360\n",
        "later\n",
        "later quit\n",
        "pad 2 6 0 0 P\nat 1 evkey 0 ABS_X 1\n",  // not a key
        "pad 2 6 0 0 P\nat 1 evkey 0 BTN_SOUTH 3\n",
        "pad 2 6 0 0 P\nat 1 evabs 0 BTN_SOUTH 1\n",
        "pad 2 6 0 0 P\nat 1 evabs 0 ABS_NOPE 1\n",
        "pad 2 6 0 0 P\nat 1 plug 1\n",    // undeclared pad
        "pad 2 6 0 0 P\nat 1 replay 0\n",  // no file
        "pad 2 6 0 0 P\nat 1 replay a.evemu\n",
        "pad 2 6 0 0 P\nat 1 replay 1 a.evemu\n",  // undeclared pad
        "pad 2 6 0 0 P\\x00\n",                    // a name can't hold NUL
        "pad 2 6 0 0 P\\x4\n",                     // an escape cut short
        "pad 2 6 0 0 P\\n\n",                      // no other escapes
        "profile pad P\\x00\n",                    // nor in a profile pad's name
    };
    // Each text gets a fresh scenario and error, so an earlier message can't satisfy the check
    // that error is filled.
    for (const char* text : bad) {
        VpadScenario scenario;
        std::string error;
        EXPECT_FALSE(ParseVpadScenario(text, scenario, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(VpadScript, ErrorNamesTheLine)
{
    VpadScenario scenario;
    std::string error;
    ASSERT_FALSE(ParseVpadScenario("pad 2 6 0 0 P\n# fine\nat 3 quit\nat 4 fly\n", scenario, error));
    // With position 0, rfind matches at the start only, so this asks for a prefix and leaves the
    // rest of the message free.
    EXPECT_EQ(error.rfind("line 4: ", 0), 0U) << error;
}

}  // namespace
