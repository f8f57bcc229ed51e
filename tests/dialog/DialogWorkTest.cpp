// The dialog's work: the display list, the read-outs, the value list, Apply and
// Refresh. The real dialog runs modally from the real template; the tests drive
// it through its controls, as a user would, against the simulated display
// configuration, and read back the controls, the log box, the display cache and
// the requests that reached the configuration.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "DpiHelper.h"
#include "LayerTestSupport.h"
#include "SimulatedDisplayConfig.h"
#include "TessaronDlg.h"
#include "tessaron.h"

namespace {

constexpr std::int32_t kTargetName = DISPLAYCONFIG_DEVICE_INFO_GET_TARGET_NAME;
constexpr std::int32_t kScalingRead = -3;
constexpr std::int32_t kScalingSet = -4;

const std::wstring kEnumerated = L"DpiHelper::GetPathsAndModes() successful";
const std::wstring kEnumerationFailed = L"DpiHelper::GetPathsAndModes() failed";
const std::wstring kNameFailed = L"DisplayConfigGetDeviceInfo() failed";
const std::wstring kNoDisplays = L"no displays found!!";
const std::wstring kAlreadySet = L"Trying to set DPI which is already set. Nothing to do";
const std::wstring kNoValue = L"No DPI value selected. Nothing to do";
const std::wstring kCacheMiss = L"Cache miss";
const std::wstring kSetFailed = L"DpiHelper::SetDPIScaling() failed";
const std::wstring kHitFailed = L"m_displayDataCache cache hit failed";
const std::wstring kCurrentNotListed = L"Error! Could not find currently set DPI";

std::wstring NameLine(const std::wstring& name)
{
    return L"display name obtained: " + name;
}

// The log text that these lines make, each ended by a line break.
std::wstring Lines(const std::vector<std::wstring>& lines)
{
    std::wstring text;
    for (const std::wstring& line : lines)
        text += line + L"\r\n";
    return text;
}

std::wstring Dec(std::uint32_t value)
{
    return std::to_wstring(value);
}

std::string Narrow(const std::wstring& s)
{
    std::string out;
    for (wchar_t ch : s)
        out += (ch >= 0x20 && ch < 0x7F) ? static_cast<char>(ch) : '?';
    return out;
}

// Reads the dialog's display cache; adds nothing to the dialog.
class DlgProbe : public CTessaronDlg
{
public:
    using CTessaronDlg::m_displayDataCache;
};

class AppEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static wchar_t cmdLine[] = L"";
        AfxWinInit(::GetModuleHandleW(nullptr), nullptr, cmdLine, SW_SHOWNORMAL);
    }
};
::testing::Environment* const appEnvironment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

// One entry of the display list or of the value list.
struct Entry
{
    std::wstring text;
    DWORD_PTR data;
    bool operator==(const Entry& o) const { return text == o.text && data == o.data; }
};
std::ostream& operator<<(std::ostream& os, const Entry& e)
{
    return os << '"' << Narrow(e.text) << "\" data " << e.data;
}

// A display source as a request or a cache entry names it.
struct SourceName
{
    DWORD adapterLow;
    LONG adapterHigh;
    UINT32 id;
    bool operator==(const SourceName& o) const
    {
        return adapterLow == o.adapterLow && adapterHigh == o.adapterHigh && id == o.id;
    }
};
std::ostream& operator<<(std::ostream& os, const SourceName& s)
{
    return os << "adapter " << std::hex << s.adapterLow << ':' << s.adapterHigh << " id " << s.id << std::dec;
}

// One entry of the display cache.
struct CacheEntry
{
    int key;
    DWORD adapterLow;
    LONG adapterHigh;
    UINT32 targetId;
    UINT32 sourceId;
    bool operator==(const CacheEntry& o) const
    {
        return key == o.key && adapterLow == o.adapterLow && adapterHigh == o.adapterHigh &&
               targetId == o.targetId && sourceId == o.sourceId;
    }
};
std::ostream& operator<<(std::ostream& os, const CacheEntry& c)
{
    return os << "key " << c.key << " adapter " << std::hex << c.adapterLow << ':' << c.adapterHigh << " target "
              << c.targetId << " source " << c.sourceId << std::dec;
}

// What the dialog shows and holds at one moment.
struct View
{
    std::vector<Entry> displays;
    int displaySel = CB_ERR;
    std::wstring current, recommended;
    std::vector<Entry> values;
    int valueSel = LB_ERR;
    std::wstring log;
    std::vector<CacheEntry> cache;
};


