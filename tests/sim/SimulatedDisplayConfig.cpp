/*
 * Simulates the display-configuration calls (buffer sizes, path/mode query, get and set device
 * info) with one process-wide object, so tests can build a display layout, inject failures and
 * inspect what was asked. AddPath, AddDisplay and AddClone fill the path and mode arrays and the
 * keyed source and target records that the answer methods later read. The functions in the
 * DisplayConfig namespace forward every call to Instance(). Each call is counted or recorded
 * first, and an injected failure is checked before any argument validation. A one-shot after-call
 * action runs once the status is decided, and Reset clears the whole state.
 */
#include "SimulatedDisplayConfig.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "DisplayConfig.h"

namespace
{
constexpr std::int32_t kTargetNameType = DISPLAYCONFIG_DEVICE_INFO_GET_TARGET_NAME;
// Device-info requests are matched on exact type and exact size; any mismatch is answered with
// ERROR_INVALID_PARAMETER.
constexpr std::int32_t kScalingReadType = -3;
constexpr std::int32_t kScalingSetType = -4;
// The sizes include the 20-byte header: a read carries three 4-byte values (20 + 12 = 32) and a
// set carries one (20 + 4 = 24).
constexpr std::uint32_t kScalingReadSize = 32;
constexpr std::uint32_t kScalingSetSize = 24;
// Automatically chosen target ids count up from here, while automatic source ids count up from 0.
constexpr UINT32 kFirstAutoTargetId = 0x100;
constexpr UINT32 kModeWidth = 1920;
constexpr UINT32 kModeHeight = 1080;

// The answer code writes at fixed byte offsets after the header, so these layouts must hold for
// those offsets to land on the right fields.
static_assert(sizeof(DISPLAYCONFIG_DEVICE_INFO_HEADER) == 20, "header layout");
static_assert(sizeof(DISPLAYCONFIG_TARGET_DEVICE_NAME) == 420, "target name layout");
static_assert(sizeof(DISPLAYCONFIG_PATH_INFO) == 72, "path layout");
static_assert(sizeof(DISPLAYCONFIG_MODE_INFO) == 64, "mode layout");

// The header's type is an enum without negative values: read the raw bits.
std::int32_t TypeOf(const DISPLAYCONFIG_DEVICE_INFO_HEADER* header)
{
    std::int32_t type;
    // Copies just the first four bytes, the type field, so no out-of-range enum value is ever
    // formed.
    std::memcpy(&type, header, sizeof(type));
    return type;
}

std::uint8_t* BytesOf(DISPLAYCONFIG_DEVICE_INFO_HEADER* header)
{
    return reinterpret_cast<std::uint8_t*>(header);
}

// Runs an action set for one call, once: it is gone before it runs.
void RunOnce(std::function<void()>& action)
{
    if (!action)
        return;
    // The action is moved out and cleared before it runs, so an action that sets a new action
    // keeps it for the next call. A re-entrant call made from inside the action finds it empty and
    // does not run it again. The explicit nullptr is needed because a moved-from std::function is
    // left in an unspecified state.
    const std::function<void()> run = std::move(action);
    action = nullptr;
    run();
}
} // namespace

bool SimulatedDisplayConfig::Failure::Take()
{
    // Zero means no failure. A positive count fails that many calls and then stops, and a negative
    // count fails every call. For example, times = 2 fails two calls, and the third returns false.
    if (times == 0)
        return false;
    if (times > 0)
        --times;
    return true;
}

SimulatedDisplayConfig& SimulatedDisplayConfig::Instance()
{
    // A function-local static, so every test in the process shares this state until Reset is
    // called.
    static SimulatedDisplayConfig instance;
    return instance;
}

void SimulatedDisplayConfig::Reset()
{
    *this = SimulatedDisplayConfig();
}

LUID SimulatedDisplayConfig::DefaultAdapter()
{
    return MakeLuid(0x1000, 0);
}

