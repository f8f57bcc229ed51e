/*
 * Unit tests for the DpiScaling conversions. They cover the percentage table, the default record,
 * ScalingInfoFromSteps (three relative steps to a record) and ScalingChangeFor (a wanted
 * percentage to a set request). Each conversion is driven by a table of cases through a gtest
 * value-parameterised suite, and the operator<< overloads make a failing case print its inputs and
 * reason. A final sweep checks that the second conversion inverts the first over every step range
 * that fits the table with a smallest step of 0 or below.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <ostream>

#include "DpiScaling.h"

namespace
{
// Extremes of both 32-bit types, for the cases that check answers at the ends of the range are
// handled without overflow.
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();
constexpr std::uint32_t kMaxU32 = std::numeric_limits<std::uint32_t>::max();

// Builds a record field by field, bypassing the step conversion, so cases can use ranges it would
// never produce, such as a minimum above the maximum or off-table percentages; valid keeps its
// default.
DPIScalingInfo Record(std::uint32_t minimum, std::uint32_t maximum, std::uint32_t current, std::uint32_t recommended)
{
    DPIScalingInfo info;
    info.minimum = minimum;
    info.maximum = maximum;
    info.current = current;
    info.recommended = recommended;
    return info;
}

// Position of a percentage in dpiPercentTable, or -1 when it is absent; a signed 64-bit result
// holds both the -1 and the pointer difference.
std::int64_t TableIndexOf(std::uint32_t percent)
{
    const auto* found = std::find(std::begin(dpiPercentTable), std::end(dpiPercentTable), percent);
    return found == std::end(dpiPercentTable) ? -1 : found - std::begin(dpiPercentTable);
}
} // namespace

// Twelve entries from 100 to 500, with 250 directly followed by 300; sorted with no equal
// neighbours means strictly rising.
TEST(DpiPercentTable, HoldsTwelveRisingPercentagesWithout275)
{
    EXPECT_EQ(ArraySize(dpiPercentTable), 12u);
    EXPECT_EQ(dpiPercentTable[0], 100u);
    EXPECT_EQ(dpiPercentTable[6], 250u);
    EXPECT_EQ(dpiPercentTable[7], 300u);
    EXPECT_EQ(dpiPercentTable[11], 500u);
    EXPECT_EQ(std::count(std::begin(dpiPercentTable), std::end(dpiPercentTable), 275u), 0);
    EXPECT_TRUE(std::is_sorted(std::begin(dpiPercentTable), std::end(dpiPercentTable)));
    EXPECT_EQ(std::adjacent_find(std::begin(dpiPercentTable), std::end(dpiPercentTable)), std::end(dpiPercentTable));
}

// The fallback record is 100 throughout and marked invalid; the e2e expectations show these values
// when the scaling request goes unanswered.
TEST(DPIScalingInfo, DefaultsAreAllHundredAndInvalid)
{
    const DPIScalingInfo info;
    EXPECT_EQ(info.minimum, 100u);
    EXPECT_EQ(info.maximum, 100u);
    EXPECT_EQ(info.current, 100u);
    EXPECT_EQ(info.recommended, 100u);
    EXPECT_FALSE(info.valid);
}

// --- relative steps to percentages ------------------------------------------

struct StepsCase
{
    std::int32_t minRelative;
    std::int32_t currentRelative;
    std::int32_t maxRelative;
    std::uint32_t minimum;
    std::uint32_t maximum;
    std::uint32_t current;
    std::uint32_t recommended;
    bool valid;
    const char* why;
};

// Lets gtest name a failing case by its three steps and its reason instead of dumping raw bytes.
std::ostream& operator<<(std::ostream& out, const StepsCase& c)
{
    return out << "steps (" << c.minRelative << ", " << c.currentRelative << ", " << c.maxRelative << "): " << c.why;
}

class ScalingInfoFromStepsTest : public ::testing::TestWithParam<StepsCase>
{
};

// Every field is compared, valid included, so each invalid row also checks that all four
// percentages fall back to 100.
TEST_P(ScalingInfoFromStepsTest, GivesTheRecordOrTheDefaults)
{
    const StepsCase& c = GetParam();
    const DPIScalingInfo info = ScalingInfoFromSteps(c.minRelative, c.currentRelative, c.maxRelative);
    EXPECT_EQ(info.minimum, c.minimum);
    EXPECT_EQ(info.maximum, c.maximum);
    EXPECT_EQ(info.current, c.current);
    EXPECT_EQ(info.recommended, c.recommended);
    EXPECT_EQ(info.valid, c.valid);
}

// Each row holds the three relative steps, then the expected minimum, maximum, current,
// recommended and validity, then the reason. Every row marked valid expects a minimum of 100, and
// every invalid row expects the all-100 defaults. The worked example -2, 0, 3 expects the range
// 100..225 with current and recommended both 150.
const StepsCase kStepsCases[] = {
    {-2, 0, 3, 100, 225, 150, 150, true, "the worked example"},
    {0, 0, 0, 100, 100, 100, 100, true, "one allowed value, valid"},
    {-1, 2, 4, 100, 225, 175, 125, true, "current above the recommended value"},
    {-3, -5, 2, 100, 225, 100, 175, true, "current step raised to the smallest step"},
    {-2, 7, 3, 100, 225, 225, 150, true, "current step lowered to the largest step"},
    {0, 5, 11, 100, 500, 225, 100, true, "sum exactly 12 fits"},
    {-11, 0, 0, 100, 500, 500, 500, true, "recommended value at the last entry"},
    {-4, -1, 7, 100, 500, 175, 200, true, "twelve steps: the whole table"},
    {-4, -1, 8, 100, 100, 100, 100, false, "sum 13: one step more than the table"},
    {0, 0, 12, 100, 100, 100, 100, false, "sum 13"},
    {0, 0, -2, 100, 100, 100, 100, false, "negative sum"},
    {1, 1, 2, 100, 175, 150, 125, true, "smallest step above 0: minimum stays 100"},
    {-15, -10, -5, 100, 100, 100, 100, false, "sum 11 but recommended index 15 beyond the table"},
    {-2, 0, -3, 100, 100, 100, 100, false, "largest step below the smallest: index -1"},
    {2, 0, 3, 100, 225, 200, 150, true, "positive smallest step: current raised to it"},
    {0, -1, 0, 100, 100, 100, 100, true, "negative current clamped to 0"},
    {1, 0, -1, 100, 100, 150, 125, true, "smallest step above the largest: current raised, never then lowered"},
    {6, 0, -6, 100, 100, 100, 100, false, "raised current step lands beyond the table: index 12"},
    // Answers at the ends of the 32-bit range: no overflow, no wrap-around.
    {kMin32, 0, 0, 100, 100, 100, 100, false, "smallest step -2^31 has no 32-bit absolute value"},
    {kMin32, kMin32, kMin32, 100, 100, 100, 100, false, "all three -2^31"},
    {kMin32, 0, 11, 100, 100, 100, 100, false, "-2^31 with an otherwise small range"},
    {-2, kMin32, 3, 100, 225, 100, 150, true, "current -2^31 raised to the smallest step"},
    {-2, kMax32, 3, 100, 225, 225, 150, true, "current 2^31-1 lowered to the largest step"},
    {0, 0, kMax32, 100, 100, 100, 100, false, "sum 2^31 would wrap to negative in 32 bits"},
    {kMax32, kMax32, kMax32, 100, 100, 100, 100, false, "sum 2^32-1"},
    {-kMax32, 0, kMax32, 100, 100, 100, 100, false, "sum 2^32-1 from a negative smallest step"},
    {-kMax32, 0, kMin32, 100, 100, 100, 100, false, "sum exactly 0 passes the count, indices do not"},
    {-1, 0, kMin32, 100, 100, 100, 100, false, "sum far below 0"},
    {-11, 0, kMin32 + 1, 100, 100, 100, 100, false, "largest step far below the smallest"},
    {-12, 0, -1, 100, 100, 100, 100, false, "sum 12 but recommended index 12 beyond the table"},
};

// Runs the parameterised test once per row of kStepsCases, under the instance name Table.
INSTANTIATE_TEST_SUITE_P(Table, ScalingInfoFromStepsTest, ::testing::ValuesIn(kStepsCases));

// --- percentages to a set request --------------------------------------------

struct ChangeCase
{
    // Often built by ScalingInfoFromSteps, so these rows also depend on the read conversion giving
    // the records the comments beside them state.
    DPIScalingInfo info;
    std::uint32_t wanted;
    ScalingChange::Kind kind;
    std::int32_t relativeSteps; // for Send only
    const char* why;
};

std::ostream& operator<<(std::ostream& out, const ChangeCase& c)
{
    return out << "range " << c.info.minimum << ".." << c.info.maximum << " current " << c.info.current
               << " recommended " << c.info.recommended << ", wanted " << c.wanted << ": " << c.why;
}

class ScalingChangeForTest : public ::testing::TestWithParam<ChangeCase>
{
};

TEST_P(ScalingChangeForTest, ComesToTheExpectedChange)
{
    const ChangeCase& c = GetParam();
    const ScalingChange change = ScalingChangeFor(c.info, c.wanted);
    EXPECT_EQ(change.kind, c.kind);
    // The expected steps in a row matter only for Send; for AlreadyCurrent and Refused its 0 is
    // never compared.
    if (c.kind == ScalingChange::Send)
    {
        EXPECT_EQ(change.relativeSteps, c.relativeSteps);
    }
}

// Because it comes through the read conversion, a change there moves every kExample expectation
// below.
const DPIScalingInfo kExample = ScalingInfoFromSteps(-2, 0, 3); // 100..225, current and recommended 150
// The default record spans 100..100, so any wanted value other than 100 is expected to clamp to
// 100 and be sent as 0 steps.
const DPIScalingInfo kDefaults;

// Rows hold the record, the wanted percentage, the expected kind, the expected steps (Send only)
// and a reason. They pin the order of the checks: already current first, then clamping into
// minimum..maximum, with below-minimum winning on an inverted range. Refusal follows when the
// clamped or recommended value has no table index. Steps are counted from the recommended value's
// index: for kExample, wanted 200 sits two entries above recommended 150, so 2 is expected.
const ChangeCase kChangeCases[] = {
    // The worked examples.
    {kExample, 150, ScalingChange::AlreadyCurrent, 0, "already current"},
    {kExample, 200, ScalingChange::Send, 2, "inside the range"},
    {kExample, 100, ScalingChange::Send, -2, "the smallest value"},
    {kExample, 225, ScalingChange::Send, 3, "the largest value"},
    {kExample, 110, ScalingChange::Refused, 0, "not a table value"},
    {kExample, 300, ScalingChange::Send, 3, "above the range: clamped to the maximum"},
    {kExample, 0, ScalingChange::Send, -2, "below the range: clamped to the minimum"},
    {kExample, kMaxU32, ScalingChange::Send, 3, "largest unsigned value is clamped, not negative"},
    {kExample, 130, ScalingChange::Refused, 0, "another value between table entries"},
    // On the defaults.
    {kDefaults, 100, ScalingChange::AlreadyCurrent, 0, "defaults, wanted 100"},
    {kDefaults, 150, ScalingChange::Send, 0, "defaults, anything else becomes 100"},
    {kDefaults, 0, ScalingChange::Send, 0, "defaults, wanted 0"},
    {kDefaults, kMaxU32, ScalingChange::Send, 0, "defaults, largest unsigned value"},
    // The already-current test comes before the clamp.
    {ScalingInfoFromSteps(-2, 3, 3), 300, ScalingChange::Send, 3, "above maximum while current is maximum"},
    {ScalingInfoFromSteps(-2, -2, 3), 50, ScalingChange::Send, -2, "below minimum while current is minimum"},
    // A hand-made record whose minimum exceeds its maximum.
    {Record(200, 150, 100, 100), 125, ScalingChange::Send, 4, "below minimum becomes minimum"},
    {Record(200, 150, 100, 100), 175, ScalingChange::Send, 4, "between maximum and minimum: still below minimum"},
    {Record(200, 150, 100, 100), 250, ScalingChange::Send, 2, "not below minimum: becomes maximum"},
    {Record(200, 150, 100, 100), 200, ScalingChange::Send, 2, "minimum itself, being above maximum, becomes maximum"},
    // Steps counted from the recommended value.
    {ScalingInfoFromSteps(-1, 2, 4), 125, ScalingChange::Send, 0, "recommended but not current"},
    {ScalingInfoFromSteps(0, 5, 11), 500, ScalingChange::Send, 11, "largest step count"},
    {ScalingInfoFromSteps(-11, 0, 0), 100, ScalingChange::Send, -11, "smallest step count"},
    {ScalingInfoFromSteps(1, 1, 2), 100, ScalingChange::Send, -1, "below the smallest step the source answered"},
    // Percentages without a table index.
    {Record(100, 500, 100, 110), 150, ScalingChange::Refused, 0, "recommended not a table value"},
    {Record(100, 500, 100, 110), 110, ScalingChange::Refused, 0, "wanted equals an off-table recommended"},
    {Record(0, kMaxU32, 100, 100), kMaxU32, ScalingChange::Refused, 0, "wide hand-made range, off-table wanted"},
    {Record(0, kMaxU32, 100, 100), 0, ScalingChange::Refused, 0, "wide hand-made range, wanted 0"},
};

// Runs the parameterised test once per row of kChangeCases, under the instance name Table.
INSTANTIATE_TEST_SUITE_P(Table, ScalingChangeForTest, ::testing::ValuesIn(kChangeCases));

// The set conversion undoes the read conversion: for every answer that fits
// with a smallest step of 0 or below, every value from minimum to maximum is
// sent as the step that reads back as that value.
TEST(ScalingConversions, SetStepsReadBackAsTheWantedValue)
{
    // A signed copy of the table size, so loop bounds and the negative minRelative compare without
    // mixing signedness.
    const std::int32_t tableSize = static_cast<std::int32_t>(ArraySize(dpiPercentTable));
    // minRelative runs from -11 to 0 and maxRelative from 0 while -minRelative + maxRelative stays
    // below 12. That covers every range that fits the table with a smallest step of 0 or below.
    // The current step is 0, which the worked example expects to read as the recommended value.
    for (std::int32_t minRelative = -(tableSize - 1); minRelative <= 0; ++minRelative)
    {
        for (std::int32_t maxRelative = 0; -minRelative + maxRelative < tableSize; ++maxRelative)
        {
            const DPIScalingInfo info = ScalingInfoFromSteps(minRelative, 0, maxRelative);
            ASSERT_TRUE(info.valid) << minRelative << ".." << maxRelative;
            // Walks every table position from minimum to maximum, so each in-range table value is
            // tried exactly once.
            for (std::int64_t i = TableIndexOf(info.minimum); i <= TableIndexOf(info.maximum); ++i)
            {
                const std::uint32_t wanted = dpiPercentTable[i];
                SCOPED_TRACE(::testing::Message() << "steps " << minRelative << ".." << maxRelative << ", wanted "
                                                  << wanted);
                const ScalingChange change = ScalingChangeFor(info, wanted);
                // The value equal to current must yield no request at all, only AlreadyCurrent.
                if (wanted == info.current)
                {
                    EXPECT_EQ(change.kind, ScalingChange::AlreadyCurrent);
                    continue;
                }
                ASSERT_EQ(change.kind, ScalingChange::Send);
                // Feeding the returned step back in as the current step must read as the wanted
                // value, so both conversions agree on where steps are counted from.
                EXPECT_EQ(ScalingInfoFromSteps(minRelative, change.relativeSteps, maxRelative).current, wanted);
            }
        }
    }
}
