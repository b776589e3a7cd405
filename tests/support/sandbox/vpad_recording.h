#pragma once

#include <string>
#include <vector>

#include "vpad_profile.h"

// An evemu-record recording: the device description evemu-describe prints, then the events as
// `E: <sec>.<usec> <type> <code> <value>` lines, read by libevemu (evemu_read, evemu_read_event).
// README.md here has how a scenario replays one.

struct RecordedEvent {
    int line = 0;  // in the file, from 1
    int type = 0;  // EV_KEY or EV_ABS: what a kit pad sends
    int code = 0;
    int value = 0;
};

// The events up to and including one SYN_REPORT, as the kernel reported them together.
struct RecordedGroup {
    long long offsetNs = 0;  // after the recording's first event
    int line = 0;            // of its first event
    std::vector<RecordedEvent> events;
};

struct Recording {
    std::string path;
    PadProfile device;  // the recording's own description
    std::vector<RecordedGroup> groups;
};

// The text of the file at `path`, which names it in errors. False with "<path>:<line>: <fault>":
// a line that is no event, comment or blank; an event libevemu or libevdev doesn't know, or one
// the recorded device lacks; a time before the one above it.
bool ParseRecording(const std::string& text, const std::string& path, Recording& recording, std::string& error);
bool ReadRecording(const std::string& path, Recording& recording, std::string& error);

// Whether a pad has every control the recording moves; false with "<path>:<line>: <fault>".
bool RecordingFitsPad(const Recording& recording, const PadProfile& pad, std::string& error);
