#include "DpiScaling.h"

namespace
{
constexpr std::int64_t kTableSize = static_cast<std::int64_t>(ArraySize(dpiPercentTable));

bool IsTableIndex(std::int64_t index)
{
    return index >= 0 && index < kTableSize;
}
} // namespace

DPIScalingInfo ScalingInfoFromSteps(std::int32_t minRelative, std::int32_t currentRelative,
                                    std::int32_t maxRelative)
{
    DPIScalingInfo dpiInfo;

    std::int32_t current = currentRelative;
    if (current < minRelative)
        current = minRelative;
    else if (current > maxRelative)
        current = maxRelative;

    // 64-bit, so no answer of the operating system can overflow: not even the
    // absolute value of -2^31, which has no 32-bit form.
    const std::int64_t recommendedIndex = minRelative < 0 ? -std::int64_t{minRelative} : minRelative;
    const std::int64_t currentIndex = recommendedIndex + current;
    const std::int64_t maximumIndex = recommendedIndex + maxRelative;
    // The answer fits when all three indices lie in the table. That also bounds the
    // number of steps (recommendedIndex + maxRelative + 1) to 1..12, and leaves out
    // a smallest step of -2^31, whose index lies far beyond the table.
    if (!IsTableIndex(currentIndex) || !IsTableIndex(recommendedIndex) || !IsTableIndex(maximumIndex))
        return dpiInfo;

    dpiInfo.current = dpiPercentTable[currentIndex];
    dpiInfo.recommended = dpiPercentTable[recommendedIndex];
    dpiInfo.maximum = dpiPercentTable[maximumIndex];
    dpiInfo.valid = true;
    return dpiInfo;
}

ScalingChange ScalingChangeFor(const DPIScalingInfo& info, std::uint32_t dpiPercentToSet)
{
    ScalingChange change;
    if (dpiPercentToSet == info.current)
    {
        change.kind = ScalingChange::AlreadyCurrent;
        return change;
    }

    std::uint32_t wanted = dpiPercentToSet;
    if (wanted < info.minimum)
        wanted = info.minimum;
    else if (wanted > info.maximum)
        wanted = info.maximum;

    std::int32_t wantedIndex = -1;
    std::int32_t recommendedIndex = -1;
    for (std::uint64_t i = 0; i < ArraySize(dpiPercentTable); ++i)
    {
        if (dpiPercentTable[i] == wanted)
            wantedIndex = static_cast<std::int32_t>(i);
        if (dpiPercentTable[i] == info.recommended)
            recommendedIndex = static_cast<std::int32_t>(i);
    }

    if (wantedIndex == -1 || recommendedIndex == -1)
    {
        change.kind = ScalingChange::Refused;
        return change;
    }

    change.kind = ScalingChange::Send;
    change.relativeSteps = wantedIndex - recommendedIndex;
    return change;
}
