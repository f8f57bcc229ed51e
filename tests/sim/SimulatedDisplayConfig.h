// A simulated display configuration behind the DisplayConfig seam. Test
// executables link dpi_sim in place of dpi_os; everything the four calls see
// and answer lives in the one object that SimulatedDisplayConfig::Instance()
// returns. Call Reset() before each test.
//
//   auto& sim = SimulatedDisplayConfig::Instance();
//   sim.Reset();
//   sim.AddDisplay(L"Office Monitor", {-2, 0, 3});              // 150 %, 100..225
//   sim.AddDisplay(L"Built-in Panel", {0, 1, 4}, DISPLAYCONFIG_OUTPUT_TECHNOLOGY_INTERNAL);
//   sim.FailQuery(ERROR_INSUFFICIENT_BUFFER, 1);                 // the next query only
//   ... run the code under test ...
//   sim.Requests();  sim.Calls().getDeviceInfo;  sim.SourceAt(0).currentRelative;
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

struct SimSteps
{
    std::int32_t minRelative = 0;
    std::int32_t currentRelative = 0;
    std::int32_t maxRelative = 0;
};

// What a target answers to the name request (type 2).
struct SimTarget
{
    // Copied into monitorFriendlyDeviceName. A name of 64 units or more fills
    // all 64 units with no terminating NUL, as a device may report it.
    std::wstring friendlyName;
    DISPLAYCONFIG_VIDEO_OUTPUT_TECHNOLOGY outputTechnology = DISPLAYCONFIG_OUTPUT_TECHNOLOGY_HDMI;
    // Non-zero: the request fails with this status, though the answer is still
    // written, so a caller that ignores the status shows it.
    LONG nameStatus = ERROR_SUCCESS;
    // Follows the name in the record: a reader that runs past an unterminated
    // name picks this up.
    std::wstring devicePath = L"\\\\?\\DISPLAY#SIM0000#1&0&UID0#{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}";
};

// What a source answers to the private scaling read (-3) and set (-4).
struct SimSource
{
    SimSteps steps;
    // Non-zero: the read fails with this status; the steps are written anyway.
    LONG readStatus = ERROR_SUCCESS;
    // Non-zero: the set fails with this status and changes nothing. On success
    // the sent relativeSteps becomes the current step, unchecked.
    LONG setStatus = ERROR_SUCCESS;
};

class SimulatedDisplayConfig
{
public:
    enum class Call
    {
        GetDeviceInfo,
        SetDeviceInfo,
    };

    // One request as it arrived, copied before the simulation wrote its answer.
    struct Request
    {
        Call call;
        std::int32_t type;
        std::uint32_t size;
        std::vector<std::uint8_t> bytes; // `size` bytes from the header on (capped at kMaxRecordedBytes)
        LONG status;                     // what the simulation answered
    };

    struct CallCounts
    {
        int getBufferSizes = 0;
        int query = 0;
        int getDeviceInfo = 0;
        int setDeviceInfo = 0;
    };

    // Arguments of one QueryDisplayConfig call as they arrived.
    struct QueryCall
    {
        UINT32 flags;
        UINT32 pathCapacity;
        UINT32 modeCapacity;
        bool pathArrayNull;
        bool modeArrayNull;
        bool topologyIdNull;
    };

    static constexpr std::size_t kMaxRecordedBytes = 4096;
    static constexpr int kAlways = -1;

    static SimulatedDisplayConfig& Instance();

    // Empty configuration, no failures, nothing recorded.
    void Reset();

    // --- topology -------------------------------------------------------
    static LUID DefaultAdapter(); // {0x1000, 0}

    // One display: an active path from (adapter, sourceId) to (adapter,
    // targetId), a source mode and a target mode record, and the data of that
    // source and target. Returns the path's index.
    std::size_t AddDisplay(LUID adapter, UINT32 sourceId, UINT32 targetId, const std::wstring& friendlyName,
                           SimSteps steps = {},
                           DISPLAYCONFIG_VIDEO_OUTPUT_TECHNOLOGY technology = DISPLAYCONFIG_OUTPUT_TECHNOLOGY_HDMI);
    // The same on DefaultAdapter(), with the lowest source id and target id
    // (from 0x100) not yet used there.
    std::size_t AddDisplay(const std::wstring& friendlyName, SimSteps steps = {},
                           DISPLAYCONFIG_VIDEO_OUTPUT_TECHNOLOGY technology = DISPLAYCONFIG_OUTPUT_TECHNOLOGY_HDMI);
    // Duplicated desktop: a further path showing the source of path
    // `pathIndex` on another target (sharing its source mode record).
    std::size_t AddClone(std::size_t pathIndex, UINT32 targetId, const std::wstring& friendlyName,
                         DISPLAYCONFIG_VIDEO_OUTPUT_TECHNOLOGY technology = DISPLAYCONFIG_OUTPUT_TECHNOLOGY_HDMI);
    // Any path; adds a source mode for a source not seen before (shared
    // otherwise) and a target mode, and default data for a new source or target.
    // Source data is kept under the source's own adapter, target data under the
    // target's.
    std::size_t AddPath(LUID sourceAdapter, UINT32 sourceId, LUID targetAdapter, UINT32 targetId);

