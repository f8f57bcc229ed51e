// The simulation's own answers, as the dialog tests rely on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "DisplayConfig.h"
#include "SimulatedDisplayConfig.h"

namespace
{
class SimulatedDisplayConfigTest : public ::testing::Test
{
protected:
    // The simulation is one shared instance, so each test starts from and leaves behind an empty
    // configuration with no pending failures or recorded requests.
    void SetUp() override { sim.Reset(); }
    void TearDown() override { sim.Reset(); }

    SimulatedDisplayConfig& sim = SimulatedDisplayConfig::Instance();
};

DISPLAYCONFIG_TARGET_DEVICE_NAME NameRequest(const DISPLAYCONFIG_PATH_INFO& path)
{
    DISPLAYCONFIG_TARGET_DEVICE_NAME request;
    // The 0xCC fill makes any byte the answer leaves untouched stand out from the zeros and text
    // the simulation is expected to write.
    std::memset(&request, 0xCC, sizeof(request)); // stale bytes, to see what the answer writes
    request.header.type = DISPLAYCONFIG_DEVICE_INFO_GET_TARGET_NAME;
    // This size is sizeof(DISPLAYCONFIG_TARGET_DEVICE_NAME), which the first test checks as 420
    // bytes in the recorded request.
    request.header.size = sizeof(request);
    request.header.adapterId = path.targetInfo.adapterId;
    request.header.id = path.targetInfo.id;
    return request;
}

// This is the layout of the -3 scaling read: a 20-byte header followed by min, current and max
// steps, 32 bytes in all.
struct ScalingRead
{
    DISPLAYCONFIG_DEVICE_INFO_HEADER header;
    std::int32_t steps[3];
};

// This is the layout of the -4 scaling set: a 20-byte header plus the requested relative step, 24
// bytes in all.
struct ScalingSet
{
    DISPLAYCONFIG_DEVICE_INFO_HEADER header;
    std::int32_t relativeSteps;
};

void SetType(DISPLAYCONFIG_DEVICE_INFO_HEADER& header, std::int32_t type)
{
    // The raw 32-bit value is copied into the enum field, so types that are not enumerators, such
    // as -3, -4 or 99, can still be sent.
    std::memcpy(&header.type, &type, sizeof(type));
}

ScalingRead ReadRequest(LUID adapter, UINT32 sourceId)
{
    // Value-initialising the request zeroes the step fields, so a request rebuilt later has the
    // same bytes as one just sent.
    ScalingRead request{};
    SetType(request.header, -3);
    request.header.size = sizeof(request);
    request.header.adapterId = adapter;
    request.header.id = sourceId;
    return request;
}

ScalingSet SetRequest(LUID adapter, UINT32 sourceId, std::int32_t steps)
{
    ScalingSet request{};
    SetType(request.header, -4);
    request.header.size = sizeof(request);
    request.header.adapterId = adapter;
    request.header.id = sourceId;
    request.relativeSteps = steps;
    return request;
}
} // namespace

