#pragma once

#include <string>
#include <vector>

// The scenario language of the virtual-pad preload (see README.md here).

enum class VpadOp { Button, Axis, Hat, Unplug, Plug, EvKey, EvAbs, Replay, Quit, Key, Snap, Sync };

struct VpadCommand {
    VpadOp op = VpadOp::Quit;
    int pad = 0;
    int number = 0;  // button, axis or hat number; kernel code for EvKey and EvAbs; key symbol for Key
    int value = 0;
    std::string text;  // path for Snap and Replay, token for Sync
};

struct VpadPadSpec {
    int axes = 0;
    int buttons = 0;
    int hats = 0;
    int balls = 0;
    std::string name;     // for a profile pad, empty keeps the profile's
    std::string profile;  // stem of tests/support/sandbox/pads/<stem>.pad; empty for the plain shape
    bool later = false;   // not plugged in at start
};

struct VpadTimed {
    long frame = 0;
    VpadCommand command;
};

struct VpadScenario {
    std::vector<VpadPadSpec> pads;
    std::vector<int> refused;
    std::vector<VpadTimed> timeline;  // stable-sorted by frame
    long loop = 0;                    // 0: no repetition
};

bool IsVpadPadCommand(const VpadCommand& command);

// One command line ("button 0 2 1"); false with a reason in error.
bool ParseVpadCommand(const std::string& line, VpadCommand& command, std::string& error);

// A whole scenario; false with "line N: reason" in error.
bool ParseVpadScenario(const std::string& text, VpadScenario& scenario, std::string& error);
