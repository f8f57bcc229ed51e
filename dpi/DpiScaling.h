// Scaling percentages and the conversion between the operating system's
// relative scaling steps and percentages. Portable: no Windows header here,
// so it builds and is tested natively as well.
#pragma once

#include <cstddef>
#include <cstdint>

// Element count of a fixed-size array, taken from its own declaration.
template <typename T, std::size_t N>
constexpr std::uint64_t ArraySize(const T (&)[N])
{
    return N;
}

// Every scaling percentage the system knows; relative step s of a source is the
// entry s places after the source's recommended entry.
inline constexpr std::uint32_t dpiPercentTable[] = {
    100, 125, 150, 175, 200, 225, 250, 300, 350, 400, 450, 500,
};

// One display source's scaling range, in percentages.
struct DPIScalingInfo
{
    std::uint32_t minimum = 100;
    std::uint32_t maximum = 100;
    std::uint32_t current = 100;
    std::uint32_t recommended = 100;
    bool valid = false;
};

// What a set request for a wanted percentage comes to.
struct ScalingChange
{
    enum Kind
    {
        AlreadyCurrent, // the source has the value already: send nothing, succeed
        Refused,        // no table index for the value: send nothing, fail
        Send,           // send relativeSteps
    };

    Kind kind = Refused;
    std::int32_t relativeSteps = 0; // meaningful for Send
};

// The record for the three steps the operating system answered, or the defaults
// when they do not fit the table.
DPIScalingInfo ScalingInfoFromSteps(std::int32_t minRelative, std::int32_t currentRelative,
                                    std::int32_t maxRelative);

// The change that sets dpiPercentToSet on a source whose range is info.
ScalingChange ScalingChangeFor(const DPIScalingInfo& info, std::uint32_t dpiPercentToSet);