std::size_t SimulatedDisplayConfig::AddPath(LUID sourceAdapter, UINT32 sourceId, LUID targetAdapter, UINT32 targetId)
{
    // A source's mode is created once and shared, so a clone path on the same source reuses its
    // mode index, while each path gets its own new target mode.
    const Key sourceKey = MakeKey(sourceAdapter, sourceId);
    auto sourceMode = m_sourceModeIndex.find(sourceKey);
    if (sourceMode == m_sourceModeIndex.end())
    {
        DISPLAYCONFIG_MODE_INFO mode;
        std::memset(&mode, 0, sizeof(mode));
        mode.infoType = DISPLAYCONFIG_MODE_INFO_TYPE_SOURCE;
        mode.id = sourceId;
        mode.adapterId = sourceAdapter;
        mode.sourceMode.width = kModeWidth;
        mode.sourceMode.height = kModeHeight;
        mode.sourceMode.pixelFormat = DISPLAYCONFIG_PIXELFORMAT_32BPP;
        // Side by side, left to right, in the order the sources were added.
        mode.sourceMode.position.x = static_cast<LONG>(kModeWidth * m_sourceModeIndex.size());
        mode.sourceMode.position.y = 0;
        // The stored index is the mode's position before push_back: with two modes already
        // present, the new source mode is index 2 and sits at x = 1920 * (number of earlier
        // sources).
        sourceMode = m_sourceModeIndex.emplace(sourceKey, static_cast<UINT32>(m_modes.size())).first;
        m_modes.push_back(mode);
    }
    // emplace leaves an existing source untouched, so a clone keeps that source's steps.
    // operator[] creates a default target when it is new, and its technology is copied into the
    // path.
    m_sources.emplace(sourceKey, SimSource());
    SimTarget& target = m_targets[MakeKey(targetAdapter, targetId)];

    DISPLAYCONFIG_MODE_INFO targetMode;
    std::memset(&targetMode, 0, sizeof(targetMode));
    targetMode.infoType = DISPLAYCONFIG_MODE_INFO_TYPE_TARGET;
    targetMode.id = targetId;
    targetMode.adapterId = targetAdapter;
    DISPLAYCONFIG_VIDEO_SIGNAL_INFO& signal = targetMode.targetMode.targetVideoSignalInfo;
    signal.activeSize.cx = kModeWidth;
    signal.activeSize.cy = kModeHeight;
    signal.totalSize = signal.activeSize;
    signal.vSyncFreq.Numerator = 60;
    signal.vSyncFreq.Denominator = 1;
    signal.scanLineOrdering = DISPLAYCONFIG_SCANLINE_ORDERING_PROGRESSIVE;
    // Taken before push_back, so it is the index of this target mode.
    const UINT32 targetModeIndex = static_cast<UINT32>(m_modes.size());
    m_modes.push_back(targetMode);

    DISPLAYCONFIG_PATH_INFO path;
    std::memset(&path, 0, sizeof(path));
    path.sourceInfo.adapterId = sourceAdapter;
    path.sourceInfo.id = sourceId;
    path.sourceInfo.modeInfoIdx = sourceMode->second;
    path.sourceInfo.statusFlags = DISPLAYCONFIG_SOURCE_IN_USE;
    path.targetInfo.adapterId = targetAdapter;
    path.targetInfo.id = targetId;
    path.targetInfo.modeInfoIdx = targetModeIndex;
    path.targetInfo.outputTechnology = target.outputTechnology;
    path.targetInfo.rotation = DISPLAYCONFIG_ROTATION_IDENTITY;
    path.targetInfo.scaling = DISPLAYCONFIG_SCALING_IDENTITY;
    path.targetInfo.refreshRate.Numerator = 60;
    path.targetInfo.refreshRate.Denominator = 1;
    path.targetInfo.scanLineOrdering = DISPLAYCONFIG_SCANLINE_ORDERING_PROGRESSIVE;
    path.targetInfo.targetAvailable = TRUE;
    path.targetInfo.statusFlags = DISPLAYCONFIG_TARGET_IN_USE;
    path.flags = DISPLAYCONFIG_PATH_ACTIVE;
    m_paths.push_back(path);
    // Returns the new path's position in m_paths, the handle used by DescribeTarget, TargetAt,
    // SourceAt and AddClone.
    return m_paths.size() - 1;
}

