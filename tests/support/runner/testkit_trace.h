#pragma once

// The one reader of the preload's trace (VPAD_TRACE; its lines are listed in README.md), for the
// tests and the benchmark.

#include <string>
#include <vector>

enum class TraceKind {
    Pads,
    Mode,
    Frame,
    Update,
    Flip,
    Poll,
    Sync,
    Error,
    Open,
    Close,
    EventState,
    Convert,
    Free,
    Quit,
    Change,
    XPut,
    XSync,
    Other
};

// One trace line: its kind and time, and what follows the time as the kind has it.
struct TraceRecord {
    TraceKind kind = TraceKind::Other;
    std::string word;            // the line's first word, as written
    long long ns = 0;            // Update, Flip: when the call began
    long long tookNs = 0;        // Update, Flip: how long the call took
    unsigned long long box = 0;  // Update: hash of the VPAD_WATCH box as pushed; 0 when none is watched
    long frame = 0;              // Frame: its number, from 1
    int value = 0;               // Poll: the event type; Open: the index; EventState: the state; Mode: bits per pixel;
                                 // Change: the button's new state
    int button = -1;             // Poll of a joystick button event: the button
    std::string handle;          // Open, Close, Convert, Free: the pointer as printed, "(nil)" for none
    std::string rest;            // all after the time (Frame: after the number; Update: the count and the
                                 // rectangles); Pads: the folder alone
};

// The records of a whole or still-growing trace, in order. A last line without its '\n' (a trace
// read while the program writes it) is left out, and so is a line whose time doesn't read.
std::vector<TraceRecord> ParseTrace(const std::string& trace);
