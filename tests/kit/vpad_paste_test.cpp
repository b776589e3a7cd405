// A user's own description or recording as it is pasted or saved: cleaned to what libevemu reads,
// evtest's output read as a description and events, and files of any size read within bounds.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testkit_files.h"
#include "vpad_paste.h"
#include "vpad_profile.h"
#include "vpad_recording.h"

namespace {

std::string UsersDescription()
{
    return ReadFile(std::string(KIT_DIR) + "/evemu-describe-xbox360.txt");
}

PadProfile Parsed(const std::string& text)
{
    PadProfile profile;
    std::string error;
    EXPECT_TRUE(ParseEvemuProfile(text, profile, error)) << error;
    return profile;
}

void ExpectSamePad(const PadProfile& got, const PadProfile& want, const std::string& what)
{
    EXPECT_EQ(got.name, want.name) << what;
    EXPECT_EQ(got.bustype, want.bustype) << what;
    EXPECT_EQ(got.vendor, want.vendor) << what;
    EXPECT_EQ(got.product, want.product) << what;
    EXPECT_EQ(got.version, want.version) << what;
    EXPECT_EQ(got.keys, want.keys) << what;
    EXPECT_EQ(got.rel, want.rel) << what;
    EXPECT_EQ(got.msc, want.msc) << what;
    EXPECT_EQ(got.ff, want.ff) << what;
    EXPECT_EQ(got.props, want.props) << what;
    ASSERT_EQ(got.axes.size(), want.axes.size()) << what;
    for (std::size_t i = 0; i < got.axes.size(); ++i) {
        const PadAxis& a = got.axes[i];
        const PadAxis& b = want.axes[i];
        EXPECT_EQ(std::vector<int>({a.code, a.minimum, a.maximum, a.fuzz, a.flat, a.resolution}),
                  std::vector<int>({b.code, b.minimum, b.maximum, b.fuzz, b.flat, b.resolution}))
            << what << ", axis " << i;
    }
}

std::string EachLine(const std::string& text, const std::string& before, const std::string& after)
{
    std::string out;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        out += before + text.substr(at, end - at) + after + "\n";
    return out;
}

struct PasteCase {
    const char* what;
    std::string text;
    std::vector<std::string> dropped;
    int nameLine;  // where the N: line was in the paste
};

TEST(Paste, CleanedToTheDescriptionWithWhatWasDroppedSaid)
{
    const std::string plain = UsersDescription();
    const int name = 1 +
                     static_cast<int>(std::count(
                         plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(plain.find("\nN: ") + 1), '\n'));
    const std::vector<PasteCase> cases = {
        {"a prompt",
         "$ evemu-describe /dev/input/event17\n" + plain,
         {"dropped line 1, a shell prompt: $ evemu-describe /dev/input/event17"},
         name + 1},
        {"a user@host prompt",
         "me@box:~/pads$ sudo evemu-describe /dev/input/event3 > mine.txt\n" + plain,
         {"dropped line 1, a shell prompt: me@box:~/pads$ sudo evemu-describe /dev/input/event3 > mine.txt"},
         name + 1},
        {"a root prompt in brackets",
         "[root@box tmp]# evemu-describe\n" + plain,
         {"dropped line 1, a shell prompt: [root@box tmp]# evemu-describe"},
         name + 1},
        {"a fence with words around it",
         "Here is mine:\n\n```text\n" + plain + "```\nThanks!\n",
         {"dropped lines 1 and 132, outside the code fences", "dropped lines 3 and 131, Markdown code fences"},
         name + 3},
        {"a Markdown code block",
         "\n" + EachLine(plain, "    ", ""),
         {"took off the 4 blanks every line began with"},
         name + 1},
        {"tabs", EachLine(plain, "\t", ""), {"took off the 1 blank every line began with"}, name},
        {"CRLF", EachLine(plain, "", "\r"), {"read its 127 CRLF line endings as plain ones"}, name},
        {"as it is", plain, {}, name},
    };
    const PadProfile want = Parsed(plain);
    for (const PasteCase& each : cases) {
        const CleanText clean = CleanPaste(each.text);
        EXPECT_EQ(clean.dropped, each.dropped) << each.what;
        ExpectSamePad(Parsed(clean.text), want, each.what);
        const std::size_t at = clean.text.find("\nN: ");
        ASSERT_NE(at, std::string::npos) << each.what;
        const auto index = static_cast<std::size_t>(
            std::count(clean.text.begin(), clean.text.begin() + static_cast<std::ptrdiff_t>(at + 1), '\n'));
        EXPECT_EQ(clean.lines.at(index), each.nameLine) << each.what << ": the N: line's own number";
    }
}

TEST(Paste, KeepsEvemusOwnLines)
{
    // evemu's comments start with '#', and a name may hold anything.
    const std::string text = "# EVEMU 1.3\n# Input device name: \"$ pad\"\nN: $ pad > 2\nE: 0.000001 0001 0130 0001\n";
    const CleanText clean = CleanPaste(text);
    EXPECT_EQ(clean.text, text);
    EXPECT_TRUE(clean.dropped.empty());
}

TEST(Evtest, ReadAsTheDescriptionEvemuDescribePrintsAndItsEvents)
{
    const std::string dump = ReadFile(std::string(SOURCE_DIR) + "/tests/headless/user-files/xbox360-evtest.txt");
    ASSERT_TRUE(IsEvtestDump(dump));
    ASSERT_FALSE(IsEvtestDump(UsersDescription())) << "evemu's header is commented out";
    std::string evemu;
    std::vector<int> lines;
    std::string error;
    ASSERT_TRUE(EvtestToEvemu(dump, evemu, lines, error)) << error;
    ExpectSamePad(Parsed(evemu), Parsed(UsersDescription()), "evtest");

    Recording fromEvtest;
    Recording recorded;
    ASSERT_TRUE(ParseRecording(evemu, "evtest", fromEvtest, error)) << error;
    ASSERT_TRUE(ReadRecording(std::string(RECORDINGS_DIR) + "/xbox360-press-and-push.evemu", recorded, error)) << error;
    ASSERT_EQ(fromEvtest.groups.size(), recorded.groups.size());
    for (std::size_t i = 0; i < recorded.groups.size(); ++i) {
        EXPECT_EQ(fromEvtest.groups[i].offsetNs, recorded.groups[i].offsetNs) << "group " << i;
        ASSERT_EQ(fromEvtest.groups[i].events.size(), recorded.groups[i].events.size()) << "group " << i;
        for (std::size_t j = 0; j < recorded.groups[i].events.size(); ++j) {
            const RecordedEvent& a = fromEvtest.groups[i].events[j];
            const RecordedEvent& b = recorded.groups[i].events[j];
            EXPECT_EQ(std::vector<int>({a.type, a.code, a.value}), std::vector<int>({b.type, b.code, b.value}));
        }
    }
    // Each event's line is its line in the dump.
    const int first = fromEvtest.groups[0].events[0].line;
    EXPECT_NE(dump.find("value 1"), std::string::npos);
    std::size_t at = 0;
    for (int n = 1; n < lines.at(static_cast<std::size_t>(first - 1)); ++n)
        at = dump.find('\n', at) + 1;
    EXPECT_EQ(dump.substr(at, dump.find('\n', at) - at),
              "Event: time 1700000000.000001, type 1 (EV_KEY), code 304 (BTN_SOUTH), value 1");
}

TEST(Evtest, AxesOnOneLineAndTheFaultsOfADump)
{
    const std::string dump = "Input driver version is 1.0.1\n"
                             "Input device ID: bus 0x3 vendor 0x54c product 0x268 version 0x8111\n"
                             "Input device name: \"Sony PLAYSTATION(R)3 Controller\"\n"
                             "Supported events:\n  Event type 1 (EV_KEY)\n    Event code 288 (BTN_TRIGGER)\n"
                             "  Event type 3 (EV_ABS)\n"
                             "    Event code 0 (ABS_X) Value 128 Min 0 Max 255 Flat 15\n"
                             "    Event code 1 (ABS_Y) Value 128 Min 0 Max 255 Fuzz 3 Flat 15 Resolution 1\n"
                             "Properties:\n";
    std::string evemu;
    std::vector<int> lines;
    std::string error;
    ASSERT_TRUE(EvtestToEvemu(dump, evemu, lines, error)) << error;
    const PadProfile pad = Parsed(evemu);
    EXPECT_EQ(pad.product, 0x268);
    EXPECT_EQ(pad.version, 0x8111);
    EXPECT_EQ(pad.keys, std::vector<int>{BTN_TRIGGER});
    ASSERT_EQ(pad.axes.size(), 2U);
    EXPECT_EQ(std::vector<int>({pad.axes[0].minimum, pad.axes[0].maximum, pad.axes[0].fuzz, pad.axes[0].flat}),
              std::vector<int>({0, 255, 0, 15}));
    EXPECT_EQ(std::vector<int>({pad.axes[1].fuzz, pad.axes[1].flat, pad.axes[1].resolution}),
              std::vector<int>({3, 15, 1}));

    EXPECT_FALSE(EvtestToEvemu("Input device name: \"x\"\n", evemu, lines, error));
    EXPECT_EQ(error.rfind("line 1: no \"Input device ID", 0), 0U) << error;
    EXPECT_FALSE(EvtestToEvemu("Input device ID: bus 0x3 vendor 0x1 product 0x2 version 0x3\n"
                               "  Event type 1 (EV_KEY)\n    Event code 900 (?)\n",
                               evemu, lines, error));
    EXPECT_EQ(error, "line 3: no code 900 of event type 1");
}

TEST(EvemuDescription, EveryKitPadReadsBackAsItself)
{
    DIR* dir = opendir(PADS_DIR);
    ASSERT_NE(dir, nullptr);
    int pads = 0;
    while (const dirent* entry = readdir(dir)) {
        const std::string file = entry->d_name;
        if (file.size() < 6 || file.compare(file.size() - 6, 6, ".evemu") != 0)
            continue;
        const PadProfile pad = Parsed(ReadFile(std::string(PADS_DIR) + "/" + file));
        ExpectSamePad(Parsed(EvemuDescription(pad)), pad, file);
        ++pads;
    }
    closedir(dir);
    EXPECT_GT(pads, 0);
}

TEST(UserFile, ReadWithinItsBound)
{
    ScratchDir scratch;
    const std::string small = scratch.path + "/small.txt";
    ASSERT_TRUE(WriteFile(small, UsersDescription()));
    std::string text;
    std::string error;
    ASSERT_TRUE(ReadUserFile(small, "small.txt", text, error)) << error;
    EXPECT_EQ(text, UsersDescription());

    // Sparse: refused by its size, before anything is read.
    const std::string huge = scratch.path + "/huge.txt";
    const int fd = open(huge.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(USER_FILE_MAX_BYTES) + 1), 0);
    close(fd);
    EXPECT_FALSE(ReadUserFile(huge, "huge.txt", text, error));
    EXPECT_EQ(error, "huge.txt: " + std::to_string(USER_FILE_MAX_BYTES + 1) +
                         " bytes, far more than any description or recording; the demo reads files of up to 32 MiB");
    // A device tells no size and never ends: the read stops at the bound.
    EXPECT_FALSE(ReadUserFile("/dev/zero", "/dev/zero", text, error));
    EXPECT_EQ(error, "/dev/zero: more than 32 MiB, far more than any description or recording");
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(ReadUserFile(scratch.path, "dir", text, error));
    EXPECT_EQ(error, "dir: a folder, not a file");
    EXPECT_EQ(ShownPath("odd\nname\t"), "odd?name?");
}

}  // namespace