std::size_t SimulatedDisplayConfig::AddDisplay(LUID adapter, UINT32 sourceId, UINT32 targetId,
                                               const std::wstring& friendlyName, SimSteps steps,
                                               DISPLAYCONFIG_VIDEO_OUTPUT_TECHNOLOGY technology)
{
    // Source and target share one adapter, and the steps go on the source record, so clones added
    // later on this source report the same steps.
    const std::size_t index = AddPath(adapter, sourceId, adapter, targetId);
    DescribeTarget(index, friendlyName, technology);
    Source(adapter, sourceId).steps = steps;
    return index;
}

std::size_t SimulatedDisplayConfig::AddDisplay(const std::wstring& friendlyName, SimSteps steps,
                                               DISPLAYCONFIG_VIDEO_OUTPUT_TECHNOLOGY technology)
{
    const LUID adapter = DefaultAdapter();
    UINT32 sourceId = 0;
    // Picks the lowest free id. For example, with sources 0 and 1 taken the new display gets
    // source 2, and with targets 0x100 taken it gets 0x101.
    while (m_sources.count(MakeKey(adapter, sourceId)) != 0)
        ++sourceId;
    UINT32 targetId = kFirstAutoTargetId;
    while (m_targets.count(MakeKey(adapter, targetId)) != 0)
        ++targetId;
    return AddDisplay(adapter, sourceId, targetId, friendlyName, steps, technology);
}

std::size_t SimulatedDisplayConfig::AddClone(std::size_t pathIndex, UINT32 targetId, const std::wstring& friendlyName,
                                             DISPLAYCONFIG_VIDEO_OUTPUT_TECHNOLOGY technology)
{
    // Copied by value because AddPath appends to m_paths, which may reallocate and invalidate a
    // reference into it. at() throws std::out_of_range for a bad index.
    const DISPLAYCONFIG_PATH_INFO shown = m_paths.at(pathIndex);
    const std::size_t index =
        AddPath(shown.sourceInfo.adapterId, shown.sourceInfo.id, shown.targetInfo.adapterId, targetId);
    DescribeTarget(index, friendlyName, technology);
    return index;
}

void SimulatedDisplayConfig::DescribeTarget(std::size_t pathIndex, const std::wstring& friendlyName,
                                            DISPLAYCONFIG_VIDEO_OUTPUT_TECHNOLOGY technology)
{
    SimTarget& target = TargetAt(pathIndex);
    target.friendlyName = friendlyName;
    target.outputTechnology = technology;
    // The path holds its own copy of the technology, taken at AddPath time, so both places are
    // updated.
    m_paths[pathIndex].targetInfo.outputTechnology = technology;
}

SimTarget& SimulatedDisplayConfig::Target(LUID adapter, UINT32 targetId)
{
    // operator[] inserts a default record for an unknown key, so Target and Source never fail;
    // they may add entries that Query does not report as paths.
    return m_targets[MakeKey(adapter, targetId)];
}

SimSource& SimulatedDisplayConfig::Source(LUID adapter, UINT32 sourceId)
{
    return m_sources[MakeKey(adapter, sourceId)];
}

SimTarget& SimulatedDisplayConfig::TargetAt(std::size_t pathIndex)
{
    const DISPLAYCONFIG_PATH_TARGET_INFO& info = m_paths.at(pathIndex).targetInfo;
    return Target(info.adapterId, info.id);
}

SimSource& SimulatedDisplayConfig::SourceAt(std::size_t pathIndex)
{
    const DISPLAYCONFIG_PATH_SOURCE_INFO& info = m_paths.at(pathIndex).sourceInfo;
    return Source(info.adapterId, info.id);
}

