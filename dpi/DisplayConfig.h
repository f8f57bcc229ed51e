// The seam over the operating system's four display-configuration calls.
// The product links DisplayConfigOs.cpp, which forwards to user32; the tests
// link a simulated display configuration in its place.
#pragma once

#include <windows.h>

namespace DisplayConfig
{
LONG GetBufferSizes(UINT32 flags, UINT32* numPathArrayElements, UINT32* numModeInfoArrayElements);
LONG Query(UINT32 flags, UINT32* numPathArrayElements, DISPLAYCONFIG_PATH_INFO* pathArray,
           UINT32* numModeInfoArrayElements, DISPLAYCONFIG_MODE_INFO* modeInfoArray,
           DISPLAYCONFIG_TOPOLOGY_ID* currentTopologyId);
LONG GetDeviceInfo(DISPLAYCONFIG_DEVICE_INFO_HEADER* requestPacket);
LONG SetDeviceInfo(DISPLAYCONFIG_DEVICE_INFO_HEADER* setPacket);
} // namespace DisplayConfig
