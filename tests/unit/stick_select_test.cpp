/*
 * Checks how SelectStickByKey and OpenAndReportStick change the open joystick, using the test pads
 * and the fake SDL's log of opens and closes. The fixture holds the two variables a key press may
 * change, the handle and its number. Each key case runs Start to set them, makes the call inside
 * CaptureStderr, then compares the report, number, handle, call log and pad state. The last test
 * instead carries pad events through PollFor and Dispatch into padState. Both stickCalls and
 * padState are globals that outlive a test, so the fixture resets what it relies on.
 */
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <SDL.h>

#include "sdl_fake.h"
#include "pad_state.h"
#include "stderr_capture.h"
#include "stick_select.h"
#include "test_pads.h"
#include "testkit.h"

namespace {

// A held-looking pattern: a switch must leave it alone.
constexpr PadState heldPattern = {{1, 0, 0, 1}, {0, 1, 0, 0, 1, 1}};

// Compares raw bytes, so a field added to PadState is covered without a change here; padding
// bytes, if it had any, would count too.
bool SamePadState(const PadState& a, const PadState& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct StickSelection : testing::Test {
    SDL_Joystick* stick = nullptr;
    int currentStick = 0;

    void SetUp() override
    {
        // Start clears refusals but not deviceless, so a test that sets deviceless depends on this
        // reset to keep it from the next one.
        stickCalls.refused.clear();
        stickCalls.deviceless.clear();
        padState = heldPattern;
    }
    void TearDown() override
    {
        // A handle left open would stay in stickCalls.open and break the next test's check of what
        // is open. The log is emptied last because this close is logged as well.
        if (stick != nullptr)
            SDL_JoystickClose(stick);
        stick = nullptr;
        stickCalls.log.clear();
    }

    // Puts the run in the state before a key press: `index` open (or none when -1).
    void Start(int index, int current)
    {
        if (stick != nullptr)
            SDL_JoystickClose(stick);
        stick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
        // A failed ASSERT leaves just this helper, and the calling test carries on.
        ASSERT_EQ(stick != nullptr, index >= 0);
        currentStick = current;
        // Cleared after the open above, so the previous case's refusals still apply to it: the
        // case after the one refusing 2 can start with 1 open, but not with 2.
        stickCalls.refused.clear();
        // Drops the open and close made here, so the log compared later begins with the key press.
        stickCalls.log.clear();
    }

    // Passing -1 means no stick may be open. Otherwise the multiset must hold this one handle
    // once: a second open of the same handle would add a second entry and fail, where a plain set
    // would hide it.
    void ExpectOnlyOpen(int index)
    {
        if (index < 0) {
            EXPECT_EQ(stick, nullptr);
            EXPECT_TRUE(stickCalls.open.empty());
            return;
        }
        ASSERT_NE(stick, nullptr);
        EXPECT_EQ(SDL_JoystickIndex(stick), index);
        EXPECT_EQ(stickCalls.open, std::multiset<SDL_Joystick*>{stick});
    }
};

// One row of the key table: the state before the press, the indices that refuse to open, and what
// must hold afterwards. An openAfter of -1 still has a currentAfter, because the number is kept
// when nothing could be opened.
struct SwitchCase {
    const char* what;
    int openBefore;  // -1: none
    int currentBefore;
    std::set<int> refused;
    SDLKey key;
    std::string report;
    int openAfter;
    int currentAfter;
    std::vector<std::string> calls;
};

// The old stick is closed before the new one is opened, and a failed open goes back to the old
// number. Key 7 with stick 1 open gives "close 1", "open 7 failed", "open 1", and a failure line
// followed by pad 1's description. With no stick open there is nothing to go back to, so a failure
// ends after one attempt and currentStick stays.
TEST_F(StickSelection, DigitKeysSwitchOrFallBack)
{
    const SwitchCase cases[] = {
        {"main row 1 from 0", 0, 0, {}, SDLK_1, DescriptionOf(1), 1, 1, {"close 0", "open 1"}},
        {"keypad 1 from 0", 0, 0, {}, SDLK_KP1, DescriptionOf(1), 1, 1, {"close 0", "open 1"}},
        {"keypad 0 from 2", 2, 2, {}, SDLK_KP0, DescriptionOf(0), 0, 0, {"close 2", "open 0"}},
        {"main row 2 from 1", 1, 1, {}, SDLK_2, DescriptionOf(2), 2, 2, {"close 1", "open 2"}},
        {"absent 7 falls back to 1",
         1,
         1,
         {},
         SDLK_7,
         FailureLine(7) + DescriptionOf(1),
         1,
         1,
         {"close 1", "open 7 failed", "open 1"}},
        {"keypad 9 falls back to 0",
         0,
         0,
         {},
         SDLK_KP9,
         FailureLine(9) + DescriptionOf(0),
         0,
         0,
         {"close 0", "open 9 failed", "open 0"}},
        {"main row 9 falls back to 2",
         2,
         2,
         {},
         SDLK_9,
         FailureLine(9) + DescriptionOf(2),
         2,
         2,
         {"close 2", "open 9 failed", "open 2"}},
        {"the monitored digit reopens it", 1, 1, {}, SDLK_1, DescriptionOf(1), 1, 1, {"close 1", "open 1"}},
        {"the monitored digit on the keypad", 0, 0, {}, SDLK_KP0, DescriptionOf(0), 0, 0, {"close 0", "open 0"}},
        {"refusing 2 falls back to 0",
         0,
         0,
         {2},
         SDLK_2,
         FailureLine(2) + DescriptionOf(0),
         0,
         0,
         {"close 0", "open 2 failed", "open 0"}},
        {"refusing both leaves none open",
         1,
         1,
         {0, 1},
         SDLK_0,
         FailureLine(0) + FailureLine(1),
         -1,
         1,
         {"close 1", "open 0 failed", "open 1 failed"}},
        {"none open, absent digit: no fall-back", -1, 0, {}, SDLK_7, FailureLine(7), -1, 0, {"open 7 failed"}},
        {"none open, refused 0: no fall-back", -1, 2, {0}, SDLK_KP0, FailureLine(0), -1, 2, {"open 0 failed"}},
        {"none open, present digit opens it", -1, 1, {}, SDLK_2, DescriptionOf(2), 2, 2, {"open 2"}},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.what);
        Start(c.openBefore, c.currentBefore);
        // Must follow Start, which clears the refusals and may itself need to open one of these
        // indices.
        stickCalls.refused = c.refused;
        const std::string report = CaptureStderr([&] { SelectStickByKey(c.key, stick, currentStick); });
        EXPECT_EQ(report, c.report);
        EXPECT_EQ(currentStick, c.currentAfter);
        ExpectOnlyOpen(c.openAfter);
        EXPECT_EQ(stickCalls.log, c.calls);
        EXPECT_TRUE(SamePadState(padState, heldPattern));
    }
}

// Narrowing a key to a byte would turn 304 (256 + 48) into 48, the code of '0', so such keys must
// be rejected on their full value.
TEST_F(StickSelection, OtherKeysChangeNothing)
{
    // Neighbours of both digit ranges, and keys whose low byte is a digit (shift,
    // control, mode are 304 to 313).
    const SDLKey keys[] = {SDLK_UNKNOWN,  SDLK_SLASH,     SDLK_COLON,   SDLK_a,        SDLK_z,      SDLK_F1,
                           SDLK_WORLD_95, SDLK_KP_PERIOD, SDLK_KP_PLUS, SDLK_KP_ENTER, SDLK_RSHIFT, SDLK_LSHIFT,
                           SDLK_RCTRL,    SDLK_MODE,      SDLK_UP,      SDLK_ESCAPE};
    // Runs with stick 1 open and with none, since a key wrongly taken for a digit could show as a
    // close in one state and as an open in the other.
    for (int before : {1, -1}) {
        for (SDLKey key : keys) {
            SCOPED_TRACE(std::string("before ") + std::to_string(before) + ", key " + std::to_string(key));
            Start(before, 1);
            // The same pointer could come back from a close and reopen, so the empty log is
            // checked along with it.
            SDL_Joystick* const held = stick;
            const std::string report = CaptureStderr([&] { SelectStickByKey(key, stick, currentStick); });
            EXPECT_EQ(report, "");
            EXPECT_EQ(stick, held);
            EXPECT_EQ(currentStick, 1);
            EXPECT_TRUE(stickCalls.log.empty());
            EXPECT_TRUE(SamePadState(padState, heldPattern));
        }
    }
}

TEST_F(StickSelection, OpeningDescribesThePadOrWritesTheFailureLine)
{
    for (int index = 0; index < testPadCount; ++index) {
        SCOPED_TRACE(index);
        SDL_Joystick* opened = nullptr;
        EXPECT_EQ(CaptureStderr([&] { opened = OpenAndReportStick(index); }), DescriptionOf(index));
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(SDL_JoystickIndex(opened), index);
        SDL_JoystickClose(opened);
    }

    // Covers the first index past the pads, a far one, and pad 1, which exists but is refused.
    stickCalls.refused = {1};
    for (int index : {testPadCount, 9, 1}) {
        SCOPED_TRACE(index);
        auto* opened = reinterpret_cast<SDL_Joystick*>(&index);  // must come back null
        EXPECT_EQ(CaptureStderr([&] { opened = OpenAndReportStick(index); }), FailureLine(index));
        EXPECT_EQ(opened, nullptr);
    }
    EXPECT_TRUE(stickCalls.open.empty());

    // A handle with no device behind it is a failed open, and is given back.
    stickCalls.deviceless = {2};
    SDL_Joystick* opened = nullptr;
    EXPECT_EQ(CaptureStderr([&] { opened = OpenAndReportStick(2); }), FailureLine(2));
    EXPECT_EQ(opened, nullptr);
    EXPECT_TRUE(stickCalls.open.empty()) << "the handle was not closed";
}

// Polls until an event of `type` arrives (up to a second); every event seen on
// the way is kept in `seen`.
bool PollFor(Uint8 type, SDL_Event& found, std::vector<SDL_Event>& seen)
{
    // 500 tries with a 2 ms pause make up the second.
    for (int tries = 0; tries < 500; ++tries) {
        SDL_Event event;
        bool got = false;
        // Keeps draining after a match, so events queued behind it also land in `seen`; `found`
        // stays the first match.
        while (SDL_PollEvent(&event)) {
            seen.push_back(event);
            if (!got && event.type == type) {
                found = event;
                got = true;
            }
        }
        if (got)
            return true;
        SDL_Delay(2);
    }
    return false;
}

// Hands an event to its handler the way the program's loop does.
void Dispatch(const SDL_Event& event, int currentStick)
{
    // Pressed or released comes from the event type, and the stick number from currentStick rather
    // than from the event. Other event types are ignored.
    if (event.type == SDL_JOYAXISMOTION)
        OnJoyAxis(event.jaxis.axis, event.jaxis.value);
    else if (event.type == SDL_JOYBUTTONDOWN)
        OnJoyButton(event.jbutton.button, 1, currentStick);
    else if (event.type == SDL_JOYBUTTONUP)
        OnJoyButton(event.jbutton.button, 0, currentStick);
}

TEST_F(StickSelection, EventsOfTheNewStickReachThePadStateWithItsNumber)
{
    // Starts from all flags clear instead of the held pattern, so a flag found set later came from
    // a dispatched event.
    padState = {};
    Start(0, 0);
    EXPECT_EQ(CaptureStderr([&] { SelectStickByKey(SDLK_1, stick, currentStick); }), DescriptionOf(1));
    std::vector<SDL_Event> seen;
    SDL_Event event;
    // Empties the queue, so `seen` starts with events that follow the switch.
    while (SDL_PollEvent(&event)) {
    }

    // Joystick 0 is closed now, so its press must not arrive.
    ASSERT_TRUE(SetPadButton(0, 2, 1));
    ASSERT_TRUE(SetPadButton(1, 3, 1));
    ASSERT_TRUE(PollFor(SDL_JOYBUTTONDOWN, event, seen));
    EXPECT_EQ(event.jbutton.which, 1);
    EXPECT_EQ(event.jbutton.button, 3);
    for (const SDL_Event& other : seen) {
        // The joystick event types are numbered consecutively in SDL 1.2, and each of their
        // structures has `which` right after the type, so reading it through jbutton works for
        // axis, ball and hat events too.
        if (other.type >= SDL_JOYAXISMOTION && other.type <= SDL_JOYBUTTONUP) {
            EXPECT_EQ(other.jbutton.which, 1) << "event type " << int(other.type);
        }
    }
    EXPECT_EQ(CaptureStderr([&] { Dispatch(event, currentStick); }), "STICK1] Joy Button 3 down\n");
    EXPECT_EQ(padState.button[3], 1);

    seen.clear();
    ASSERT_TRUE(SetPadAxis(1, 1, -20000));
    // SDL2's Linux driver precedes an axis's first change with an event at its old value: the
    // change is the last axis motion.
    ASSERT_TRUE(PollFor(SDL_JOYAXISMOTION, event, seen));
    // Takes the last axis motion seen and stops once its value is not 0, the old position;
    // otherwise it polls again, for about 200 ms at most.
    for (int tries = 0; tries < 100; ++tries) {
        for (const SDL_Event& other : seen)
            if (other.type == SDL_JOYAXISMOTION)
                event = other;
        if (event.jaxis.value != 0)
            break;
        SDL_Delay(2);
        SDL_Event more;
        while (SDL_PollEvent(&more))
            seen.push_back(more);
    }
    EXPECT_EQ(event.jaxis.axis, 1);
    EXPECT_EQ(event.jaxis.value, -20000);
    // Axis motion changes the pad state without writing a line, unlike buttons.
    EXPECT_EQ(CaptureStderr([&] { Dispatch(event, currentStick); }), "");
    EXPECT_EQ(padState.direction[DIR_UP], 1);
    EXPECT_EQ(padState.direction[DIR_DOWN], 0);

    seen.clear();
    ASSERT_TRUE(SetPadButton(1, 3, 0));
    ASSERT_TRUE(PollFor(SDL_JOYBUTTONUP, event, seen));
    EXPECT_EQ(event.jbutton.button, 3);
    EXPECT_EQ(CaptureStderr([&] { Dispatch(event, currentStick); }), "STICK1] Joy Button 3 up\n");
    EXPECT_EQ(padState.button[3], 0);

    // The pads outlive this test, so the button still held on pad 0 and the tilted axis are put
    // back, and the resulting events are drained before another test polls.
    SetPadButton(0, 2, 0);
    SetPadAxis(1, 1, 0);
    while (SDL_PollEvent(&event)) {
    }
}

}  // namespace