void SimulatedDisplayConfig::FailGetBufferSizes(LONG status, int times)
{
    // times follows Failure::Take: 0 disables the failure, a positive count fails that many calls,
    // and a negative count fails every call.
    m_failBufferSizes.status = status;
    m_failBufferSizes.times = times;
}

void SimulatedDisplayConfig::FailQuery(LONG status, int times)
{
    m_failQuery.status = status;
    m_failQuery.times = times;
}

void SimulatedDisplayConfig::SetQueryCounts(UINT32 paths, UINT32 modes)
{
    // Changes only the counts reported and how many entries are copied; the capacity check still
    // uses the real array sizes.
    m_overrideCounts = true;
    m_countPaths = paths;
    m_countModes = modes;
}

std::vector<SimulatedDisplayConfig::Request> SimulatedDisplayConfig::RequestsOfType(std::int32_t type) const
{
    std::vector<Request> found;
    for (const Request& request : m_requests)
        if (request.type == type)
            found.push_back(request);
    return found;
}

LONG SimulatedDisplayConfig::GetBufferSizes(UINT32 flags, UINT32* numPaths, UINT32* numModes)
{
    // The counter and the flags are recorded before any check, so failed calls are visible too. On
    // any failure the outputs are not written.
    ++m_calls.getBufferSizes;
    m_bufferSizesFlags.push_back(flags);

    LONG status = ERROR_SUCCESS;
    if (m_failBufferSizes.Take())
        status = m_failBufferSizes.status;
    else if (numPaths == nullptr || numModes == nullptr)
        status = ERROR_INVALID_PARAMETER;
    else
    {
        *numPaths = static_cast<UINT32>(m_paths.size());
        *numModes = static_cast<UINT32>(m_modes.size());
    }

    RunOnce(m_afterBufferSizes);
    return status;
}

LONG SimulatedDisplayConfig::Query(UINT32 flags, UINT32* numPaths, DISPLAYCONFIG_PATH_INFO* paths, UINT32* numModes,
                                   DISPLAYCONFIG_MODE_INFO* modes, DISPLAYCONFIG_TOPOLOGY_ID* topologyId)
{
    ++m_calls.query;
    QueryCall call;
    call.flags = flags;
    // Capacities are recorded before validation, so a call with null pointers is still logged,
    // with capacity 0.
    call.pathCapacity = numPaths != nullptr ? *numPaths : 0;
    call.modeCapacity = numModes != nullptr ? *numModes : 0;
    call.pathArrayNull = paths == nullptr;
    call.modeArrayNull = modes == nullptr;
    call.topologyIdNull = topologyId == nullptr;
    m_queries.push_back(call);

    LONG status = ERROR_SUCCESS;
    if (m_failQuery.Take())
        status = m_failQuery.status;
    else if (numPaths == nullptr || numModes == nullptr || paths == nullptr || modes == nullptr)
        status = ERROR_INVALID_PARAMETER;
    else if (topologyId != nullptr && (flags & QDC_DATABASE_CURRENT) == 0)
        status = ERROR_INVALID_PARAMETER; // the topology is asked for only with the database flag
    else if (call.pathCapacity < m_paths.size() || call.modeCapacity < m_modes.size())
        status = ERROR_INSUFFICIENT_BUFFER;
    else
    {
        UINT32 reportPaths = static_cast<UINT32>(m_paths.size());
        UINT32 reportModes = static_cast<UINT32>(m_modes.size());
        if (m_overrideCounts)
        {
            reportPaths = m_countPaths;
            reportModes = m_countModes;
        }
        // Never copies past the real data or the caller's capacity. For example, an override of 5
        // paths with 2 real paths and capacity 3 copies 2 paths yet reports 5.
        const std::size_t writePaths = std::min<std::size_t>({reportPaths, m_paths.size(), call.pathCapacity});
        const std::size_t writeModes = std::min<std::size_t>({reportModes, m_modes.size(), call.modeCapacity});
        std::copy_n(m_paths.begin(), writePaths, paths);
        std::copy_n(m_modes.begin(), writeModes, modes);
        *numPaths = reportPaths;
        *numModes = reportModes;
    }

    // Runs whether or not the call succeeded, after the status is fixed.
    RunOnce(m_afterQuery);
    return status;
}

