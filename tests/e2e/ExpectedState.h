// What the dialog should show, worked out from the operating system's own answers
// to the calls the program makes, so that no monitor name is written in here.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "DpiScaling.h"

struct ExpectedDisplay
{
    std::wstring entry; // text of its display-list entry
    DPIScalingInfo scaling;
    bool scalingRead = false; // whether the private read was answered

    std::vector<std::wstring> values;     // value-list texts, in list order
    std::vector<LRESULT> valueData;       // their item data
    LRESULT selectedValue = -1;           // position of the current value, or -1
};

struct ExpectedRebuild
{
    std::vector<std::wstring> logLines; // every line one rebuild appends, in order
    std::vector<ExpectedDisplay> displays;

    // The log text that the rebuild's lines make, each ended by "\r\n".
    std::wstring LogText() const;
};

// Queries the active paths, their target names and their scaling as the program does.
ExpectedRebuild QueryExpectedRebuild();

// The lines that showing one display appends (only when its current value is not listed).
std::vector<std::wstring> ShowLines(const ExpectedDisplay& display);

std::wstring LogText(const std::vector<std::wstring>& lines);