View Look(DlgProbe& dlg)
{
    const HWND hDlg = dlg.m_hWnd;
    View v;
    const HWND combo = ::GetDlgItem(hDlg, IDC_DISPLAY_COMBO);
    const int displays = static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < displays; ++i) {
        std::wstring text(static_cast<size_t>(::SendMessageW(combo, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
        text.resize(static_cast<size_t>(::SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(&text[0]))));
        v.displays.push_back({text, static_cast<DWORD_PTR>(::SendMessageW(combo, CB_GETITEMDATA, i, 0))});
    }
    v.displaySel = static_cast<int>(::SendMessageW(combo, CB_GETCURSEL, 0, 0));
    v.current = TextOf(::GetDlgItem(hDlg, IDC_CURRENT_DPI));
    v.recommended = TextOf(::GetDlgItem(hDlg, IDC_RECOMMENDED_DPI));
    const HWND list = ::GetDlgItem(hDlg, IDC_DPI_LIST);
    const int values = static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < values; ++i) {
        std::wstring text(static_cast<size_t>(::SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
        text.resize(static_cast<size_t>(::SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(&text[0]))));
        v.values.push_back({text, static_cast<DWORD_PTR>(::SendMessageW(list, LB_GETITEMDATA, i, 0))});
    }
    v.valueSel = static_cast<int>(::SendMessageW(list, LB_GETCURSEL, 0, 0));
    v.log = TextOf(::GetDlgItem(hDlg, IDC_LOG));
    for (const auto& [key, dd] : dlg.m_displayDataCache)
        v.cache.push_back({key, dd.adapterId.LowPart, dd.adapterId.HighPart, dd.targetId, dd.sourceId});
    return v;
}

// The two read-outs and the value list stayed as they were.
void ExpectSameReadOut(const View& before, const View& after)
{
    EXPECT_EQ(after.current, before.current);
    EXPECT_EQ(after.recommended, before.recommended);
    EXPECT_EQ(after.values, before.values);
    EXPECT_EQ(after.valueSel, before.valueSel);
}

// Everything but the log stayed as it was.
void ExpectSameApartFromLog(const View& before, const View& after)
{
    EXPECT_EQ(after.displays, before.displays);
    EXPECT_EQ(after.displaySel, before.displaySel);
    ExpectSameReadOut(before, after);
    EXPECT_EQ(after.cache, before.cache);
}

// The lines appended to the log between two looks.
std::wstring Added(const View& before, const View& after)
{
    EXPECT_EQ(after.log.compare(0, before.log.size(), before.log), 0) << "earlier log lines changed";
    return after.log.size() >= before.log.size() ? after.log.substr(before.log.size()) : std::wstring();
}

std::vector<Entry> ValueEntries(const std::vector<std::uint32_t>& values)
{
    std::vector<Entry> entries;
    for (std::uint32_t v : values)
        entries.push_back({Dec(v), v});
    return entries;
}

// The selected value's entry; an empty entry when none is selected.
Entry SelectedValue(const View& v)
{
    if (v.valueSel < 0 || v.valueSel >= static_cast<int>(v.values.size()))
        return {L"", 0};
    return v.values[static_cast<size_t>(v.valueSel)];
}

// --- the simulated configuration ------------------------------------------

SimulatedDisplayConfig& Sim()
{
    return SimulatedDisplayConfig::Instance();
}

// The cache entry that path pathIndex should make under key.
CacheEntry CacheEntryOfPath(int key, size_t pathIndex)
{
    const DISPLAYCONFIG_PATH_INFO& p = Sim().Paths().at(pathIndex);
    return {key, p.targetInfo.adapterId.LowPart, p.targetInfo.adapterId.HighPart, p.targetInfo.id, p.sourceInfo.id};
}

// The source that the scaling requests for path pathIndex must name: the
// adapter of the path's target with the path's source id.
SourceName SourceOfPath(size_t pathIndex)
{
    const DISPLAYCONFIG_PATH_INFO& p = Sim().Paths().at(pathIndex);
    return {p.targetInfo.adapterId.LowPart, p.targetInfo.adapterId.HighPart, p.sourceInfo.id};
}

SourceName TargetOfPath(size_t pathIndex)
{
    const DISPLAYCONFIG_PATH_INFO& p = Sim().Paths().at(pathIndex);
    return {p.targetInfo.adapterId.LowPart, p.targetInfo.adapterId.HighPart, p.targetInfo.id};
}

// One request that reached the configuration, as it was sent.
struct Sent
{
    std::int32_t type;
    std::uint32_t size;
    SourceName named;
    std::int32_t relativeSteps; // the set request's only field
};

template <typename T>
T At(const std::vector<std::uint8_t>& bytes, size_t offset)
{
    T value{};
    if (bytes.size() >= offset + sizeof(T))
        std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

std::vector<Sent> SentSince(size_t mark)
{
    std::vector<Sent> sent;
    const auto& requests = Sim().Requests();
    for (size_t i = mark; i < requests.size(); ++i) {
        const auto& b = requests[i].bytes;
        sent.push_back({requests[i].type, requests[i].size,
                        {At<DWORD>(b, 8), At<LONG>(b, 12), At<UINT32>(b, 16)},
                        At<std::int32_t>(b, 20)});
    }
    return sent;
}

std::vector<Sent> SentSince(size_t mark, std::int32_t type)
{
    std::vector<Sent> all = SentSince(mark), found;
    for (const Sent& s : all)
        if (s.type == type)
            found.push_back(s);
    return found;
}

std::vector<std::int32_t> TypesOf(const std::vector<Sent>& sent)
{
    std::vector<std::int32_t> types;
    for (const Sent& s : sent)
        types.push_back(s.type);
    return types;
}

std::vector<std::int32_t> TypesSince(size_t mark)
{
    return TypesOf(SentSince(mark));
}

size_t Mark()
{
    return Sim().Requests().size();
}

// --- the user's actions ---------------------------------------------------

// Selects the display list's entry at position, as a click in its list does.
void SelectDisplay(HWND hDlg, int position)
{
    const HWND combo = ::GetDlgItem(hDlg, IDC_DISPLAY_COMBO);
    ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
    ::SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDC_DISPLAY_COMBO, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

// The position of the entry whose text begins with the display's number; -1 when none.
int PositionOfDisplay(const View& v, int number)
{
    const std::wstring prefix = std::to_wstring(number) + L". ";
    for (size_t i = 0; i < v.displays.size(); ++i)
        if (v.displays[i].text.compare(0, prefix.size(), prefix) == 0)
            return static_cast<int>(i);
    return -1;
}

// Selects the value list's entry with this text.
void PickValue(HWND hDlg, const std::wstring& text)
{
    const HWND list = ::GetDlgItem(hDlg, IDC_DPI_LIST);
    const LRESULT pos = ::SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(text.c_str()));
    ASSERT_NE(pos, LB_ERR) << Narrow(text) << " is not in the value list";
    ::SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(pos), 0);
}

void ClearValueSelection(HWND hDlg)
{
    ::SendMessageW(::GetDlgItem(hDlg, IDC_DPI_LIST), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

void Click(HWND hDlg, int id)
{
    ::SendMessageW(::GetDlgItem(hDlg, id), BM_CLICK, 0, 0);
}

class DialogWork : public ::testing::Test
{
protected:
    void SetUp() override { Sim().Reset(); }
    void TearDown() override
    {
        theApp.m_pMainWnd = nullptr;
        Sim().Reset();
    }

    // Runs the dialog modally as the main window; script runs inside its loop,
    // then the dialog closes.
    void Run(DlgProbe& dlg, const std::function<void(HWND)>& script)
    {
        const INT_PTR result = RunModalAsMainWindow(theApp, dlg, [&dlg, &script](HWND hDlg) {
            script(hDlg);
            dlg.EndDialog(IDCANCEL);
        }, 10000);
        EXPECT_EQ(result, IDCANCEL);
        theApp.m_pMainWnd = nullptr;
    }
};

// --- the display list -----------------------------------------------------

TEST_F(DialogWork, StartUpListsTheNamedPaths)
{
    const std::wstring fullName = L"Ultra Wide Curved Gaming Monitor With A Very Long Model Name 49X"; // 64 units
    ASSERT_EQ(fullName.size(), 64u);
    const LUID farAdapter = MakeLuid(0x2000, 1);

    struct Case
    {
        const char* what;
        std::function<void(SimulatedDisplayConfig&)> setUp;
        std::vector<std::wstring> entries; // texts, by display number
        std::vector<size_t> listedPaths;   // the path of display 0, 1, ...
        std::vector<std::wstring> log;
        std::wstring current, recommended; // display 0's read-outs
        bool enumerated = true;
    };
    const Case cases[] = {
        {"one display", [](SimulatedDisplayConfig& s) { s.AddDisplay(L"Office Monitor", {-2, 0, 3}); },
         {L"0. Office Monitor"}, {0}, {kEnumerated, NameLine(L"Office Monitor")}, L"150", L"150"},
        {"a built-in panel",
         [](SimulatedDisplayConfig& s) {
             s.AddDisplay(L"Built-in Panel", {0, 1, 4}, DISPLAYCONFIG_OUTPUT_TECHNOLOGY_INTERNAL);
         },
         {L"0. Built-in Panel(internal display)"}, {0}, {kEnumerated, NameLine(L"Built-in Panel")}, L"125", L"100"},
        {"an empty name", [](SimulatedDisplayConfig& s) { s.AddDisplay(L"", {}); }, {L"0. "}, {0},
         {kEnumerated, NameLine(L"")}, L"100", L"100"},
        {"an empty name on a built-in panel",
         [](SimulatedDisplayConfig& s) { s.AddDisplay(L"", {}, DISPLAYCONFIG_OUTPUT_TECHNOLOGY_INTERNAL); },
         {L"0. (internal display)"}, {0}, {kEnumerated, NameLine(L"")}, L"100", L"100"},
        // The device path follows the unterminated name in the record: a reader
        // that runs past the 64 units picks it up.
        {"a name filling all 64 units, no terminator",
         [&](SimulatedDisplayConfig& s) { s.AddDisplay(fullName, {-2, 0, 3}); }, {L"0. " + fullName}, {0},
         {kEnumerated, NameLine(fullName)}, L"150", L"150"},
        // The simulation writes the failed answer anyway: only the status tells.
        {"a failed name request ahead of a named path",
         [](SimulatedDisplayConfig& s) {
             s.AddDisplay(L"Dead", {0, 0, 0});
             s.TargetAt(0).nameStatus = ERROR_GEN_FAILURE;
             s.AddDisplay(L"Second", {-1, 2, 4});
         },
         {L"0. Second"}, {1}, {kEnumerated, kNameFailed, NameLine(L"Second")}, L"175", L"125"},
        {"a duplicated desktop: one entry per path, not per source",
         [](SimulatedDisplayConfig& s) {
             s.AddDisplay(L"Left", {-2, 0, 3});
             s.AddClone(0, 0x200, L"Right");
         },
         {L"0. Left", L"1. Right"}, {0, 1}, {kEnumerated, NameLine(L"Left"), NameLine(L"Right")}, L"150", L"150"},
        // Source and target on different adapters: the target's adapter names
        // the source (its range here differs from the one under the source's
        // own adapter, so the read-out tells which was asked).
        {"the target's adapter names the source",
         [&](SimulatedDisplayConfig& s) {
             s.AddPath(SimulatedDisplayConfig::DefaultAdapter(), 3, farAdapter, 9);
             s.Target(farAdapter, 9).friendlyName = L"Far";
             s.Source(SimulatedDisplayConfig::DefaultAdapter(), 3).steps = {0, 0, 0};
             s.Source(farAdapter, 3).steps = {-1, 2, 4};
         },
         {L"0. Far"}, {0}, {kEnumerated, NameLine(L"Far")}, L"175", L"125"},
        {"every name request failing",
         [](SimulatedDisplayConfig& s) {
             s.AddDisplay(L"A");
             s.AddDisplay(L"B");
             s.TargetAt(0).nameStatus = ERROR_GEN_FAILURE;
             s.TargetAt(1).nameStatus = ERROR_NOT_SUPPORTED;
         },
         {}, {}, {kEnumerated, kNameFailed, kNameFailed, kNoDisplays}, L"", L""},
        {"the enumeration failing at the sizes",
         [](SimulatedDisplayConfig& s) {
             s.AddDisplay(L"Office Monitor");
             s.FailGetBufferSizes(ERROR_ACCESS_DENIED);
         },
         {}, {}, {kEnumerationFailed, kNoDisplays}, L"", L"", false},
        {"the enumeration failing at the query",
         [](SimulatedDisplayConfig& s) {
             s.AddDisplay(L"Office Monitor");
             s.FailQuery(ERROR_GEN_FAILURE);
         },
         {}, {}, {kEnumerationFailed, kNoDisplays}, L"", L"", false},
        {"the enumeration finding nothing", [](SimulatedDisplayConfig&) {}, {}, {}, {kEnumerated, kNoDisplays}, L"",
         L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sim().Reset();
        c.setUp(Sim());
        DlgProbe dlg;
        View v;
        Run(dlg, [&](HWND) { v = Look(dlg); });

        std::vector<Entry> entries;
        std::vector<CacheEntry> cache;
        for (size_t i = 0; i < c.entries.size(); ++i) {
            entries.push_back({c.entries[i], i});
            cache.push_back(CacheEntryOfPath(static_cast<int>(i), c.listedPaths[i]));
        }
        EXPECT_EQ(v.displays, entries);
        EXPECT_EQ(v.cache, cache);
        EXPECT_EQ(v.log, Lines(c.log));

        // Only active paths are asked for, and every path's target is asked for its name.
        for (UINT32 flags : Sim().BufferSizesFlags())
            EXPECT_EQ(flags, static_cast<UINT32>(QDC_ONLY_ACTIVE_PATHS));
        const std::vector<Sent> names = SentSince(0, kTargetName);
        ASSERT_EQ(names.size(), c.enumerated ? Sim().Paths().size() : 0u);
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(names[i].size, 420u);
            EXPECT_EQ(names[i].named, TargetOfPath(i));
        }

        const std::vector<Sent> reads = SentSince(0, kScalingRead);
        if (c.entries.empty()) {
            EXPECT_EQ(v.displaySel, CB_ERR);
            EXPECT_TRUE(reads.empty());
            EXPECT_EQ(v.current, L"");
            EXPECT_EQ(v.recommended, L"");
            EXPECT_TRUE(v.values.empty());
            EXPECT_EQ(v.valueSel, LB_ERR);
            continue;
        }
        // Display 0 is selected and shown, with its current value picked.
        EXPECT_EQ(v.displaySel, 0);
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_EQ(reads[0].named, SourceOfPath(c.listedPaths[0]));
        EXPECT_EQ(v.current, c.current);
        EXPECT_EQ(v.recommended, c.recommended);
        EXPECT_EQ(SelectedValue(v).text, c.current);
    }
}

TEST_F(DialogWork, TenDisplaysKeepPositionNumberItemDataAndKeyInStep)
{
    // Display k is at current step k from 100 %, so its read-out tells it apart.
    for (int k = 0; k < 10; ++k)
        Sim().AddDisplay(L"Monitor " + std::to_wstring(k), {0, k, 11});
    DlgProbe dlg;
    View start;
    std::vector<View> shown;
    std::vector<std::vector<Sent>> reads;
    Run(dlg, [&](HWND hDlg) {
        start = Look(dlg);
        for (int k = 9; k >= 0; --k) {
            const size_t mark = Mark();
            SelectDisplay(hDlg, k);
            shown.push_back(Look(dlg));
            reads.push_back(SentSince(mark, kScalingRead));
        }
    });

    ASSERT_EQ(start.displays.size(), 10u);
    ASSERT_EQ(start.cache.size(), 10u);
    for (size_t k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(start.displays[k], (Entry{std::to_wstring(k) + L". Monitor " + std::to_wstring(k), k}));
        EXPECT_EQ(start.cache[k], CacheEntryOfPath(static_cast<int>(k), k));
    }
    for (size_t i = 0; i < shown.size(); ++i) {
        const size_t k = 9 - i;
        SCOPED_TRACE(k);
        EXPECT_EQ(shown[i].current, Dec(dpiPercentTable[k]));
        EXPECT_EQ(SelectedValue(shown[i]).data, dpiPercentTable[k]);
        ASSERT_EQ(reads[i].size(), 1u);
        EXPECT_EQ(reads[i][0].named, SourceOfPath(k));
        EXPECT_EQ(shown[i].log, start.log); // a selection logs nothing
    }
}

// From the eleventh display on, the sorted texts put display 10 before display
// 2: the entry's item data, not its position, names the display the user sees.
TEST_F(DialogWork, TwelveDisplaysEveryHandlerActsOnTheDisplaySelected)
{
    for (int k = 0; k < 12; ++k)
        Sim().AddDisplay(L"Monitor " + std::to_wstring(k), {0, k, 11});
    DlgProbe dlg;
    View start;
    struct Seen
    {
        int number;
        int position;
        View selected, applied;
        std::vector<Sent> selectReads, applySets;
        std::int32_t stepAfter;
    };
    std::vector<Seen> seen;
    Run(dlg, [&](HWND hDlg) {
        start = Look(dlg);
        for (int number : {10, 11, 2}) {
            Seen s{number, PositionOfDisplay(Look(dlg), number), {}, {}, {}, {}, 0};
            if (s.position < 0)
                break;
            size_t mark = Mark();
            SelectDisplay(hDlg, s.position);
            s.selected = Look(dlg);
            s.selectReads = SentSince(mark, kScalingRead);
            // 125 is no current value of these three displays.
            PickValue(hDlg, L"125");
            mark = Mark();
            Click(hDlg, IDC_APPLY);
            s.applied = Look(dlg);
            s.applySets = SentSince(mark, kScalingSet);
            s.stepAfter = Sim().SourceAt(static_cast<size_t>(number)).steps.currentRelative;
            seen.push_back(s);
        }
    });

    // Every entry carries the number its text begins with; the cache holds them all.
    ASSERT_EQ(start.displays.size(), 12u);
    for (const Entry& e : start.displays)
        EXPECT_EQ(e.text.substr(0, e.text.find(L'.')), std::to_wstring(e.data)) << e;
    ASSERT_EQ(start.cache.size(), 12u);
    for (size_t k = 0; k < 12; ++k)
        EXPECT_EQ(start.cache[k], CacheEntryOfPath(static_cast<int>(k), k));
    EXPECT_EQ(start.displaySel, 0);
    EXPECT_EQ(start.displays[0].text, L"0. Monitor 0");
    EXPECT_EQ(start.current, L"100");

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NE(seen[0].position, 10) << "the two-digit entries must sort among the one-digit ones";
    for (const Seen& s : seen) {
        SCOPED_TRACE(s.number);
        const size_t n = static_cast<size_t>(s.number);
        // The selection shows the display whose entry was picked.
        EXPECT_EQ(s.selected.current, Dec(dpiPercentTable[n]));
        ASSERT_EQ(s.selectReads.size(), 1u);
        EXPECT_EQ(s.selectReads[0].named, SourceOfPath(n));
        // Apply sets it there: one step above its recommended 100 %.
        ASSERT_EQ(s.applySets.size(), 1u);
        EXPECT_EQ(s.applySets[0].named, SourceOfPath(n));
        EXPECT_EQ(s.applySets[0].relativeSteps, 1);
        EXPECT_EQ(s.stepAfter, 1);
        // Then the rebuild shows display 0.
        EXPECT_EQ(s.applied.displaySel, 0);
        EXPECT_EQ(s.applied.current, L"100");
        EXPECT_EQ(s.applied.displays, start.displays);
    }
    for (size_t k = 0; k < 12; ++k)
        if (k != 10 && k != 11 && k != 2) {
            EXPECT_EQ(Sim().SourceAt(k).steps.currentRelative, static_cast<std::int32_t>(k)) << k;
        }
}

// The display list's procedure, while a test makes it refuse one display's entry
// and records where item data is written.
WNDPROC g_comboProc = nullptr;
std::vector<std::pair<int, DWORD_PTR>> g_itemDataWrites;
LRESULT CALLBACK RefuseDisplayOne(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == CB_ADDSTRING && std::wstring(reinterpret_cast<LPCWSTR>(lParam)).rfind(L"1. ", 0) == 0)
        return CB_ERR;
    if (message == CB_SETITEMDATA)
        g_itemDataWrites.emplace_back(static_cast<int>(wParam), static_cast<DWORD_PTR>(lParam));
    return ::CallWindowProcW(g_comboProc, hWnd, message, wParam, lParam);
}

// An entry the list does not take gets no item data: written at CB_ERR it would
// land on no entry or, as Windows' list boxes take -1, on every one. The display
// still has its number and its cache entry.
TEST_F(DialogWork, ADisplayWhoseEntryTheListRefusesLeavesTheOthersItemData)
{
    Sim().AddDisplay(L"A", {-2, 0, 3});
    Sim().AddDisplay(L"B", {0, 0, 0});
    Sim().AddDisplay(L"C", {-1, 2, 4});
    DlgProbe dlg;
    View start, refused;
    Run(dlg, [&](HWND hDlg) {
        start = Look(dlg);
        const HWND combo = ::GetDlgItem(hDlg, IDC_DISPLAY_COMBO);
        g_itemDataWrites.clear();
        g_comboProc = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(combo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RefuseDisplayOne)));
        Click(hDlg, IDC_REFRESH);
        ::SetWindowLongPtrW(combo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_comboProc));
        refused = Look(dlg);
    });
    EXPECT_EQ(g_itemDataWrites, (std::vector<std::pair<int, DWORD_PTR>>{{0, 0}, {1, 2}}));
    EXPECT_EQ(refused.displays, (std::vector<Entry>{{L"0. A", 0}, {L"2. C", 2}}));
    EXPECT_EQ(refused.cache, start.cache);
    EXPECT_EQ(Added(start, refused), Lines({kEnumerated, NameLine(L"A"), NameLine(L"B"), NameLine(L"C")}));
    EXPECT_EQ(refused.displaySel, 0);
    EXPECT_EQ(refused.current, L"150");
}