std::size_t SimulatedDisplayConfig::Record(Call call, const DISPLAYCONFIG_DEVICE_INFO_HEADER* header)
{
    Request request;
    request.call = call;
    request.type = TypeOf(header);
    request.size = header->size;
    const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(header);
    // Keeps the header and payload bytes up to the declared size, capped at kMaxRecordedBytes. The
    // status is a placeholder that the caller overwrites with the real answer.
    request.bytes.assign(bytes, bytes + std::min<std::size_t>(header->size, kMaxRecordedBytes));
    request.status = ERROR_SUCCESS;
    m_requests.push_back(std::move(request));
    return m_requests.size() - 1;
}

LONG SimulatedDisplayConfig::GetDeviceInfo(DISPLAYCONFIG_DEVICE_INFO_HEADER* header)
{
    ++m_calls.getDeviceInfo;
    // A null header is counted but never recorded as a request.
    if (header == nullptr)
        return ERROR_INVALID_PARAMETER;
    const std::size_t recorded = Record(Call::GetDeviceInfo, header);

    LONG status = ERROR_INVALID_PARAMETER;
    // Unknown types fall through with ERROR_INVALID_PARAMETER and remain recorded with that
    // status.
    switch (TypeOf(header))
    {
    case kTargetNameType:
        status = AnswerTargetName(header);
        break;
    case kScalingReadType:
        status = AnswerScalingRead(header);
        break;
    default:
        break;
    }
    // Stored on the recorded request so tests can check each request's outcome, not just the
    // counters.
    m_requests[recorded].status = status;
    return status;
}

LONG SimulatedDisplayConfig::SetDeviceInfo(DISPLAYCONFIG_DEVICE_INFO_HEADER* header)
{
    ++m_calls.setDeviceInfo;
    if (header == nullptr)
        return ERROR_INVALID_PARAMETER;
    const std::size_t recorded = Record(Call::SetDeviceInfo, header);

    // Only the scaling set type is accepted here; a target-name or read type sent through
    // SetDeviceInfo is rejected.
    const LONG status = TypeOf(header) == kScalingSetType ? AnswerScalingSet(header) : ERROR_INVALID_PARAMETER;
    m_requests[recorded].status = status;
    return status;
}

LONG SimulatedDisplayConfig::AnswerTargetName(DISPLAYCONFIG_DEVICE_INFO_HEADER* header)
{
    // The size must be exactly 420 bytes, the whole target-name structure.
    if (header->size != sizeof(DISPLAYCONFIG_TARGET_DEVICE_NAME))
        return ERROR_INVALID_PARAMETER;
    const auto target = m_targets.find(MakeKey(header->adapterId, header->id));
    if (target == m_targets.end())
        return ERROR_INVALID_PARAMETER;
    const SimTarget& data = target->second;

    auto* name = reinterpret_cast<DISPLAYCONFIG_TARGET_DEVICE_NAME*>(header);
    const std::size_t answerSize = sizeof(*name) - sizeof(name->header);
    // Zeroes the 400 bytes after the header, so fields this method does not set read as zero, and
    // a shorter device path is left terminated.
    std::memset(BytesOf(header) + sizeof(name->header), 0, answerSize);
    // The flag follows whether a friendly name was given: an empty name gives 0.
    name->flags.friendlyNameFromEdid = data.friendlyName.empty() ? 0 : 1;
    name->outputTechnology = data.outputTechnology;

    constexpr std::size_t nameUnits = sizeof(name->monitorFriendlyDeviceName) / sizeof(WCHAR);
    const std::size_t nameLength = std::min(data.friendlyName.size(), nameUnits);
    std::copy_n(data.friendlyName.begin(), nameLength, name->monitorFriendlyDeviceName); // unterminated when full

    constexpr std::size_t pathUnits = sizeof(name->monitorDevicePath) / sizeof(WCHAR);
    // One unit is left for the terminator that the memset already wrote.
    const std::size_t pathLength = std::min(data.devicePath.size(), pathUnits - 1);
    std::copy_n(data.devicePath.begin(), pathLength, name->monitorDevicePath);
    // The buffer is filled even when nameStatus is a failure, so tests can check how callers treat
    // a failed answer that still carries data.
    return data.nameStatus;
}

