#pragma once

#include <string>
#include <vector>

// The scenario language of the virtual-pad preload (see README.md here).

enum class VpadOp { Button, Axis, Hat, Detach, Quit, Key, Snap, Sync };

struct VpadCommand {
    VpadOp op = VpadOp::Quit;
    int pad = 0;
    int number = 0;     // button, axis or hat number; key symbol for Key
    int value = 0;
    std::string text;   // path for Snap, token for Sync
};

struct VpadPadSpec {
    int axes = 0;
    int buttons = 0;
    int hats = 0;
    int balls = 0;
    std::string name;
};

struct VpadTimed {
    long frame = 0;
    VpadCommand command;
};

struct VpadScenario {
    std::vector<VpadPadSpec> pads;
    std::vector<int> refused;
    std::vector<VpadTimed> timeline;   // stable-sorted by frame
    long loop = 0;                     // 0: no repetition
};

// One command line ("button 0 2 1"); false with a reason in error.
bool ParseVpadCommand(const std::string& line, VpadCommand& command, std::string& error);

// A whole scenario; false with "line N: reason" in error.
bool ParseVpadScenario(const std::string& text, VpadScenario& scenario, std::string& error);