TEST_F(SimulatedDisplayConfigTest, NameRequestIsAnsweredFromTheTarget)
{
    const std::wstring full(64, L'W');
    struct Case
    {
        const char* why;
        std::wstring name;
        LONG status;
    };
    const Case cases[] = {
        {"short name", L"Office Monitor", ERROR_SUCCESS},
        {"empty name", L"", ERROR_SUCCESS},
        {"64 units: no terminating NUL", full, ERROR_SUCCESS},
        {"longer than 64 units: cut, no NUL", full + L"XYZ", ERROR_SUCCESS},
        {"failing request still writes its answer", L"Broken", ERROR_GEN_FAILURE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        // Resetting per case keeps exactly one request in the record, so index 0 always belongs to
        // this case.
        sim.Reset();
        const std::size_t index = sim.AddDisplay(L"", {}, DISPLAYCONFIG_OUTPUT_TECHNOLOGY_INTERNAL);
        sim.TargetAt(index).friendlyName = c.name;
        sim.TargetAt(index).nameStatus = c.status;
        DISPLAYCONFIG_TARGET_DEVICE_NAME request = NameRequest(sim.Paths()[index]);

        EXPECT_EQ(DisplayConfig::GetDeviceInfo(&request.header), c.status);

        EXPECT_EQ(request.outputTechnology, DISPLAYCONFIG_OUTPUT_TECHNOLOGY_INTERNAL);
        // The answer holds at most 64 units; for the 67-unit case, units is 64 and only the first
        // 64 units are compared.
        const std::size_t units = std::min<std::size_t>(c.name.size(), 64);
        EXPECT_EQ(std::wstring(request.monitorFriendlyDeviceName, units), c.name.substr(0, units));
        // Every unit after the name must be NUL despite the 0xCC fill; the empty name therefore
        // expects all 64 zeros, and the 64-unit cases check none.
        for (std::size_t i = units; i < 64; ++i)
            EXPECT_EQ(request.monitorFriendlyDeviceName[i], L'\0') << i;
        // The path is read as a NUL-terminated string, so this fails unless the simulation wrote
        // and terminated it over the 0xCC bytes.
        EXPECT_EQ(std::wstring(request.monitorDevicePath), sim.TargetAt(index).devicePath);
        ASSERT_EQ(sim.Requests().size(), 1u);
        EXPECT_EQ(sim.Requests()[0].size, 420u);
        EXPECT_EQ(sim.Requests()[0].status, c.status);
    }
}

TEST_F(SimulatedDisplayConfigTest, BadRequestsFailUntouchedAndAreRecordedAsSent)
{
    const std::size_t index = sim.AddDisplay(L"Known", {-2, 0, 3});
    const LUID adapter = sim.Paths()[index].targetInfo.adapterId;
    const UINT32 source = sim.Paths()[index].sourceInfo.id;
    const UINT32 target = sim.Paths()[index].targetInfo.id;

    struct Case
    {
        const char* why;
        bool set;
        std::int32_t type;
        UINT32 size;
        UINT32 id;
    };
    // The valid sizes are 420 for a name, 32 for a read and 24 for a set, so 419, 28 and 20 are
    // each one field or byte short.
    const Case cases[] = {
        {"name request for an unknown target", false, 2, 420, target + 1},
        {"name request one byte short", false, 2, 419, target},
        {"scaling read for an unknown source", false, -3, 32, source + 1},
        {"scaling read of the wrong size", false, -3, 28, source},
        {"scaling set for an unknown source", true, -4, 24, source + 1},
        {"scaling set of the wrong size", true, -4, 20, source},
        {"unknown request type", false, 99, 32, source},
        {"scaling read sent as a set", true, -3, 32, source},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        // The 0x5A fill beyond the header lets the test detect any byte written past it, and
        // `sent` keeps the original for comparison.
        std::vector<std::uint8_t> buffer(420, 0x5A);
        DISPLAYCONFIG_DEVICE_INFO_HEADER header;
        SetType(header, c.type);
        header.size = c.size;
        header.adapterId = adapter;
        header.id = c.id;
        std::memcpy(buffer.data(), &header, sizeof(header));
        const std::vector<std::uint8_t> sent = buffer;
        auto* packet = reinterpret_cast<DISPLAYCONFIG_DEVICE_INFO_HEADER*>(buffer.data());
        const std::size_t before = sim.Requests().size();

        const LONG status = c.set ? DisplayConfig::SetDeviceInfo(packet) : DisplayConfig::GetDeviceInfo(packet);

        EXPECT_EQ(status, ERROR_INVALID_PARAMETER);
        EXPECT_EQ(buffer, sent);
        ASSERT_EQ(sim.Requests().size(), before + 1);
        const SimulatedDisplayConfig::Request& recorded = sim.Requests().back();
        EXPECT_EQ(recorded.type, c.type);
        EXPECT_EQ(recorded.size, c.size);
        // Only the first `size` bytes are recorded, so the 419-byte case records 419 bytes, header
        // included.
        EXPECT_EQ(recorded.bytes, std::vector<std::uint8_t>(sent.begin(), sent.begin() + c.size));
    }
    // None of the rejected sets reached the source, so the current step is still the 0 given to
    // AddDisplay.
    EXPECT_EQ(sim.SourceAt(index).steps.currentRelative, 0);
}

TEST_F(SimulatedDisplayConfigTest, AcceptedSetBecomesTheCurrentStepAndRecordsTheRequestBeforeTheAnswer)
{
    // Adapter 7 differs from DefaultAdapter(), so requests are matched on the adapter as well as
    // the id.
    const LUID adapter = MakeLuid(7, 0);
    sim.AddDisplay(adapter, 3, 0x300, L"Panel", {-1, 0, 4});

    ScalingRead read = ReadRequest(adapter, 3);
    ASSERT_EQ(DisplayConfig::GetDeviceInfo(&read.header), ERROR_SUCCESS);
    EXPECT_EQ(read.steps[0], -1);
    EXPECT_EQ(read.steps[1], 0);
    EXPECT_EQ(read.steps[2], 4);
    // Recorded as sent: the answer fields still zero.
    const ScalingRead sent = ReadRequest(adapter, 3);
    const auto* sentBytes = reinterpret_cast<const std::uint8_t*>(&sent);
    EXPECT_EQ(sim.Requests()[0].bytes, std::vector<std::uint8_t>(sentBytes, sentBytes + sizeof(sent)));

    ScalingSet set = SetRequest(adapter, 3, 2);
    ASSERT_EQ(DisplayConfig::SetDeviceInfo(&set.header), ERROR_SUCCESS);
    read = ReadRequest(adapter, 3);
    ASSERT_EQ(DisplayConfig::GetDeviceInfo(&read.header), ERROR_SUCCESS);
    EXPECT_EQ(read.steps[1], 2);

    // With setStatus set, the set is refused and the current step stays at the 2 written by the
    // accepted set.
    sim.Source(adapter, 3).setStatus = ERROR_ACCESS_DENIED;
    set = SetRequest(adapter, 3, -1);
    EXPECT_EQ(DisplayConfig::SetDeviceInfo(&set.header), ERROR_ACCESS_DENIED);
    EXPECT_EQ(sim.Source(adapter, 3).steps.currentRelative, 2);

    EXPECT_EQ(sim.Calls().getDeviceInfo, 2);
    EXPECT_EQ(sim.Calls().setDeviceInfo, 2);
    // The refused set is recorded as well, so both sets appear here.
    EXPECT_EQ(sim.RequestsOfType(-4).size(), 2u);
}

TEST_F(SimulatedDisplayConfigTest, DisplaysAndClonesMakeConsistentRecords)
{
    const std::size_t first = sim.AddDisplay(L"One");
    const std::size_t second = sim.AddDisplay(L"Two");
    const std::size_t clone = sim.AddClone(second, 0x900, L"Copy of Two");
    const auto& paths = sim.Paths();
    const auto& modes = sim.Modes();
    ASSERT_EQ(paths.size(), 3u);
    // The clone reuses its source's mode record, so two sources and three targets give five modes
    // rather than six.
    ASSERT_EQ(modes.size(), 5u); // two sources, three targets

    EXPECT_NE(paths[first].sourceInfo.id, paths[second].sourceInfo.id);
    EXPECT_NE(paths[first].targetInfo.id, paths[second].targetInfo.id);
    EXPECT_EQ(paths[clone].sourceInfo.id, paths[second].sourceInfo.id);
    EXPECT_EQ(paths[clone].sourceInfo.modeInfoIdx, paths[second].sourceInfo.modeInfoIdx);
    EXPECT_EQ(paths[clone].targetInfo.id, 0x900u);
    for (const DISPLAYCONFIG_PATH_INFO& path : paths)
    {
        EXPECT_TRUE(path.flags & DISPLAYCONFIG_PATH_ACTIVE);
        const DISPLAYCONFIG_MODE_INFO& source = modes.at(path.sourceInfo.modeInfoIdx);
        const DISPLAYCONFIG_MODE_INFO& target = modes.at(path.targetInfo.modeInfoIdx);
        EXPECT_EQ(source.infoType, DISPLAYCONFIG_MODE_INFO_TYPE_SOURCE);
        EXPECT_EQ(source.id, path.sourceInfo.id);
        EXPECT_EQ(target.infoType, DISPLAYCONFIG_MODE_INFO_TYPE_TARGET);
        EXPECT_EQ(target.id, path.targetInfo.id);
    }
    EXPECT_EQ(sim.TargetAt(clone).friendlyName, L"Copy of Two");
    // Source data is keyed by adapter and source id, so the clone and its original share one
    // SimSource object.
    EXPECT_EQ(&sim.SourceAt(clone), &sim.SourceAt(second));
}

TEST_F(SimulatedDisplayConfigTest, QueryChecksItsArgumentsAndInjectedFailuresRunOut)
{
    sim.AddDisplay(L"One");
    sim.AddDisplay(L"Two");
    UINT32 numPaths = 0;
    UINT32 numModes = 0;
    ASSERT_EQ(DisplayConfig::GetBufferSizes(QDC_ONLY_ACTIVE_PATHS, &numPaths, &numModes), ERROR_SUCCESS);
    EXPECT_EQ(numPaths, 2u);
    // Each display adds one source mode and one target mode, so two displays report four modes.
    EXPECT_EQ(numModes, 4u);
    std::vector<DISPLAYCONFIG_PATH_INFO> paths(numPaths);
    std::vector<DISPLAYCONFIG_MODE_INFO> modes(numModes);

    // A capacity of one path is below the two paths the configuration holds.
    UINT32 shortPaths = 1;
    EXPECT_EQ(DisplayConfig::Query(QDC_ONLY_ACTIVE_PATHS, &shortPaths, paths.data(), &numModes, modes.data(), nullptr),
              ERROR_INSUFFICIENT_BUFFER);
    // A null path array is refused even though the counts are large enough.
    EXPECT_EQ(DisplayConfig::Query(QDC_ONLY_ACTIVE_PATHS, &numPaths, nullptr, &numModes, modes.data(), nullptr),
              ERROR_INVALID_PARAMETER);
    // With QDC_ONLY_ACTIVE_PATHS a topology pointer must be null, so passing one is refused.
    DISPLAYCONFIG_TOPOLOGY_ID topology;
    EXPECT_EQ(DisplayConfig::Query(QDC_ONLY_ACTIVE_PATHS, &numPaths, paths.data(), &numModes, modes.data(), &topology),
              ERROR_INVALID_PARAMETER);

    // One injected failure is consumed by the next query, so the query after it succeeds.
    sim.FailQuery(ERROR_GEN_FAILURE, 1);
    EXPECT_EQ(DisplayConfig::Query(QDC_ONLY_ACTIVE_PATHS, &numPaths, paths.data(), &numModes, modes.data(), nullptr),
              ERROR_GEN_FAILURE);
    EXPECT_EQ(DisplayConfig::Query(QDC_ONLY_ACTIVE_PATHS, &numPaths, paths.data(), &numModes, modes.data(), nullptr),
              ERROR_SUCCESS);
    // Five queries are counted, including the three rejected ones and the injected failure.
    EXPECT_EQ(sim.Calls().query, 5);

    // The failure runs out after two calls, so the third call returns success.
    sim.FailGetBufferSizes(ERROR_NOT_SUPPORTED, 2);
    EXPECT_EQ(DisplayConfig::GetBufferSizes(QDC_ONLY_ACTIVE_PATHS, &numPaths, &numModes), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(DisplayConfig::GetBufferSizes(QDC_ONLY_ACTIVE_PATHS, &numPaths, &numModes), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(DisplayConfig::GetBufferSizes(QDC_ONLY_ACTIVE_PATHS, &numPaths, &numModes), ERROR_SUCCESS);

    // Reset also clears the configuration, so buffer sizes then report zero paths.
    sim.Reset();
    EXPECT_TRUE(sim.Paths().empty());
    EXPECT_TRUE(sim.Requests().empty());
    EXPECT_EQ(sim.Calls().query, 0);
    EXPECT_EQ(DisplayConfig::GetBufferSizes(QDC_ONLY_ACTIVE_PATHS, &numPaths, &numModes), ERROR_SUCCESS);
    EXPECT_EQ(numPaths, 0u);
}
