#include "DpiHelper.h"

#include <cstring>
#include <memory>

#include "DisplayConfig.h"

namespace
{
// Request types of the private scaling read and set; only the operating system gives them meaning.
// The header's enum has no negative values, so a plain cast of -3 would lie outside its range:
// go through the unsigned 32-bit pattern, which the enum does cover.
constexpr auto kGetDpiScale = static_cast<DISPLAYCONFIG_DEVICE_INFO_TYPE>(static_cast<UINT32>(-3));
constexpr auto kSetDpiScale = static_cast<DISPLAYCONFIG_DEVICE_INFO_TYPE>(static_cast<UINT32>(-4));
} // namespace

DpiHelper::DpiHelper() = default;
DpiHelper::~DpiHelper() = default;

bool DpiHelper::GetPathsAndModes(std::vector<DISPLAYCONFIG_PATH_INFO>& pathsInfo,
                                 std::vector<DISPLAYCONFIG_MODE_INFO>& modesInfo, UINT32 flags)
{
    UINT32 numPaths = 0;
    UINT32 numModes = 0;
    if (DisplayConfig::GetBufferSizes(flags, &numPaths, &numModes) != ERROR_SUCCESS)
        return false;

    // Left uninitialised: the query writes what is read.
    std::unique_ptr<DISPLAYCONFIG_PATH_INFO[]> paths(new DISPLAYCONFIG_PATH_INFO[numPaths]);
    std::unique_ptr<DISPLAYCONFIG_MODE_INFO[]> modes(new DISPLAYCONFIG_MODE_INFO[numModes]);
    const UINT32 pathCapacity = numPaths;
    const UINT32 modeCapacity = numModes;
    if (DisplayConfig::Query(flags, &numPaths, paths.get(), &numModes, modes.get(), nullptr) != ERROR_SUCCESS)
        return false;
    // An answer claiming more records than the buffers hold cannot be read: treat it as a failed query.
    if (numPaths > pathCapacity || numModes > modeCapacity)
        return false;

    for (UINT32 i = 0; i < numPaths; ++i)
        pathsInfo.push_back(paths[i]);
    for (UINT32 i = 0; i < numModes; ++i)
        modesInfo.push_back(modes[i]);
    return true;
}

DPIScalingInfo DpiHelper::GetDPIScalingInfo(LUID adapterID, UINT32 sourceID)
{
    DpiScaleRequestPacket requestPacket;
    std::memset(&requestPacket, 0, sizeof(requestPacket));
    requestPacket.header.type = kGetDpiScale;
    requestPacket.header.size = sizeof(requestPacket);
    requestPacket.header.adapterId = adapterID;
    requestPacket.header.id = sourceID;

    if (DisplayConfig::GetDeviceInfo(&requestPacket.header) != ERROR_SUCCESS)
        return DPIScalingInfo();
    return ScalingInfoFromSteps(requestPacket.minRelative, requestPacket.currentRelative,
                                requestPacket.maxRelative);
}

bool DpiHelper::SetDPIScaling(LUID adapterID, UINT32 sourceID, UINT32 dpiPercentToSet)
{
    const DPIScalingInfo dPIScalingInfo = GetDPIScalingInfo(adapterID, sourceID);
    // Steps count from the recommended value: without a range read just now there is
    // nothing to count from, and step 0 would set the recommended value instead.
    if (!dPIScalingInfo.valid)
        return false;
    const ScalingChange change = ScalingChangeFor(dPIScalingInfo, dpiPercentToSet);
    if (change.kind == ScalingChange::AlreadyCurrent)
        return true;
    if (change.kind == ScalingChange::Refused)
        return false;

    DpiScaleSetPacket setPacket;
    std::memset(&setPacket, 0, sizeof(setPacket));
    setPacket.header.adapterId = adapterID;
    setPacket.header.id = sourceID;
    setPacket.header.size = sizeof(setPacket);
    setPacket.header.type = kSetDpiScale;
    setPacket.relativeSteps = change.relativeSteps;

    return DisplayConfig::SetDeviceInfo(&setPacket.header) == ERROR_SUCCESS;
}
