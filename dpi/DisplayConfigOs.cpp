/*
 * Forwards each of the four display-configuration calls straight to its user32 function and
 * returns that function's status code unchanged, so callers such as DpiHelper test for
 * ERROR_SUCCESS exactly as with the raw calls; no buffer, count or flag is checked or adjusted
 * here.
 */
#include "DisplayConfig.h"

namespace DisplayConfig
{
LONG GetBufferSizes(UINT32 flags, UINT32* numPathArrayElements, UINT32* numModeInfoArrayElements)
{
    return ::GetDisplayConfigBufferSizes(flags, numPathArrayElements, numModeInfoArrayElements);
}

LONG Query(UINT32 flags, UINT32* numPathArrayElements, DISPLAYCONFIG_PATH_INFO* pathArray,
           UINT32* numModeInfoArrayElements, DISPLAYCONFIG_MODE_INFO* modeInfoArray,
           DISPLAYCONFIG_TOPOLOGY_ID* currentTopologyId)
{
    return ::QueryDisplayConfig(flags, numPathArrayElements, pathArray, numModeInfoArrayElements,
                                modeInfoArray, currentTopologyId);
}

LONG GetDeviceInfo(DISPLAYCONFIG_DEVICE_INFO_HEADER* requestPacket)
{
    return ::DisplayConfigGetDeviceInfo(requestPacket);
}

LONG SetDeviceInfo(DISPLAYCONFIG_DEVICE_INFO_HEADER* setPacket)
{
    return ::DisplayConfigSetDeviceInfo(setPacket);
}
} // namespace DisplayConfig
