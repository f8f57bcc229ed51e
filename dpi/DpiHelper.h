// Display scaling access over the display-configuration interface.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "DpiScaling.h"

// Private scaling read request (type -3): the answer is three relative steps.
struct DpiScaleRequestPacket
{
    DISPLAYCONFIG_DEVICE_INFO_HEADER header;
    std::int32_t minRelative;
    std::int32_t currentRelative;
    std::int32_t maxRelative;
};

// Private scaling set request (type -4): steps counted from the recommended value.
struct DpiScaleSetPacket
{
    DISPLAYCONFIG_DEVICE_INFO_HEADER header;
    std::int32_t relativeSteps;
};

static_assert(sizeof(DISPLAYCONFIG_DEVICE_INFO_HEADER) == 20, "header layout");
static_assert(offsetof(DISPLAYCONFIG_DEVICE_INFO_HEADER, type) == 0, "header layout");
static_assert(offsetof(DISPLAYCONFIG_DEVICE_INFO_HEADER, size) == 4, "header layout");
static_assert(offsetof(DISPLAYCONFIG_DEVICE_INFO_HEADER, adapterId) == 8, "header layout");
static_assert(offsetof(DISPLAYCONFIG_DEVICE_INFO_HEADER, id) == 16, "header layout");
static_assert(offsetof(DpiScaleRequestPacket, header) == 0, "read request layout");
static_assert(sizeof(DpiScaleRequestPacket) == 32, "read request layout");
static_assert(offsetof(DpiScaleRequestPacket, minRelative) == 20, "read request layout");
static_assert(offsetof(DpiScaleRequestPacket, currentRelative) == 24, "read request layout");
static_assert(offsetof(DpiScaleRequestPacket, maxRelative) == 28, "read request layout");
static_assert(sizeof(DpiScaleSetPacket) == 24, "set request layout");
static_assert(offsetof(DpiScaleSetPacket, header) == 0, "set request layout");
static_assert(offsetof(DpiScaleSetPacket, relativeSteps) == 20, "set request layout");

class DpiHelper
{
public:
    DpiHelper();
    ~DpiHelper();

    // Appends the paths and modes of the configuration that flags select;
    // false (arrays untouched) when either call fails. A failed allocation
    // propagates as std::bad_alloc, with the buffers released.
    static bool GetPathsAndModes(std::vector<DISPLAYCONFIG_PATH_INFO>& pathsInfo,
                                 std::vector<DISPLAYCONFIG_MODE_INFO>& modesInfo,
                                 UINT32 flags = QDC_ONLY_ACTIVE_PATHS);

    // The source's scaling range; the record's defaults when the read fails.
    static DPIScalingInfo GetDPIScalingInfo(LUID adapterID, UINT32 sourceID);

    // Sets the source's scaling to a percentage of dpiPercentTable.
    static bool SetDPIScaling(LUID adapterID, UINT32 sourceID, UINT32 dpiPercentToSet);
};