// --- the read-out -----------------------------------------------------------

TEST_F(DialogWork, ReadOutShowsTheSourcesRangeAndSelectsTheCurrentValueWhenListed)
{
    const std::vector<std::uint32_t> upTo225 = {100, 125, 150, 175, 200, 225};
    const std::vector<std::uint32_t> all(std::begin(dpiPercentTable), std::end(dpiPercentTable));
    struct Case
    {
        const char* what;
        SimSteps steps;
        LONG readStatus;
        std::wstring current, recommended;
        std::vector<std::uint32_t> values;
        std::optional<std::uint32_t> selected; // none: nothing selected, and the read-out logs it
    };
    // The current step is raised to the smallest step, and only otherwise lowered
    // to the largest: with the smallest step above the largest, the current value
    // lies above the maximum and is not listed.
    const Case cases[] = {
        {"recommended and current alike", {-2, 0, 3}, ERROR_SUCCESS, L"150", L"150", upTo225, 150},
        {"current above recommended", {-1, 2, 4}, ERROR_SUCCESS, L"175", L"125", upTo225, 175},
        {"the whole table", {-4, -1, 7}, ERROR_SUCCESS, L"175", L"200", all, 175},
        {"one allowed value", {0, 0, 0}, ERROR_SUCCESS, L"100", L"100", {100}, 100},
        {"smallest step above zero", {1, 1, 2}, ERROR_SUCCESS, L"150", L"125", {100, 125, 150, 175}, 150},
        {"current step below the smallest", {-3, -5, 2}, ERROR_SUCCESS, L"100", L"175", upTo225, 100},
        {"current step above the largest", {-2, 7, 3}, ERROR_SUCCESS, L"225", L"150", upTo225, 225},
        {"a failed read shows the defaults", {-2, 0, 3}, ERROR_GEN_FAILURE, L"100", L"100", {100}, 100},
        {"an answer beyond the table shows the defaults", {-4, -1, 8}, ERROR_SUCCESS, L"100", L"100", {100}, 100},
        {"current above the maximum", {3, 0, 1}, ERROR_SUCCESS, L"250", L"175", {100, 125, 150, 175, 200}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sim().Reset();
        Sim().AddDisplay(L"Panel", c.steps);
        Sim().SourceAt(0).readStatus = c.readStatus;
        DlgProbe dlg;
        View v;
        Run(dlg, [&](HWND) { v = Look(dlg); });
        EXPECT_EQ(v.current, c.current);
        EXPECT_EQ(v.recommended, c.recommended);
        EXPECT_EQ(v.values, ValueEntries(c.values));
        if (c.selected) {
            EXPECT_EQ(SelectedValue(v), (Entry{Dec(*c.selected), *c.selected}));
            EXPECT_EQ(v.log, Lines({kEnumerated, NameLine(L"Panel")})); // no line for the read
        } else {
            EXPECT_EQ(v.valueSel, LB_ERR);
            EXPECT_EQ(v.log, Lines({kEnumerated, NameLine(L"Panel"), kCurrentNotListed}));
        }
    }
}

TEST_F(DialogWork, SelectingADisplayShowsItsSourceAndReplacesTheList)
{
    Sim().AddDisplay(L"Main", {-2, 0, 3});
    Sim().AddDisplay(L"Narrow", {0, 0, 0});
    Sim().AddDisplay(L"Wide", {-4, -1, 7});
    struct Step
    {
        int position;
        std::wstring current, recommended;
        std::vector<std::uint32_t> values;
        std::uint32_t selected;
    };
    const Step steps[] = {
        {1, L"100", L"100", {100}, 100},
        {2, L"175", L"200", {100, 125, 150, 175, 200, 225, 250, 300, 350, 400, 450, 500}, 175},
        {0, L"150", L"150", {100, 125, 150, 175, 200, 225}, 150},
    };
    DlgProbe dlg;
    View start;
    std::vector<View> views;
    std::vector<std::vector<Sent>> sent;
    int queriesBefore = 0, queriesAfter = 0;
    Run(dlg, [&](HWND hDlg) {
        start = Look(dlg);
        queriesBefore = Sim().Calls().query;
        for (const Step& s : steps) {
            const size_t mark = Mark();
            SelectDisplay(hDlg, s.position);
            views.push_back(Look(dlg));
            sent.push_back(SentSince(mark));
        }
        queriesAfter = Sim().Calls().query;
    });
    ASSERT_EQ(views.size(), std::size(steps));
    for (size_t i = 0; i < views.size(); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(s.position);
        EXPECT_EQ(views[i].current, s.current);
        EXPECT_EQ(views[i].recommended, s.recommended);
        EXPECT_EQ(views[i].values, ValueEntries(s.values));
        EXPECT_EQ(SelectedValue(views[i]).data, s.selected);
        // One scaling read, for the selected display's source; nothing else is asked.
        ASSERT_EQ(sent[i].size(), 1u);
        EXPECT_EQ(sent[i][0].type, kScalingRead);
        EXPECT_EQ(sent[i][0].named, SourceOfPath(static_cast<size_t>(s.position)));
        EXPECT_EQ(views[i].displays, start.displays);
        EXPECT_EQ(views[i].displaySel, s.position);
        EXPECT_EQ(views[i].cache, start.cache);
        EXPECT_EQ(views[i].log, start.log);
    }
    EXPECT_EQ(queriesAfter, queriesBefore);
}

TEST_F(DialogWork, SelectionWithoutACacheEntryLogsAndShowsNothingNew)
{
    struct Case
    {
        const char* what;
        std::function<void(HWND)> prepare;
    };
    const Case cases[] = {
        {"no entry selected", [](HWND hDlg) { SelectDisplay(hDlg, -1); }},
        {"the list emptied by a rebuild",
         [](HWND hDlg) {
             Sim().Paths().clear();
             Click(hDlg, IDC_REFRESH);
             SelectDisplay(hDlg, 0); // selects nothing in an empty list
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sim().Reset();
        Sim().AddDisplay(L"Main", {-2, 0, 3});
        Sim().AddDisplay(L"Side", {0, 0, 0});
        DlgProbe dlg;
        View shown, after;
        std::vector<Sent> sent;
        Run(dlg, [&](HWND hDlg) {
            shown = Look(dlg);
            const size_t mark = Mark();
            c.prepare(hDlg);
            after = Look(dlg);
            sent = SentSince(mark, kScalingRead);
        });
        EXPECT_TRUE(sent.empty());
        EXPECT_EQ(after.displaySel, CB_ERR);
        // The last line is the handler's, once; the read-outs still show display 0.
        const std::wstring tail = Lines({kHitFailed});
        ASSERT_GE(after.log.size(), tail.size());
        EXPECT_EQ(after.log.substr(after.log.size() - tail.size()), tail);
        EXPECT_EQ(after.log.find(kHitFailed), after.log.size() - tail.size());
        ExpectSameReadOut(shown, after);
    }
}

// --- Apply --------------------------------------------------------------------

TEST_F(DialogWork, ApplyOnTheShownValueChangesNothing)
{
    struct Case
    {
        const char* what;
        std::function<void(HWND)> prepare;
    };
    const Case cases[] = {
        {"right after the display is shown", [](HWND) {}},
        {"the shown value picked again", [](HWND hDlg) { PickValue(hDlg, L"150"); }},
        {"on another display just shown", [](HWND hDlg) { SelectDisplay(hDlg, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sim().Reset();
        Sim().AddDisplay(L"Main", {-2, 0, 3});
        Sim().AddDisplay(L"Side", {-1, 2, 4}); // 175 %, recommended 125 %
        DlgProbe dlg;
        View before, after;
        size_t sentCount = 0;
        int queries = 0;
        Run(dlg, [&](HWND hDlg) {
            c.prepare(hDlg);
            before = Look(dlg);
            const size_t mark = Mark();
            queries = Sim().Calls().query;
            Click(hDlg, IDC_APPLY);
            after = Look(dlg);
            sentCount = SentSince(mark).size();
            queries = Sim().Calls().query - queries;
        });
        EXPECT_EQ(Added(before, after), Lines({kAlreadySet}));
        ExpectSameApartFromLog(before, after);
        EXPECT_EQ(sentCount, 0u); // no read, no set, no rebuild
        EXPECT_EQ(queries, 0);
    }
}

TEST_F(DialogWork, SuccessfulApplyOnDisplayOneSetsItThenShowsDisplayZero)
{
    Sim().AddDisplay(L"Main", {-2, 0, 3}); // 150 % of 150
    Sim().AddDisplay(L"Side", {-1, 0, 4}); // 125 % of 125, up to 225
    DlgProbe dlg;
    View start, picked, applied, reselected;
    std::vector<Sent> sent;
    Run(dlg, [&](HWND hDlg) {
        start = Look(dlg);
        SelectDisplay(hDlg, 1);
        PickValue(hDlg, L"200");
        picked = Look(dlg);
        const size_t mark = Mark();
        Click(hDlg, IDC_APPLY);
        applied = Look(dlg);
        sent = SentSince(mark);
        SelectDisplay(hDlg, 1);
        reselected = Look(dlg);
    });

    ASSERT_EQ(picked.current, L"125");
    // The fresh read, the set, then the rebuild's two name requests and display 0's read.
    ASSERT_EQ(TypesOf(sent), (std::vector<std::int32_t>{kScalingRead, kScalingSet, kTargetName, kTargetName, kScalingRead}));
    EXPECT_EQ(sent[0].named, SourceOfPath(1));
    EXPECT_EQ(sent[1].named, SourceOfPath(1));
    EXPECT_EQ(sent[1].size, 24u);
    EXPECT_EQ(sent[1].relativeSteps, 3); // 200 % is three steps above the recommended 125 %
    EXPECT_EQ(sent[4].named, SourceOfPath(0));
    EXPECT_EQ(Sim().SourceAt(1).steps.currentRelative, 3);
    EXPECT_EQ(Sim().SourceAt(0).steps.currentRelative, 0);

    // Apply logs nothing of its own: the lines are the rebuild's.
    EXPECT_EQ(Added(picked, applied), Lines({kEnumerated, NameLine(L"Main"), NameLine(L"Side")}));
    EXPECT_EQ(applied.displays, start.displays);
    EXPECT_EQ(applied.cache, start.cache);
    EXPECT_EQ(applied.displaySel, 0);
    EXPECT_EQ(applied.current, L"150");
    EXPECT_EQ(applied.recommended, L"150");
    EXPECT_EQ(applied.values, start.values);
    EXPECT_EQ(SelectedValue(applied).data, 150u);

    // The changed display shows its new value once picked again.
    EXPECT_EQ(reselected.current, L"200");
    EXPECT_EQ(reselected.recommended, L"125");
    EXPECT_EQ(SelectedValue(reselected).data, 200u);
}

TEST_F(DialogWork, FailedSetLogsAndLeavesTheDialogAsItWas)
{
    Sim().AddDisplay(L"Main", {-2, 0, 3});
    Sim().AddDisplay(L"Side", {-1, 0, 4});
    Sim().SourceAt(1).setStatus = ERROR_ACCESS_DENIED;
    DlgProbe dlg;
    View picked, first, second;
    std::vector<std::int32_t> firstTypes, secondTypes;
    Run(dlg, [&](HWND hDlg) {
        SelectDisplay(hDlg, 1);
        PickValue(hDlg, L"200");
        picked = Look(dlg);
        size_t mark = Mark();
        Click(hDlg, IDC_APPLY);
        first = Look(dlg);
        firstTypes = TypesSince(mark);
        mark = Mark();
        Click(hDlg, IDC_APPLY); // a second press tries again
        second = Look(dlg);
        secondTypes = TypesSince(mark);
    });
    const std::vector<std::int32_t> attempt = {kScalingRead, kScalingSet}; // and no rebuild
    EXPECT_EQ(firstTypes, attempt);
    EXPECT_EQ(secondTypes, attempt);
    EXPECT_EQ(Added(picked, first), Lines({kSetFailed}));
    EXPECT_EQ(Added(first, second), Lines({kSetFailed}));
    ExpectSameApartFromLog(picked, first);
    ExpectSameApartFromLog(picked, second);
    EXPECT_EQ(second.displaySel, 1);
    EXPECT_EQ(SelectedValue(second).data, 200u);
    EXPECT_EQ(Sim().SourceAt(1).steps.currentRelative, 0);
}

// The display was shown, then its range could no longer be read: Apply sends no
// set request, since there is no recommended value to count steps from.
TEST_F(DialogWork, ApplyWhoseFreshReadFailsSendsNothingAndLogsTheFailure)
{
    Sim().AddDisplay(L"Main", {-2, 0, 3});
    DlgProbe dlg;
    View picked, after;
    std::vector<std::int32_t> types;
    Run(dlg, [&](HWND hDlg) {
        PickValue(hDlg, L"200");
        picked = Look(dlg);
        Sim().SourceAt(0).readStatus = ERROR_GEN_FAILURE;
        const size_t mark = Mark();
        Click(hDlg, IDC_APPLY);
        after = Look(dlg);
        types = TypesSince(mark);
    });
    EXPECT_EQ(types, std::vector<std::int32_t>{kScalingRead});
    EXPECT_EQ(Added(picked, after), Lines({kSetFailed}));
    ExpectSameApartFromLog(picked, after);
    EXPECT_EQ(Sim().SourceAt(0).steps.currentRelative, 0);
}

// The scaling was changed elsewhere after the display was shown: the fresh read
// finds the wanted value, nothing is sent, and the list is rebuilt as after any success.
TEST_F(DialogWork, ApplyOfTheValueTheSystemAlreadyHasSendsNothingAndRebuilds)
{
    Sim().AddDisplay(L"Main", {-2, 0, 3});
    DlgProbe dlg;
    View picked, applied;
    std::vector<std::int32_t> types;
    Run(dlg, [&](HWND hDlg) {
        Sim().SourceAt(0).steps.currentRelative = 2; // 200 %
        PickValue(hDlg, L"200");
        picked = Look(dlg);
        const size_t mark = Mark();
        Click(hDlg, IDC_APPLY);
        applied = Look(dlg);
        types = TypesSince(mark);
    });
    ASSERT_EQ(picked.current, L"150");
    EXPECT_EQ(types, (std::vector<std::int32_t>{kScalingRead, kTargetName, kScalingRead}));
    EXPECT_EQ(Added(picked, applied), Lines({kEnumerated, NameLine(L"Main")}));
    EXPECT_EQ(applied.current, L"200");
    EXPECT_EQ(SelectedValue(applied).data, 200u);
}

// A rebuild that finds nothing after one that found some leaves the read-outs
// and the value list showing the display shown before; Apply then has no
// display to act on.
TEST_F(DialogWork, EmptyRebuildKeepsTheLastReadOutAndApplyThenMissesTheCache)
{
    struct Case
    {
        const char* what;
        std::function<void()> empty;
        std::wstring enumerationLine;
    };
    const Case cases[] = {
        {"the configuration emptied", [] { Sim().Paths().clear(); }, kEnumerated},
        {"the enumeration failing", [] { Sim().FailGetBufferSizes(ERROR_ACCESS_DENIED); }, kEnumerationFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sim().Reset();
        const size_t path = Sim().AddDisplay(L"Main", {-2, 0, 3});
        const UINT32 sourceId = Sim().Paths()[path].sourceInfo.id;
        DlgProbe dlg;
        View shown, emptied, applied;
        std::vector<Sent> sent;
        Run(dlg, [&](HWND hDlg) {
            shown = Look(dlg);
            c.empty();
            Click(hDlg, IDC_REFRESH);
            emptied = Look(dlg);
            PickValue(hDlg, L"200");
            const size_t mark = Mark();
            Click(hDlg, IDC_APPLY);
            applied = Look(dlg);
            sent = SentSince(mark);
        });
        EXPECT_EQ(Added(shown, emptied), Lines({c.enumerationLine, kNoDisplays}));
        EXPECT_TRUE(emptied.displays.empty());
        EXPECT_TRUE(emptied.cache.empty());
        EXPECT_EQ(emptied.displaySel, CB_ERR);
        ExpectSameReadOut(shown, emptied);

        EXPECT_EQ(Added(emptied, applied), Lines({kCacheMiss}));
        EXPECT_TRUE(sent.empty());
        EXPECT_EQ(Sim().Source(SimulatedDisplayConfig::DefaultAdapter(), sourceId).steps.currentRelative, 0);
    }
}

// Without a picked value there is nothing to set: in particular no request for
// the display's largest value, which the unselected list's error code would make.
TEST_F(DialogWork, ApplyWithNoValueSelectedDoesNothing)
{
    struct Case
    {
        const char* what;
        bool display;
        SimSteps steps;
        std::function<void(HWND)> prepare;
    };
    const Case cases[] = {
        {"no display found at start", false, {}, [](HWND) {}},
        {"the value selection cleared", true, {-2, 0, 3}, [](HWND hDlg) { ClearValueSelection(hDlg); }},
        {"the current value above the maximum, so none selected", true, {3, 0, 1}, [](HWND) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sim().Reset();
        if (c.display)
            Sim().AddDisplay(L"Main", c.steps);
        DlgProbe dlg;
        View before, after;
        size_t sentCount = 0;
        Run(dlg, [&](HWND hDlg) {
            c.prepare(hDlg);
            before = Look(dlg);
            const size_t mark = Mark();
            Click(hDlg, IDC_APPLY);
            after = Look(dlg);
            sentCount = SentSince(mark).size();
        });
        ASSERT_EQ(before.valueSel, LB_ERR);
        EXPECT_EQ(Added(before, after), Lines({kNoValue}));
        ExpectSameApartFromLog(before, after);
        EXPECT_EQ(sentCount, 0u);
        if (c.display) {
            EXPECT_EQ(Sim().SourceAt(0).steps.currentRelative, 0);
        }
    }
}

// --- Refresh ------------------------------------------------------------------

TEST_F(DialogWork, RefreshRebuildsFromAFreshQueryAndShowsDisplayZero)
{
    Sim().AddDisplay(L"Main", {-2, 0, 3});
    Sim().AddDisplay(L"Side", {-1, 0, 4});
    DlgProbe dlg;
    View start, once, twice, grown;
    std::vector<Sent> names;
    Run(dlg, [&](HWND hDlg) {
        start = Look(dlg);
        SelectDisplay(hDlg, 1);
        const size_t mark = Mark();
        Click(hDlg, IDC_REFRESH);
        once = Look(dlg);
        Click(hDlg, IDC_REFRESH);
        twice = Look(dlg);
        names = SentSince(mark, kTargetName);
        Sim().AddDisplay(L"Third", {0, 0, 0});
        Click(hDlg, IDC_REFRESH);
        grown = Look(dlg);
    });
    const std::vector<std::wstring> rebuild = {kEnumerated, NameLine(L"Main"), NameLine(L"Side")};
    for (const View* v : {&once, &twice}) {
        // Each display once, as at start, with display 0 selected and shown again.
        EXPECT_EQ(v->displays, start.displays);
        EXPECT_EQ(v->cache, start.cache);
        EXPECT_EQ(v->displaySel, 0);
        EXPECT_EQ(v->current, L"150");
        EXPECT_EQ(v->values, start.values);
        EXPECT_EQ(v->valueSel, start.valueSel);
    }
    EXPECT_EQ(start.displays.size(), 2u);
    EXPECT_EQ(Added(start, once), Lines(rebuild));
    EXPECT_EQ(Added(once, twice), Lines(rebuild));
    EXPECT_EQ(names.size(), 4u);

    ASSERT_EQ(grown.displays.size(), 3u);
    EXPECT_EQ(grown.displays[2], (Entry{L"2. Third", 2}));
    ASSERT_EQ(grown.cache.size(), 3u);
    EXPECT_EQ(grown.cache[2], CacheEntryOfPath(2, 2));
    EXPECT_EQ(Added(twice, grown), Lines({kEnumerated, NameLine(L"Main"), NameLine(L"Side"), NameLine(L"Third")}));
}

} // namespace