    // The records the query returns, in order; free to edit or fill by hand.
    std::vector<DISPLAYCONFIG_PATH_INFO>& Paths() { return m_paths; }
    std::vector<DISPLAYCONFIG_MODE_INFO>& Modes() { return m_modes; }

    // Data per target and per source; made with defaults when absent. A target
    // or source that was never made is unknown: requests for it fail.
    SimTarget& Target(LUID adapter, UINT32 targetId);
    SimSource& Source(LUID adapter, UINT32 sourceId);
    // The same for the target and source of path `pathIndex`.
    SimTarget& TargetAt(std::size_t pathIndex);
    SimSource& SourceAt(std::size_t pathIndex);

    // --- failures -------------------------------------------------------
    // The next `times` calls (kAlways: every call) fail with `status` and
    // write nothing.
    void FailGetBufferSizes(LONG status, int times = kAlways);
    void FailQuery(LONG status, int times = kAlways);
    // The query reports these counts back and writes as many records as that,
    // the configuration holds and the buffer takes allow. Fewer than the
    // configuration holds: a shrunk answer. More than the buffer holds: an
    // answer that claims records it did not write.
    void SetQueryCounts(UINT32 paths, UINT32 modes);
    // Run once, just before the next GetBufferSizes or Query returns (e.g. to
    // attach a display between the two calls).
    void AfterGetBufferSizes(std::function<void()> action) { m_afterBufferSizes = std::move(action); }
    void AfterQuery(std::function<void()> action) { m_afterQuery = std::move(action); }

    // --- what arrived ---------------------------------------------------
    const CallCounts& Calls() const { return m_calls; }
    const std::vector<Request>& Requests() const { return m_requests; }
    std::vector<Request> RequestsOfType(std::int32_t type) const;
    const std::vector<UINT32>& BufferSizesFlags() const { return m_bufferSizesFlags; }
    const std::vector<QueryCall>& Queries() const { return m_queries; }

    // --- the seam's four calls (DisplayConfig:: forwards here) ----------
    LONG GetBufferSizes(UINT32 flags, UINT32* numPaths, UINT32* numModes);
    LONG Query(UINT32 flags, UINT32* numPaths, DISPLAYCONFIG_PATH_INFO* paths, UINT32* numModes,
               DISPLAYCONFIG_MODE_INFO* modes, DISPLAYCONFIG_TOPOLOGY_ID* topologyId);
    LONG GetDeviceInfo(DISPLAYCONFIG_DEVICE_INFO_HEADER* header);
    LONG SetDeviceInfo(DISPLAYCONFIG_DEVICE_INFO_HEADER* header);

private:
    using Key = std::tuple<DWORD, LONG, UINT32>; // adapter LowPart, HighPart, id
    static Key MakeKey(LUID adapter, UINT32 id) { return Key{adapter.LowPart, adapter.HighPart, id}; }

    struct Failure
    {
        LONG status = ERROR_SUCCESS;
        int times = 0;
        bool Take();
    };

    // Name and output technology of the target of path `pathIndex`, in its data and its path record.
    void DescribeTarget(std::size_t pathIndex, const std::wstring& friendlyName,
                        DISPLAYCONFIG_VIDEO_OUTPUT_TECHNOLOGY technology);
    // The source a scaling request names; null when the request's size is not `size` or the source is unknown.
    SimSource* SourceFor(const DISPLAYCONFIG_DEVICE_INFO_HEADER* header, std::uint32_t size);
    LONG AnswerTargetName(DISPLAYCONFIG_DEVICE_INFO_HEADER* header);
    LONG AnswerScalingRead(DISPLAYCONFIG_DEVICE_INFO_HEADER* header);
    LONG AnswerScalingSet(DISPLAYCONFIG_DEVICE_INFO_HEADER* header);
    std::size_t Record(Call call, const DISPLAYCONFIG_DEVICE_INFO_HEADER* header);

    std::vector<DISPLAYCONFIG_PATH_INFO> m_paths;
    std::vector<DISPLAYCONFIG_MODE_INFO> m_modes;
    std::map<Key, SimTarget> m_targets;
    std::map<Key, SimSource> m_sources;
    std::map<Key, UINT32> m_sourceModeIndex;

    Failure m_failBufferSizes;
    Failure m_failQuery;
    bool m_overrideCounts = false;
    UINT32 m_countPaths = 0;
    UINT32 m_countModes = 0;
    std::function<void()> m_afterBufferSizes;
    std::function<void()> m_afterQuery;

    CallCounts m_calls;
    std::vector<Request> m_requests;
    std::vector<UINT32> m_bufferSizesFlags;
    std::vector<QueryCall> m_queries;
};

inline LUID MakeLuid(DWORD lowPart, LONG highPart)
{
    LUID luid;
    luid.LowPart = lowPart;
    luid.HighPart = highPart;
    return luid;
}