SimSource* SimulatedDisplayConfig::SourceFor(const DISPLAYCONFIG_DEVICE_INFO_HEADER* header, std::uint32_t size)
{
    // A size mismatch or an unknown adapter/id pair gives null, which both callers turn into
    // ERROR_INVALID_PARAMETER.
    if (header->size != size)
        return nullptr;
    const auto source = m_sources.find(MakeKey(header->adapterId, header->id));
    return source == m_sources.end() ? nullptr : &source->second;
}

LONG SimulatedDisplayConfig::AnswerScalingRead(DISPLAYCONFIG_DEVICE_INFO_HEADER* header)
{
    const SimSource* source = SourceFor(header, kScalingReadSize);
    if (source == nullptr)
        return ERROR_INVALID_PARAMETER;

    const SimSteps& steps = source->steps;
    // Writes the three values at byte offsets 20, 24 and 28, exactly filling the 32-byte request;
    // readStatus is returned after the write either way.
    std::uint8_t* answer = BytesOf(header) + sizeof(DISPLAYCONFIG_DEVICE_INFO_HEADER);
    std::memcpy(answer + 0, &steps.minRelative, 4);
    std::memcpy(answer + 4, &steps.currentRelative, 4);
    std::memcpy(answer + 8, &steps.maxRelative, 4);
    return source->readStatus;
}

LONG SimulatedDisplayConfig::AnswerScalingSet(DISPLAYCONFIG_DEVICE_INFO_HEADER* header)
{
    SimSource* source = SourceFor(header, kScalingSetSize);
    if (source == nullptr)
        return ERROR_INVALID_PARAMETER;
    // An injected set failure is returned before the steps change, so currentRelative keeps its
    // old value.
    if (source->setStatus != ERROR_SUCCESS)
        return source->setStatus;

    // Reads the one 4-byte value at offset 20, within the 24-byte request; the minimum and maximum
    // are left as they are.
    std::memcpy(&source->steps.currentRelative, BytesOf(header) + sizeof(DISPLAYCONFIG_DEVICE_INFO_HEADER), 4);
    return ERROR_SUCCESS;
}

// The seam: what the product would send to user32 arrives here.
namespace DisplayConfig
{
LONG GetBufferSizes(UINT32 flags, UINT32* numPathArrayElements, UINT32* numModeInfoArrayElements)
{
    // Each seam function only forwards to the shared instance, so tests drive and inspect it
    // through Instance().
    return SimulatedDisplayConfig::Instance().GetBufferSizes(flags, numPathArrayElements, numModeInfoArrayElements);
}

LONG Query(UINT32 flags, UINT32* numPathArrayElements, DISPLAYCONFIG_PATH_INFO* pathArray,
           UINT32* numModeInfoArrayElements, DISPLAYCONFIG_MODE_INFO* modeInfoArray,
           DISPLAYCONFIG_TOPOLOGY_ID* currentTopologyId)
{
    return SimulatedDisplayConfig::Instance().Query(flags, numPathArrayElements, pathArray, numModeInfoArrayElements,
                                                    modeInfoArray, currentTopologyId);
}

LONG GetDeviceInfo(DISPLAYCONFIG_DEVICE_INFO_HEADER* requestPacket)
{
    return SimulatedDisplayConfig::Instance().GetDeviceInfo(requestPacket);
}

LONG SetDeviceInfo(DISPLAYCONFIG_DEVICE_INFO_HEADER* setPacket)
{
    return SimulatedDisplayConfig::Instance().SetDeviceInfo(setPacket);
}
} // namespace DisplayConfig
