/*
 * Builds, from the same display-configuration calls the program makes, the log lines and
 * per-display records that an end-to-end test compares the dialog against. QueryExpectedRebuild
 * first asks for buffer sizes, then for the active paths, and logs whether that worked. For each
 * path it reads the target's friendly name, builds the numbered list entry and calls ReadScaling.
 * ReadScaling fills the scaling record and the list texts from dpiPercentTable. Paths whose name
 * query fails are logged and skipped. ShowLines and LogText turn the result into the text one
 * rebuild appends to the log.
 */
#include "ExpectedState.h"

#include <cstdint>
#include <cwchar>

#include "DpiHelper.h"

namespace
{
// Sends a private device-info request for the path's source and, only when it is answered,
// converts the three relative steps into percentages. Either way it then lists each table
// percentage inside minimum..maximum. With the all-100 defaults only 100 qualifies, and it equals
// current, so selectedValue becomes 0.
void ReadScaling(const DISPLAYCONFIG_PATH_INFO& path, ExpectedDisplay& display)
{
    DpiScaleRequestPacket request{};
    // -3 through its unsigned pattern: the enum has no negative values.
    request.header.type = static_cast<DISPLAYCONFIG_DEVICE_INFO_TYPE>(static_cast<UINT32>(-3));
    // The size is that of the whole packet, so the answer fields after the header lie inside the
    // buffer the call may fill.
    request.header.size = sizeof(request);
    request.header.adapterId = path.targetInfo.adapterId;
    // The id is the source's while the adapter comes from the target info; the name request below
    // uses the target id instead.
    request.header.id = path.sourceInfo.id;
    display.scalingRead = DisplayConfigGetDeviceInfo(&request.header) == ERROR_SUCCESS;
    // Wine refuses this request, so the record's defaults are what it shows. Should
    // the request be answered, the conversion (tested on its own) gives the values.
    if (display.scalingRead)
        display.scaling = ScalingInfoFromSteps(request.minRelative, request.currentRelative, request.maxRelative);

    for (std::uint32_t value : dpiPercentTable)
    {
        // Out-of-range percentages are skipped before either push, so values and valueData stay
        // parallel and in table order.
        if (value < display.scaling.minimum || value > display.scaling.maximum)
            continue;
        // The position is taken before the push, so it is the index the value is about to get; it
        // stays -1 when current is not a listed table value.
        if (value == display.scaling.current)
            display.selectedValue = static_cast<LRESULT>(display.values.size());
        display.values.push_back(std::to_wstring(value));
        display.valueData.push_back(static_cast<LRESULT>(value));
    }
}
} // namespace

// Every line, the last included, is followed by CRLF; an empty vector gives an empty string.
std::wstring LogText(const std::vector<std::wstring>& lines)
{
    std::wstring text;
    for (const std::wstring& line : lines)
        text += line + L"\r\n";
    return text;
}

std::wstring ExpectedRebuild::LogText() const
{
    // The :: qualifier reaches the free function; unqualified, lookup would find this member,
    // which takes no argument.
    return ::LogText(logLines);
}

std::vector<std::wstring> ShowLines(const ExpectedDisplay& display)
{
    // Only a display whose current value has no list position adds a line; otherwise showing it
    // appends nothing.
    if (display.selectedValue < 0)
        return {L"Error! Could not find currently set DPI"};
    return {};
}

ExpectedRebuild QueryExpectedRebuild()
{
    ExpectedRebuild rebuild;

    UINT32 pathCount = 0;
    UINT32 modeCount = 0;
    std::vector<DISPLAYCONFIG_PATH_INFO> paths;
    // Sizes come first; if that call fails, paths stays empty and the loop below adds no display.
    bool enumerated = GetDisplayConfigBufferSizes(QDC_ONLY_ACTIVE_PATHS, &pathCount, &modeCount) == ERROR_SUCCESS;
    if (enumerated)
    {
        paths.resize(pathCount);
        std::vector<DISPLAYCONFIG_MODE_INFO> modes(modeCount);
        enumerated = QueryDisplayConfig(QDC_ONLY_ACTIVE_PATHS, &pathCount, paths.data(), &modeCount,
                                        modes.data(), nullptr) == ERROR_SUCCESS;
        // The query may return fewer paths than were sized for, so the vector is cut to the count
        // returned, or emptied on failure.
        paths.resize(enumerated ? pathCount : 0);
    }
    rebuild.logLines.push_back(enumerated ? L"DpiHelper::GetPathsAndModes() successful"
                                          : L"DpiHelper::GetPathsAndModes() failed");

    for (const DISPLAYCONFIG_PATH_INFO& path : paths)
    {
        DISPLAYCONFIG_TARGET_DEVICE_NAME name{};
        name.header.type = DISPLAYCONFIG_DEVICE_INFO_GET_TARGET_NAME;
        name.header.size = sizeof(name);
        name.header.adapterId = path.targetInfo.adapterId;
        name.header.id = path.targetInfo.id;
        // A failed name query logs one line and drops the path without using up a list number.
        if (DisplayConfigGetDeviceInfo(&name.header) != ERROR_SUCCESS)
        {
            rebuild.logLines.push_back(L"DisplayConfigGetDeviceInfo() failed");
            continue;
        }
        // The field need not be terminated: at most its 64 units.
        const std::wstring friendlyName(name.monitorFriendlyDeviceName,
                                        wcsnlen(name.monitorFriendlyDeviceName,
                                                ARRAYSIZE(name.monitorFriendlyDeviceName)));
        rebuild.logLines.push_back(L"display name obtained: " + friendlyName);

        ExpectedDisplay display;
        // The number is the count of displays already added, so entries read "0. name", "1. name"
        // with no gap for skipped paths.
        display.entry = std::to_wstring(rebuild.displays.size()) + L". " + friendlyName;
        if (name.outputTechnology == DISPLAYCONFIG_OUTPUT_TECHNOLOGY_INTERNAL)
            display.entry += L"(internal display)";
        ReadScaling(path, display);
        rebuild.displays.push_back(display);
    }

    // Only the first display's ShowLines end the log, and only when at least one display was
    // found.
    if (rebuild.displays.empty())
        rebuild.logLines.push_back(L"no displays found!!");
    else
        for (const std::wstring& line : ShowLines(rebuild.displays.front()))
            rebuild.logLines.push_back(line);
    return rebuild;
}
