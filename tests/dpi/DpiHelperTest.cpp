/*
 * Checks DpiHelper against the simulated display configuration, which records the bytes and status
 * of every device-info request, counts each kind of call, and can fail or reshape a chosen call.
 * Reads must send one fixed request and fall back to defaults on any unusable answer. Sets must
 * read first and send steps counted from that fresh answer. Enumeration must append exactly what
 * the query wrote and, on failure, leave the caller's arrays unchanged with no array block left
 * live. The simulator is one shared instance, so every test and case resets it, and teardown also
 * disarms the allocation probe so a trigger cannot leak into later tests.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "AllocationProbe.h"
#include "DpiHelper.h"
#include "SimulatedDisplayConfig.h"

namespace
{
using Bytes = std::vector<std::uint8_t>;

// These ids reappear in kExampleHeaderTail as the little-endian words 5, 1 and 2.
const LUID kAdapter = MakeLuid(5, 1);
constexpr UINT32 kSource = 2;

class DpiHelperTest : public ::testing::Test
{
protected:
    void SetUp() override { sim.Reset(); }
    void TearDown() override
    {
        AllocationProbe::Disarm();
        sim.Reset();
    }

    // The source of the examples: adapter 5/1, source 2, steps -2..3 around 0
    // (100..225, current and recommended 150).
    void AddExampleDisplay(SimSteps steps = {-2, 0, 3}) { sim.AddDisplay(kAdapter, kSource, 0x100, L"Example", steps); }

    // A singleton shared by every test, which is why SetUp, TearDown and each table case reset it.
    SimulatedDisplayConfig& sim = SimulatedDisplayConfig::Instance();
};

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

const Bytes kExampleHeaderTail = {0x05, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};
// 32 bytes in all, matching the size word 0x20: 8 bytes of type and size, the 12-byte header tail,
// and 12 zero bytes for the answer.
const Bytes kReadRequest = Concat({{0xFD, 0xFF, 0xFF, 0xFF, 0x20, 0x00, 0x00, 0x00}, kExampleHeaderTail, Bytes(12, 0)});

// 24 bytes, matching 0x18: 8 + 12 header bytes plus the step count copied in host byte order, so
// -2 on a little-endian host becomes FE FF FF FF.
Bytes SetRequest(std::int32_t steps)
{
    Bytes tail(4);
    std::memcpy(tail.data(), &steps, 4);
    return Concat({{0xFC, 0xFF, 0xFF, 0xFF, 0x18, 0x00, 0x00, 0x00}, kExampleHeaderTail, tail});
}

// Raw byte comparison, because the display-config records are plain C structs without operator==;
// padding bytes take part too.
template <typename T>
bool SameBytes(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <typename T>
bool SameRecords(const std::vector<T>& a, const std::vector<T>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!SameBytes(a[i], b[i]))
            return false;
    return true;
}

// A recognisable fill pattern, so a record that was overwritten, dropped or moved shows up as a
// byte mismatch.
template <typename T>
T Sentinel(std::uint8_t fill)
{
    T record;
    std::memset(&record, fill, sizeof(record));
    return record;
}

// What the helper must return whenever it has no usable answer: every value 100 and valid false.
void ExpectDefaults(const DPIScalingInfo& info)
{
    EXPECT_EQ(info.minimum, 100u);
    EXPECT_EQ(info.maximum, 100u);
    EXPECT_EQ(info.current, 100u);
    EXPECT_EQ(info.recommended, 100u);
    EXPECT_FALSE(info.valid);
}
} // namespace

// --- reading ------------------------------------------------------------------

TEST_F(DpiHelperTest, ReadSendsOneRequestWithTheExampleBytes)
{
    AddExampleDisplay();
    const DPIScalingInfo info = DpiHelper::GetDPIScalingInfo(kAdapter, kSource);

    // Only one read request and no set, for a read that succeeds.
    ASSERT_EQ(sim.Requests().size(), 1u);
    EXPECT_EQ(sim.Requests()[0].call, SimulatedDisplayConfig::Call::GetDeviceInfo);
    EXPECT_EQ(sim.Requests()[0].bytes, kReadRequest);
    EXPECT_EQ(sim.Calls().setDeviceInfo, 0);
    EXPECT_EQ(info.minimum, 100u);
    EXPECT_EQ(info.maximum, 225u);
    EXPECT_EQ(info.current, 150u);
    EXPECT_EQ(info.recommended, 150u);
    EXPECT_TRUE(info.valid);
}

TEST_F(DpiHelperTest, ReadFailureOrUnfitAnswerGivesTheDefaults)
{
    struct Case
    {
        const char* why;
        bool known;
        SimSteps steps;
        LONG readStatus;
    };
    // Each case must still send exactly the example read request. A failed status wins even over
    // written steps, an unknown source is reached by adding no display at all, and the last two
    // cases give step values the helper must reject.
    const Case cases[] = {
        {"failed read, though the steps were written", true, {-2, 0, 3}, ERROR_GEN_FAILURE},
        {"failed read with another status", true, {0, 0, 0}, ERROR_NOT_SUPPORTED},
        {"unknown source", false, {-2, 0, 3}, ERROR_SUCCESS},
        {"answer with more steps than the table", true, {0, 0, 12}, ERROR_SUCCESS},
        {"answer with -2^31 as smallest step", true, {INT32_MIN, 0, 0}, ERROR_SUCCESS},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        sim.Reset();
        if (c.known)
        {
            AddExampleDisplay(c.steps);
            // SourceAt(0) is the only source added.
            sim.SourceAt(0).readStatus = c.readStatus;
        }
        ExpectDefaults(DpiHelper::GetDPIScalingInfo(kAdapter, kSource));
        ASSERT_EQ(sim.Requests().size(), 1u);
        EXPECT_EQ(sim.Requests()[0].bytes, kReadRequest);
    }
}

// --- setting ------------------------------------------------------------------

TEST_F(DpiHelperTest, SetReadsThenSendsTheExampleBytesAndTheNewValueReadsBack)
{
    AddExampleDisplay();
    // 100 is the minimum of 100..225, which is -2 steps from the recommended 150.
    ASSERT_TRUE(DpiHelper::SetDPIScaling(kAdapter, kSource, 100));

    ASSERT_EQ(sim.Requests().size(), 2u);
    EXPECT_EQ(sim.Requests()[0].call, SimulatedDisplayConfig::Call::GetDeviceInfo);
    EXPECT_EQ(sim.Requests()[0].bytes, kReadRequest);
    EXPECT_EQ(sim.Requests()[1].call, SimulatedDisplayConfig::Call::SetDeviceInfo);
    EXPECT_EQ(sim.Requests()[1].bytes, SetRequest(-2));
    EXPECT_EQ(DpiHelper::GetDPIScalingInfo(kAdapter, kSource).current, 100u);

    // From 100 the read shows current 100, recommended still 150: 200 is +2.
    ASSERT_TRUE(DpiHelper::SetDPIScaling(kAdapter, kSource, 200));
    // Index 2 is the read-back made by the current check above, so this set adds a read at 3 and a
    // set at 4.
    ASSERT_EQ(sim.Requests().size(), 5u);
    EXPECT_EQ(sim.Requests()[3].bytes, kReadRequest);
    EXPECT_EQ(sim.Requests()[4].bytes, SetRequest(2));
    EXPECT_EQ(DpiHelper::GetDPIScalingInfo(kAdapter, kSource).current, 200u);
}

TEST_F(DpiHelperTest, SetOutcomesAndRequests)
{
    struct Case
    {
        const char* why;
        UINT32 wanted;
        LONG readStatus;
        LONG setStatus;
        bool result;
        bool sent;
        std::int32_t steps; // when sent
    };
    // 110 lies inside the range but is not a table value, so it is refused. 300 clamps to the
    // maximum 225, which is +3 steps from 150, and 0 clamps to 100, which is -2. Access denied
    // still sends the request but returns false.
    const Case cases[] = {
        {"already current: nothing sent", 150, ERROR_SUCCESS, ERROR_SUCCESS, true, false, 0},
        {"not a table value: refused", 110, ERROR_SUCCESS, ERROR_SUCCESS, false, false, 0},
        {"accepted", 200, ERROR_SUCCESS, ERROR_SUCCESS, true, true, 2},
        {"clamped to the maximum", 300, ERROR_SUCCESS, ERROR_SUCCESS, true, true, 3},
        {"clamped to the minimum", 0, ERROR_SUCCESS, ERROR_SUCCESS, true, true, -2},
        {"operating system refuses the change", 200, ERROR_SUCCESS, ERROR_ACCESS_DENIED, false, true, 2},
        // No fresh range to count steps from: nothing is sent, whatever is wanted.
        {"failed read, wanted 100", 100, ERROR_GEN_FAILURE, ERROR_SUCCESS, false, false, 0},
        {"failed read, wanted 150", 150, ERROR_GEN_FAILURE, ERROR_SUCCESS, false, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        sim.Reset();
        AddExampleDisplay();
        sim.SourceAt(0).readStatus = c.readStatus;
        sim.SourceAt(0).setStatus = c.setStatus;

        EXPECT_EQ(DpiHelper::SetDPIScaling(kAdapter, kSource, c.wanted), c.result);

        // Every set reads exactly once, whether or not it sends anything afterwards.
        EXPECT_EQ(sim.Calls().getDeviceInfo, 1);
        EXPECT_EQ(sim.Calls().setDeviceInfo, c.sent ? 1 : 0);
        ASSERT_EQ(sim.Requests().size(), c.sent ? 2u : 1u);
        EXPECT_EQ(sim.Requests()[0].bytes, kReadRequest);
        if (c.sent)
        {
            EXPECT_EQ(sim.Requests()[1].bytes, SetRequest(c.steps));
        }
        // Only an accepted request changes the source.
        EXPECT_EQ(sim.SourceAt(0).steps.currentRelative, c.sent && c.result ? c.steps : 0);
    }
}

TEST_F(DpiHelperTest, SetWithoutAFittingRangeSendsNothingAndFails)
{
    // An unknown source: the read fails.
    EXPECT_FALSE(DpiHelper::SetDPIScaling(kAdapter, kSource, 150));
    ASSERT_EQ(sim.Requests().size(), 1u);
    EXPECT_EQ(sim.Requests()[0].status, ERROR_INVALID_PARAMETER);

    // A source whose answer does not fit the table.
    sim.Reset();
    AddExampleDisplay();
    // Steps the helper cannot map onto its table, so it refuses before sending any set.
    sim.SourceAt(0).steps = {-4, -1, 8};
    EXPECT_FALSE(DpiHelper::SetDPIScaling(kAdapter, kSource, 200));
    EXPECT_EQ(sim.Calls().setDeviceInfo, 0);
}

// --- enumeration --------------------------------------------------------------

TEST_F(DpiHelperTest, EnumerationAppendsEveryRecordInOrderAndPassesTheFlags)
{
    sim.AddDisplay(L"Left", {-2, 0, 3});
    const std::size_t middle = sim.AddDisplay(L"Middle", {0, 0, 4}, DISPLAYCONFIG_OUTPUT_TECHNOLOGY_INTERNAL);
    sim.AddClone(middle, 0x200, L"Projector");
    ASSERT_EQ(sim.Paths().size(), 3u);
    ASSERT_EQ(sim.Modes().size(), 5u);

    // Both flags are run to show the helper passes them unchanged to the size call and to the
    // query.
    for (UINT32 flags : {UINT32{QDC_ONLY_ACTIVE_PATHS}, UINT32{QDC_ALL_PATHS}})
    {
        SCOPED_TRACE(flags);
        std::vector<DISPLAYCONFIG_PATH_INFO> paths;
        std::vector<DISPLAYCONFIG_MODE_INFO> modes;
        ASSERT_TRUE(DpiHelper::GetPathsAndModes(paths, modes, flags));
        EXPECT_TRUE(SameRecords(paths, sim.Paths()));
        EXPECT_TRUE(SameRecords(modes, sim.Modes()));

        ASSERT_FALSE(sim.Queries().empty());
        const SimulatedDisplayConfig::QueryCall& query = sim.Queries().back();
        EXPECT_EQ(sim.BufferSizesFlags().back(), flags);
        EXPECT_EQ(query.flags, flags);
        // The buffers are sized exactly from the reported counts, and the topology-id argument is
        // passed as null.
        EXPECT_EQ(query.pathCapacity, 3u);
        EXPECT_EQ(query.modeCapacity, 5u);
        EXPECT_TRUE(query.topologyIdNull);
    }
    // One size call and one query per enumeration, with no retries.
    EXPECT_EQ(sim.Calls().getBufferSizes, 2);
    EXPECT_EQ(sim.Calls().query, 2);
}

TEST_F(DpiHelperTest, EnumerationKeepsRecordsAlreadyInTheArraysInFront)
{
    sim.AddDisplay(L"One");
    sim.AddDisplay(L"Two");
    // Records already in the arrays must survive in front of the appended ones, so the helper
    // appends rather than replaces.
    std::vector<DISPLAYCONFIG_PATH_INFO> paths = {Sentinel<DISPLAYCONFIG_PATH_INFO>(0xA1)};
    std::vector<DISPLAYCONFIG_MODE_INFO> modes = {Sentinel<DISPLAYCONFIG_MODE_INFO>(0xB1),
                                                  Sentinel<DISPLAYCONFIG_MODE_INFO>(0xB2)};

    ASSERT_TRUE(DpiHelper::GetPathsAndModes(paths, modes, QDC_ONLY_ACTIVE_PATHS));

    std::vector<DISPLAYCONFIG_PATH_INFO> wantPaths = {Sentinel<DISPLAYCONFIG_PATH_INFO>(0xA1)};
    wantPaths.insert(wantPaths.end(), sim.Paths().begin(), sim.Paths().end());
    std::vector<DISPLAYCONFIG_MODE_INFO> wantModes = {Sentinel<DISPLAYCONFIG_MODE_INFO>(0xB1),
                                                      Sentinel<DISPLAYCONFIG_MODE_INFO>(0xB2)};
    wantModes.insert(wantModes.end(), sim.Modes().begin(), sim.Modes().end());
    EXPECT_TRUE(SameRecords(paths, wantPaths));
    EXPECT_TRUE(SameRecords(modes, wantModes));
}

TEST_F(DpiHelperTest, FailedEnumerationLeavesTheArraysAsTheyWere)
{
    enum Fail
    {
        BufferSizes,
        Query,
        DisplayAttachedBetweenTheCalls,
        AnswerClaimsMorePathsThanTheBuffer,
        AnswerClaimsMoreModesThanTheBuffer,
    };
    struct Case
    {
        const char* why;
        Fail fail;
        LONG status;
        int queries;
    };
    // A failed size call must never reach the query. Every query-side failure, including a display
    // added after the sizes were taken, fails after exactly one query, without a retry.
    const Case cases[] = {
        {"buffer sizes: invalid parameter", BufferSizes, ERROR_INVALID_PARAMETER, 0},
        {"buffer sizes: not supported", BufferSizes, ERROR_NOT_SUPPORTED, 0},
        {"buffer sizes: insufficient buffer", BufferSizes, ERROR_INSUFFICIENT_BUFFER, 0},
        {"query: insufficient buffer", Query, ERROR_INSUFFICIENT_BUFFER, 1},
        {"query: access denied", Query, ERROR_ACCESS_DENIED, 1},
        {"query: a display attached after the sizes were taken", DisplayAttachedBetweenTheCalls, 0, 1},
        {"query: path count above what the path buffer holds", AnswerClaimsMorePathsThanTheBuffer, 0, 1},
        {"query: mode count above what the mode buffer holds", AnswerClaimsMoreModesThanTheBuffer, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        sim.Reset();
        sim.AddDisplay(L"One");
        sim.AddDisplay(L"Two");
        switch (c.fail)
        {
        case BufferSizes:
            sim.FailGetBufferSizes(c.status);
            break;
        case Query:
            sim.FailQuery(c.status);
            break;
        case DisplayAttachedBetweenTheCalls:
            sim.AfterGetBufferSizes([this] { sim.AddDisplay(L"Late"); });
            break;
        case AnswerClaimsMorePathsThanTheBuffer:
            // The answer claims one record more than the buffer was sized for, and the helper must
            // reject it rather than read past the buffer.
            sim.SetQueryCounts(static_cast<UINT32>(sim.Paths().size() + 1), static_cast<UINT32>(sim.Modes().size()));
            break;
        case AnswerClaimsMoreModesThanTheBuffer:
            sim.SetQueryCounts(static_cast<UINT32>(sim.Paths().size()), static_cast<UINT32>(sim.Modes().size() + 1));
            break;
        }
        std::vector<DISPLAYCONFIG_PATH_INFO> paths = {Sentinel<DISPLAYCONFIG_PATH_INFO>(0xA1)};
        std::vector<DISPLAYCONFIG_MODE_INFO> modes = {Sentinel<DISPLAYCONFIG_MODE_INFO>(0xB1)};
        const auto pathsBefore = paths;
        const auto modesBefore = modes;
        const long allocationsBefore = AllocationProbe::ArrayAllocations();
        // Buffers allocated during a failed call must all be released again, so the live count has
        // to come back to this value.
        const long liveBefore = AllocationProbe::LiveArrays();

        EXPECT_FALSE(DpiHelper::GetPathsAndModes(paths, modes, QDC_ONLY_ACTIVE_PATHS));

        EXPECT_TRUE(SameRecords(paths, pathsBefore));
        EXPECT_TRUE(SameRecords(modes, modesBefore));
        EXPECT_EQ(sim.Calls().getBufferSizes, 1);
        EXPECT_EQ(sim.Calls().query, c.queries);
        EXPECT_EQ(AllocationProbe::LiveArrays(), liveBefore);
        // A failed size call allocates no buffer at all, so the total number of array allocations
        // is unchanged too.
        if (c.fail == BufferSizes)
        {
            EXPECT_EQ(AllocationProbe::ArrayAllocations(), allocationsBefore);
        }
    }
}

TEST_F(DpiHelperTest, EnumerationAppendsOnlyTheRecordsTheQueryWrote)
{
    sim.AddDisplay(L"One");
    sim.AddDisplay(L"Two");
    sim.AddDisplay(L"Three");
    // Three displays size the buffers for 3 paths and 6 modes, but the query reports only 2 and 3
    // written, so only those leading records are appended.
    sim.SetQueryCounts(2, 3);
    std::vector<DISPLAYCONFIG_PATH_INFO> paths;
    std::vector<DISPLAYCONFIG_MODE_INFO> modes;

    ASSERT_TRUE(DpiHelper::GetPathsAndModes(paths, modes, QDC_ONLY_ACTIVE_PATHS));

    EXPECT_EQ(sim.Queries().back().pathCapacity, 3u);
    EXPECT_EQ(sim.Queries().back().modeCapacity, 6u);
    EXPECT_TRUE(SameRecords(paths, {sim.Paths()[0], sim.Paths()[1]}));
    EXPECT_TRUE(SameRecords(modes, {sim.Modes()[0], sim.Modes()[1], sim.Modes()[2]}));
}

// With no displays the sizes are zero, yet the helper still queries with non-null arrays, and only
// the query status decides the result.
TEST_F(DpiHelperTest, ZeroCountsStillQueryAndTheQueryDecides)
{
    for (LONG status : {LONG{ERROR_SUCCESS}, LONG{ERROR_GEN_FAILURE}})
    {
        SCOPED_TRACE(status);
        sim.Reset();
        if (status != ERROR_SUCCESS)
            sim.FailQuery(status);
        std::vector<DISPLAYCONFIG_PATH_INFO> paths;
        std::vector<DISPLAYCONFIG_MODE_INFO> modes;

        EXPECT_EQ(DpiHelper::GetPathsAndModes(paths, modes, QDC_ONLY_ACTIVE_PATHS), status == ERROR_SUCCESS);

        ASSERT_EQ(sim.Calls().query, 1);
        EXPECT_EQ(sim.Queries()[0].pathCapacity, 0u);
        EXPECT_EQ(sim.Queries()[0].modeCapacity, 0u);
        EXPECT_FALSE(sim.Queries()[0].pathArrayNull);
        EXPECT_FALSE(sim.Queries()[0].modeArrayNull);
        EXPECT_TRUE(paths.empty());
        EXPECT_TRUE(modes.empty());
    }
}

TEST_F(DpiHelperTest, FailedBufferAllocationPropagatesWithEveryBufferReleased)
{
    struct Case
    {
        const char* why;
        int failingArray;
    };
    // Array allocation 1 is the path buffer and 2 is the mode buffer, so failing the second shows
    // the path buffer already taken is released.
    for (const Case& c : {Case{"path buffer", 1}, Case{"mode buffer", 2}})
    {
        SCOPED_TRACE(c.why);
        sim.Reset();
        sim.AddDisplay(L"One");
        std::vector<DISPLAYCONFIG_PATH_INFO> paths = {Sentinel<DISPLAYCONFIG_PATH_INFO>(0xA1)};
        std::vector<DISPLAYCONFIG_MODE_INFO> modes = {Sentinel<DISPLAYCONFIG_MODE_INFO>(0xB1)};
        const auto pathsBefore = paths;
        const auto modesBefore = modes;
        const long liveBefore = AllocationProbe::LiveArrays();

        AllocationProbe::FailArrayAllocation(c.failingArray);
        EXPECT_THROW(DpiHelper::GetPathsAndModes(paths, modes, QDC_ONLY_ACTIVE_PATHS), std::bad_alloc);
        // Disarmed at once so that no later allocation, including the test framework's own, can
        // hit the trigger.
        AllocationProbe::Disarm();

        EXPECT_EQ(AllocationProbe::LiveArrays(), liveBefore);
        EXPECT_TRUE(SameRecords(paths, pathsBefore));
        EXPECT_TRUE(SameRecords(modes, modesBefore));
        // The exception escapes before any query is made, and it is thrown rather than turned into
        // a false result.
        EXPECT_EQ(sim.Calls().query, 0);
    }
}

TEST_F(DpiHelperTest, FailedAppendPropagatesWithBothBuffersReleased)
{
    sim.AddDisplay(L"One");
    std::vector<DISPLAYCONFIG_PATH_INFO> paths;
    std::vector<DISPLAYCONFIG_MODE_INFO> modes;
    const long liveBefore = AllocationProbe::LiveArrays();
    // Armed once the query has answered, so the first growth of the path array fails.
    sim.AfterQuery([] { AllocationProbe::FailNextAllocation(); });

    EXPECT_THROW(DpiHelper::GetPathsAndModes(paths, modes, QDC_ONLY_ACTIVE_PATHS), std::bad_alloc);

    EXPECT_EQ(AllocationProbe::LiveArrays(), liveBefore);
    // Neither array keeps a partial append, and both buffers are released even though the query
    // succeeded.
    EXPECT_TRUE(paths.empty());
    EXPECT_TRUE(modes.empty());
    EXPECT_EQ(sim.Calls().query, 1);
}
