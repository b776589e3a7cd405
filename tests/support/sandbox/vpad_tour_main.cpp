// For scripts/demo.sh: lists the kit's pads, and writes the scenario that tours a pad or replays a
// recording, after checking the file; a bad one gives one line naming the file, line and fault.
// Usage: vpad_tour list <pads folder>
//        vpad_tour pad <description> <stem> once|loop     (a key file <name>.ini beside <name>.evemu
//                                                          labels the controls, else their codes do)
//        vpad_tour replay <recording> <stem> once|loop
#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "testkit_files.h"
#include "vpad_profile.h"
#include "vpad_recording.h"
#include "vpad_tour.h"

namespace {

// Differs from the 1 that Bad returns, so a caller can tell a wrong call from a bad file.
constexpr int USAGE_STATUS = 64;
constexpr long REPLAY_FRAME = 30;
constexpr long FRAME_NS = 10000000;  // the program's frame pause; frames take at least that long
// Frames left between the recording's end and the quit or the next round.
constexpr long SETTLE_FRAMES = 100;

int Usage()
{
    std::fprintf(stderr, "usage: vpad_tour list <folder> | pad <description> <stem> once|loop | "
                         "replay <recording> <stem> once|loop\n");
    return USAGE_STATUS;
}

int Bad(const std::string& error)
{
    // Errors go to standard error because standard output carries the list or the scenario.
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    // The size test must come first: for a shorter text the subtraction would wrap around.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

int List(const std::string& folder)
{
    // Rows are gathered as stem, tab, title and printed only once the whole folder is read, so a
    // bad key file leaves no partial list.
    std::vector<std::string> rows;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return Bad("can't read " + folder);
    while (const dirent* entry = readdir(dir)) {
        const std::string file = entry->d_name;
        // Fresh for each entry, so one file's title can't carry over to the next.
        PadLabels labels;
        std::string error;
        std::string text;
        // A key file that can't be read is passed over, while one that is read but doesn't parse
        // ends the listing.
        if (!EndsWith(file, ".ini") || !ReadFile(folder + "/" + file, text))
            continue;
        if (!ParsePadLabels(text, labels, error)) {
            closedir(dir);
            return Bad(folder + "/" + file + ": " + error);
        }
        // Devices that come beside a pad (touchpads, motion sensors) have no title.
        if (!labels.title.empty())
            rows.push_back(file.substr(0, file.size() - 4) + "\t" + labels.title);
    }
    closedir(dir);
    // readdir gives no useful order. The stem leads each row, and the tab sorts before printable
    // characters, so "pad" comes before "pad-2".
    std::sort(rows.begin(), rows.end());
    for (const std::string& row : rows) {
        const std::size_t tab = row.find('\t');
        std::printf("%-20s %s\n", row.substr(0, tab).c_str(), row.substr(tab + 1).c_str());
    }
    return 0;
}

int Pad(const std::string& path, const std::string& stem, bool loop)
{
    std::string text;
    if (!ReadFile(path, text))
        return Bad(path + ": can't read it");
    PadProfile profile;
    std::string error;
    // The parser is given the path for its message, so no file name is put in front here, unlike
    // for the key file below.
    if (!ParseEvemuProfile(text, path, profile, error))
        return Bad(error);
    PadLabels labels;
    // "pads/x.evemu" leads to "pads/x.ini"; a description with another ending has no key file.
    const std::string keyFile = EndsWith(path, ".evemu") ? path.substr(0, path.size() - 6) + ".ini" : "";
    // A missing key file is no error: the tour then covers every control by its code. `text` can
    // be reused because the profile is already parsed.
    const bool labelled = !keyFile.empty() && ReadFile(keyFile, text);
    // The key file is applied to the profile before its labels are read, and the first failure
    // stops both, so `error` holds that one's reason.
    if (labelled && (!ApplyPadKeyFile(text, profile, error) || !ParsePadLabels(text, labels, error)))
        return Bad(keyFile + ": " + error);
    std::fputs(TourScenario(stem, PadTour(profile, labels, !labelled), loop).c_str(), stdout);
    return 0;
}

int Replay(const std::string& path, const std::string& stem, bool loop)
{
    Recording recording;
    std::string error;
    if (!ReadRecording(path, recording, error))
        return Bad(error);
    // The last group's offset serves as the length, which relies on the groups being in time
    // order; an empty recording has length 0.
    const long long length = recording.groups.empty() ? 0 : recording.groups.back().offsetNs;
    // Rounds up to whole frames: 25 ms gives 3 frames, so the closing message comes at frame 34
    // and the end at 133.
    const long frames = static_cast<long>((length + FRAME_NS - 1) / FRAME_NS);
    const long end = REPLAY_FRAME + frames + SETTLE_FRAMES;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", static_cast<double>(length) / 1e9);
    std::string scenario = "profile " + stem + "\n";
    if (loop)
        scenario += "loop " + std::to_string(end) + "\n";
    // Written before the replay line of the same frame, so the status names the recording as it
    // starts.
    scenario += "at " + std::to_string(REPLAY_FRAME) + " sync Replaying " + path + ": " +
                std::to_string(recording.groups.size()) + " reports over " + seconds + " s\n";
    scenario += "at " + std::to_string(REPLAY_FRAME) + " replay 0 " + path + "\n";
    scenario += "at " + std::to_string(REPLAY_FRAME + frames + 1) + " sync The recording is over.\n";
    if (!loop)
        scenario += "at " + std::to_string(end) + " quit\n";
    std::fputs(scenario.c_str(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "list")
        return List(args[1]);
    // Checks the last word for both modes here, so the comparisons with "loop" below can take
    // anything else as "once".
    if (args.size() != 4 || (args[3] != "once" && args[3] != "loop"))
        return Usage();
    if (args[0] == "pad")
        return Pad(args[1], args[2], args[3] == "loop");
    if (args[0] == "replay")
        return Replay(args[1], args[2], args[3] == "loop");
    return Usage();
}
