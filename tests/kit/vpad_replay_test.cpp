// Recordings replayed into a pad: what the reader takes and refuses, and the unchanged program
// showing each recorded group at the frame its time falls in, on the SDL 1.2 this runs on.
#include <gtest/gtest.h>

#include <linux/input.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "scenario_run.h"
#include "testkit.h"
#include "vpad_recording.h"

namespace {

const std::string FIXTURE = std::string(RECORDINGS_DIR) + "/xbox360-press-and-push.evemu";

// The fixture with one line swapped for another (the line must be there).
std::string WithLine(const std::string& line, const std::string& replacement)
{
    std::string text = ReadFile(FIXTURE);
    // Takes the first match and replaces from there to the end of that line, so the argument may
    // be just the start of the line meant.
    const std::size_t at = text.find(line);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function returns
    // a string. On a miss the text goes back unchanged.
    EXPECT_NE(at, std::string::npos) << line;
    if (at != std::string::npos)
        text.replace(at, text.find('\n', at) - at, replacement);
    return text;
}

int LineOf(const std::string& text, const std::string& line)
{
    const std::size_t at = text.find(line);
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

TEST(Recording, ReadsWhatEvemuRecordPrints)
{
    Recording recording;
    std::string error;
    ASSERT_TRUE(ReadRecording(FIXTURE, recording, error)) << error;
    EXPECT_EQ(recording.device.name, "Microsoft X-Box 360 pad");
    const std::string text = ReadFile(FIXTURE);
    struct Group {
        long long offsetNs;
        std::string firstLine;
        std::size_t events;
    };
    // Offsets count from the first event, at 0.000001: 0.300412 s less 0.000001 s is 300411000 ns.
    // A group is the run of events up to a SYN_REPORT, and its line is that of its first event.
    const Group expected[] = {
        {0, "E: 0.000001 0001 0130 0001", 1},          {300411000, "E: 0.300412 0001 0130 0000", 1},
        {500236000, "E: 0.500237 0003 0000 12034", 2}, {508240000, "E: 0.508241 0003 0000 26511", 1},
        {516197000, "E: 0.516198 0003 0000 32767", 2}, {900101000, "E: 0.900102 0003 0000 15220", 2},
        {908089000, "E: 0.908090 0003 0000 0187", 2},
    };
    ASSERT_EQ(recording.groups.size(), std::size(expected));
    for (std::size_t g = 0; g < std::size(expected); ++g) {
        EXPECT_EQ(recording.groups[g].offsetNs, expected[g].offsetNs) << g;
        EXPECT_EQ(recording.groups[g].line, LineOf(text, expected[g].firstLine)) << g;
        EXPECT_EQ(recording.groups[g].events.size(), expected[g].events) << g;
    }
    const RecordedEvent& y = recording.groups[2].events[1];
    EXPECT_EQ(y.type, EV_ABS);
    EXPECT_EQ(y.code, ABS_Y);
    EXPECT_EQ(y.value, -412);

    // A hid pad's scan codes and SYN_DROPPED carry nothing to replay; events cut off before their
    // SYN_REPORT still go out together; absolute times count from the first event.
    const std::string description = text.substr(0, text.find("E: "));
    // The recording still holds the seven groups of the fixture, so a count of 2 also shows that
    // parsing replaces earlier content. The release comes 1700000001.0 - 1700000000.25 = 0.75 s
    // after the first event, which is 750000000 ns.
    ASSERT_TRUE(ParseRecording(description + "E: 1700000000.250000 0004 0004 589825\n"
                                             "E: 1700000000.250000 0001 0130 0001\n"
                                             "E: 1700000000.250000 0000 0000 0000\n"
                                             "E: 1700000000.260000 0000 0003 0000\n"
                                             "E: 1700000001.000000 0001 0130 0000\n",
                               "own.evemu", recording, error))
        << error;
    ASSERT_EQ(recording.groups.size(), 2U);
    EXPECT_EQ(recording.groups[0].events.size(), 1U);
    EXPECT_EQ(recording.groups[1].offsetNs, 750000000);
    EXPECT_EQ(recording.groups[1].events[0].value, 0);
}

TEST(Recording, RefusesABadFileWithItsLineAndFault)
{
    // Each row swaps one line of the fixture and gives the fault expected. Codes without a name
    // are told apart from codes the device lacks: 0x02fe has no name, while 0x0120 is BTN_TRIGGER,
    // known but not among this device's keys.
    const struct {
        std::string line, replacement, fault;
    } cases[] = {
        {"E: 0.300412 0001 0130 0000", "E: 0.300412 0001",
         "not an event line of evemu-record (E: <sec>.<usec> <type> <code> <value>); libevemu: Invalid event format: "
         "E: 0.300412 0001"},
        {"E: 0.300412 0001 0130 0000", "X: 0.300412 0001 0130 0000",
         "not an event line of evemu-record (E: <sec>.<usec> <type> <code> <value>)"},
        {"E: 0.300412 0001 0130 0000", "E: 0.300412 0001 02fe 0000", "unknown event code 0x02fe of EV_KEY"},
        {"E: 0.300412 0001 0130 0000", "E: 0.300412 0019 0000 0000", "unknown event code 0x0000 of type 0x0019"},
        {"E: 0.300412 0001 0130 0000", "E: 0.300412 0001 0120 0001", "the recorded device has no BTN_TRIGGER"},
        {"E: 0.300412 0001 0130 0000", "E: 0.300412 0002 0000 0001",
         "a pad replays EV_KEY and EV_ABS events, not EV_REL"},
        {"E: 0.300412 0001 0130 0000", "E: 0.300412 0001 0130 0003",
         "BTN_SOUTH is 0 (up), 1 (down) or 2 (repeat), not 3"},
        {"E: 0.500237 0003 0000 12034", "E: 0.200237 0003 0000 12034",
         "its time 0.200237 is before the one above it, 0.300412"},
        {"B: 01 00 00 00 00 00 00 db 7c", "B: 01 zz",
         "not an evemu device description (libevemu: Invalid EV_BIT line. Parsed 1 numbers, expected 9: B: 01 zz)"},
    };
    for (const auto& c : cases) {
        const std::string text = WithLine(c.line, c.replacement);
        Recording recording;
        std::string error;
        EXPECT_FALSE(ParseRecording(text, "bad.evemu", recording, error)) << c.replacement;
        // The line number counts from the top of the text, device description included. The name
        // bad.evemu is just a label for the message, as ParseRecording gets the text itself.
        EXPECT_EQ(error, "bad.evemu:" + std::to_string(LineOf(text, c.replacement)) + ": " + c.fault);
    }
    PadProfile plain;
    std::string error;
    Recording recording;
    // Six plain buttons have the codes 0x120 to 0x125, which leaves out BTN_SOUTH (0x130). A
    // recording can therefore be valid for its own device and still not fit the pad; the message
    // names the file and the line of the first group, where BTN_SOUTH is pressed.
    ASSERT_TRUE(PlainPadProfile(2, 6, 0, 0, "Plain", plain, error)) << error;
    ASSERT_TRUE(ReadRecording(FIXTURE, recording, error)) << error;
    EXPECT_FALSE(RecordingFitsPad(recording, plain, error));
    EXPECT_EQ(error, FIXTURE + ":" + std::to_string(recording.groups[0].line) +
                         ": the pad it is replayed into has no BTN_SOUTH");
}

// The trace's replay lines ("replay <ns> <pad> start" and "replay <ns> <pad> <line>"), each with
// the frame it was written in.
struct SentGroup {
    long frame = 0;
    long long ns = 0;
    int line = 0;
};

TEST(Replay, ShowsEachGroupAtTheFrameItsTimeFallsIn)
{
    // At 10 ms a frame the last group, 908 ms after the start, falls near frame 3 + 91 = 94.
    // Looking up to frame 130 leaves room for slower frames.
    constexpr long START = 3;
    constexpr long LAST_LOOK = 130;  // well after the recording's 0.91 s at 10 ms a frame
    Recording recording;
    std::string error;
    ASSERT_TRUE(ReadRecording(FIXTURE, recording, error)) << error;
    // What the window shows once each group is in: A, let go, the stick right and back.
    const std::vector<std::string> marksAfter = {"b0", "bare", "right", "right", "right", "right", "bare"};
    // One mark per group. The stick shows as right from the value 12034 on and still at 15220, but
    // no longer at 187.
    ASSERT_EQ(recording.groups.size(), marksAfter.size());

    Scenario scenario;
    scenario.name = "replay";
    scenario.checkEnd = false;
    scenario.padScript = {"profile xbox360", "at " + std::to_string(START) + " replay 0 " + FIXTURE,
                          "at " + std::to_string(LAST_LOOK + 2) + " quit"};
    for (long f = START; f <= LAST_LOOK; ++f)
        scenario.timedLooks.push_back({f, "", false});
    const ScenarioOutcome outcome = RunScenario(scenario, ScenarioDriver::Dummy);
    ASSERT_EQ(FailureText(outcome), "");
    ASSERT_EQ(outcome.result.exitStatus, 0) << outcome.result.err;

    std::vector<long long> frameNs(LAST_LOOK + 3, -1);
    long frame = 0;
    long long startNs = -1;
    std::vector<SentGroup> sent;
    for (const TraceRecord& record : ParseTrace(outcome.result.trace)) {
        if (record.kind == TraceKind::Frame) {
            // A frame record comes ahead of the records written in that frame, so the last frame
            // seen dates the replay records that follow.
            frame = record.frame;
            if (frame < static_cast<long>(frameNs.size()))
                frameNs[frame] = record.ns;
        } else if (record.word == "replay") {
            EXPECT_EQ(record.ns, frameNs[frame]) << "timed by its frame's clock: " << record.rest;
            if (record.rest == "0 start") {
                startNs = record.ns;
                EXPECT_EQ(frame, START);
            } else if (record.rest.rfind("0 ", 0) == 0) {
                sent.push_back({frame, record.ns, std::stoi(record.rest.substr(2))});
            } else {
                ADD_FAILURE() << "replay " << record.rest;
            }
        } else if (record.kind == TraceKind::Error) {
            ADD_FAILURE() << "error " << record.rest;
        }
    }
    ASSERT_GE(startNs, 0) << "the replay never started";
    ASSERT_EQ(sent.size(), recording.groups.size());
    // Starts bare, then each group overwrites from its own frame to the last look. When two groups
    // share a frame, which can happen as some are 8 ms apart, the later one decides what is
    // expected.
    std::vector<std::string> expectedAt(LAST_LOOK + 1, "bare");
    for (std::size_t g = 0; g < sent.size(); ++g) {
        const RecordedGroup& group = recording.groups[g];
        EXPECT_EQ(sent[g].line, group.line) << "in the order recorded";
        // The first frame whose time since the start reaches the group's.
        EXPECT_GE(sent[g].ns - startNs, group.offsetNs) << "group " << g << " went early";
        // Together with the check above this pins the frame: the one before it was still too
        // early. With exact 10 ms frames the group at 300.411 ms goes out 31 frames after the
        // start, since 300 ms falls short and 310 ms doesn't. The START frame has no earlier
        // replay frame to compare with.
        if (sent[g].frame > START) {
            EXPECT_LT(frameNs[sent[g].frame - 1] - startNs, group.offsetNs) << "group " << g << " went late";
        }
        for (long f = sent[g].frame; f <= LAST_LOOK; ++f)
            expectedAt[f] = marksAfter[g];
    }
    ASSERT_LE(sent.back().frame, LAST_LOOK) << "frames took far longer than 10 ms";
    // There is one look per frame from START on, so the picture of frame f is at index f - START.
    ASSERT_EQ(outcome.timedLooks.size(), static_cast<std::size_t>(LAST_LOOK - START + 1));
    for (long f = START; f <= LAST_LOOK; ++f) {
        ViewFlags flags;
        RgbaPicture view;
        ASSERT_TRUE(ParseMarks(expectedAt[f], flags, error)) << error;
        ASSERT_TRUE(ComposeExpectedView(flags, view));
        EXPECT_EQ(ComparePictures(view, outcome.timedLooks[f - START]).count, 0)
            << "frame " << f << " should show " << expectedAt[f];
    }
    // The press and release of the button have to be the last two lines on stderr. The stick moves
    // come after them, so this also shows that those print nothing there.
    const std::vector<std::string> lines = Lines(outcome.result.err);
    ASSERT_GE(lines.size(), 2U) << outcome.result.err;
    EXPECT_EQ(lines[lines.size() - 2] + "\n", ButtonLine(0, 0, true));
    EXPECT_EQ(lines.back() + "\n", ButtonLine(0, 0, false));
}

// A bad recording stops the run before the program starts, with one line and the preload's
// failure status; so does one the pad can't play.
TEST(Replay, BadRecordingEndsTheRunWithOneLine)
{
    ScratchDir scratch;
    // The last row swaps a line for itself, so that recording stays valid; its fault is the pad,
    // whose six buttons don't include BTN_SOUTH.
    const struct {
        std::string pad, line, replacement, fault;
    } cases[] = {
        {"profile xbox360", "E: 0.300412 0001 0130 0000", "E: 0.300412 0001",
         "not an event line of evemu-record (E: <sec>.<usec> <type> <code> <value>); libevemu: Invalid event format: "
         "E: 0.300412 0001"},
        {"profile xbox360", "E: 0.300412 0001 0130 0000", "E: 0.300412 0001 02fe 0000",
         "unknown event code 0x02fe of EV_KEY"},
        {"profile xbox360", "E: 0.500237 0003 0000 12034", "E: 0.200237 0003 0000 12034",
         "its time 0.200237 is before the one above it, 0.300412"},
        {"pad 2 6 0 0 Plain", "E: 0.000001 0001 0130 0001", "E: 0.000001 0001 0130 0001",
         "the pad it is replayed into has no BTN_SOUTH"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string path = scratch.path + "/bad-" + std::to_string(n++) + ".evemu";
        const std::string text = WithLine(c.line, c.replacement);
        ASSERT_TRUE(WriteFile(path, text));
        Scenario scenario;
        // The replay is due at frame 2, yet the fault has to stop the run before that. The quit at
        // frame 20 ends a run that wasn't refused, so the test then fails on the exit status.
        scenario.padScript = {c.pad, "at 2 replay 0 " + path, "at 20 quit"};
        scenario.checkEnd = false;
        const RunResult result = RunScenario(scenario, ScenarioDriver::Dummy).result;
        EXPECT_EQ(result.exitStatus, 99) << result.err << result.problem;
        // Compares the whole of stderr, so a second line from the preload or the program fails the
        // test.
        EXPECT_EQ(result.err,
                  "vpad: " + path + ":" + std::to_string(LineOf(text, c.replacement)) + ": " + c.fault + "\n");
    }
}

}  // namespace
