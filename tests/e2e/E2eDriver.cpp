// Works the built Tessaron.exe from outside, as a user would: starts it, reads its
// controls, presses its buttons, types into its log box, closes it, and checks what
// it shows against what the operating system reports. Usage: e2e_driver <Tessaron.exe>

#include <windows.h>

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "resource.h"
#include "DriverSupport.h"
#include "ExpectedState.h"

namespace
{
constexpr DWORD kStartTimeoutMs = 20000;
constexpr DWORD kCloseTimeoutMs = 5000;
// The process is to end within a few seconds of its dialog.
constexpr DWORD kExitTimeoutMs = 5000;

const wchar_t kAlreadySet[] = L"Trying to set DPI which is already set. Nothing to do";

std::wstring Joined(const std::vector<std::wstring>& texts)
{
    std::wstring out;
    for (const std::wstring& text : texts)
        out += (out.empty() ? L"[" : L"] [") + text;
    return out.empty() ? L"(none)" : out + L"]";
}

std::wstring Joined(const std::vector<LRESULT>& values)
{
    std::vector<std::wstring> texts;
    for (LRESULT value : values)
        texts.push_back(std::to_wstring(value));
    return Joined(texts);
}

std::string Hex(LONG_PTR value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "0x%08llX", static_cast<unsigned long long>(value));
    return text;
}

std::string ClassOf(HWND window)
{
    char name[64] = {};
    GetClassNameA(window, name, sizeof(name));
    return name;
}

bool IsWithin(HWND control, HWND window)
{
    return window && (window == control || IsChild(control, window));
}

// What the template gives the window: its frame, its class, its place on the
// screen and where the keyboard focus starts. (Its icons are out of reach: Wine
// answers WM_GETICON from another process with nothing.)
void CheckWindow(Checker& checker, RemoteDialog& dialog)
{
    const HWND window = dialog.Handle();
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
    struct StyleBit
    {
        LONG_PTR bits;
        const char* name;
        bool wanted;
    };
    const StyleBit styleBits[] = {
        {WS_POPUP, "WS_POPUP", true},
        {WS_CAPTION, "WS_CAPTION", true},
        {WS_SYSMENU, "WS_SYSMENU", true},
        {WS_MINIMIZEBOX, "WS_MINIMIZEBOX", true},
        {WS_MAXIMIZEBOX, "WS_MAXIMIZEBOX", true},
        {DS_MODALFRAME, "DS_MODALFRAME", true},
        {WS_THICKFRAME, "WS_THICKFRAME", false},
    };
    for (const StyleBit& bit : styleBits)
    {
        const bool has = (style & bit.bits) == bit.bits;
        checker.Check(has == bit.wanted, std::string("window style ") + (bit.wanted ? "has " : "lacks ") + bit.name,
                      "style " + Hex(style));
    }
    checker.Check((exStyle & WS_EX_APPWINDOW) != 0, "window extended style has WS_EX_APPWINDOW",
                  "extended style " + Hex(exStyle));
    checker.Check(ClassOf(window) == "#32770", "window is of the system's dialog class", "class " + ClassOf(window));

    RECT rect{};
    GetWindowRect(window, &rect);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    const long expectedLeft = work.left + ((work.right - work.left) - (rect.right - rect.left)) / 2;
    const long expectedTop = work.top + ((work.bottom - work.top) - (rect.bottom - rect.top)) / 2;
    const std::string place = "window at " + std::to_string(rect.left) + "," + std::to_string(rect.top) + " size " +
                              std::to_string(rect.right - rect.left) + "x" + std::to_string(rect.bottom - rect.top) +
                              ", work area " + std::to_string(work.left) + "," + std::to_string(work.top) + " to " +
                              std::to_string(work.right) + "," + std::to_string(work.bottom);
    checker.Check(std::labs(rect.left - expectedLeft) <= 2 && std::labs(rect.top - expectedTop) <= 2,
                  "window stands centred in the work area", place);

    GUITHREADINFO thread{};
    thread.cbSize = sizeof(thread);
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread);
    if (thread.hwndActive != window)
        checker.Note("focus at start not checked: the dialog is not the active window (another program took it)");
    else
        checker.Check(IsWithin(dialog.Item(IDC_DISPLAY_COMBO), thread.hwndFocus),
                      "keyboard focus starts in the display list", "focus in a " + ClassOf(thread.hwndFocus));
}

// The read-outs and the value list show one display's scaling.
void CheckShowsDisplay(Checker& checker, RemoteDialog& dialog, const ExpectedDisplay& display, const std::string& when)
{
    checker.Equal(dialog.Text(IDC_CURRENT_DPI), std::to_wstring(display.scaling.current), "current read-out " + when);
    checker.Equal(dialog.Text(IDC_RECOMMENDED_DPI), std::to_wstring(display.scaling.recommended),
                  "recommended read-out " + when);
    const ListContent values = dialog.List(IDC_DPI_LIST);
    checker.Equal(Joined(values.texts), Joined(display.values), "value list entries " + when);
    checker.Equal(Joined(values.itemData), Joined(display.valueData), "value list item data " + when);
    checker.Equal(values.selection, display.selectedValue, "value list selection " + when);
}

// After a rebuild: every named display listed once, in number order, the first one
// selected and shown.
void CheckShowsRebuild(Checker& checker, RemoteDialog& dialog, const ExpectedRebuild& expected, const std::string& when)
{
    std::vector<std::wstring> entries;
    std::vector<LRESULT> numbers;
    for (const ExpectedDisplay& display : expected.displays)
    {
        numbers.push_back(static_cast<LRESULT>(entries.size()));
        entries.push_back(display.entry);
    }
    const ListContent combo = dialog.Combo(IDC_DISPLAY_COMBO);
    checker.Equal(Joined(combo.texts), Joined(entries), "display list entries " + when);
    checker.Equal(Joined(combo.itemData), Joined(numbers), "display list item data " + when);
    checker.Equal(combo.selection, expected.displays.empty() ? -1 : 0, "display list selection " + when);
    if (!expected.displays.empty())
        CheckShowsDisplay(checker, dialog, expected.displays.front(), when);
}

// Compares the log box with what it should hold, then goes on from what it does
// hold, so that one wrong line fails one check and not every later one.
void CheckLog(Checker& checker, RemoteDialog& dialog, std::wstring& log, const std::string& what)
{
    const std::wstring actual = dialog.Text(IDC_LOG);
    checker.Equal(actual, log, what);
    log = actual;
}

// Selects a display as the user does in the drop-down list: the list changes its
// selection and tells the dialog.
void SelectDisplay(RemoteDialog& dialog, LRESULT position)
{
    dialog.SendToItem(IDC_DISPLAY_COMBO, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
    dialog.Send(dialog.Handle(), WM_COMMAND, MAKEWPARAM(IDC_DISPLAY_COMBO, CBN_SELCHANGE),
                reinterpret_cast<LPARAM>(dialog.Item(IDC_DISPLAY_COMBO)));
}

// A mouse click on a value-list entry, handled by the list box itself.
void ClickValue(RemoteDialog& dialog, LRESULT position, bool twice)
{
    const HWND list = dialog.Item(IDC_DPI_LIST);
    const LRESULT height = dialog.Send(list, LB_GETITEMHEIGHT, 0, 0);
    const LRESULT top = dialog.Send(list, LB_GETTOPINDEX, 0, 0);
    const LPARAM point = MAKELPARAM(4, static_cast<int>((position - top) * height + height / 2));
    dialog.Send(list, WM_LBUTTONDOWN, MK_LBUTTON, point);
    dialog.Send(list, WM_LBUTTONUP, 0, point);
    if (twice)
    {
        dialog.Send(list, WM_LBUTTONDBLCLK, MK_LBUTTON, point);
        dialog.Send(list, WM_LBUTTONUP, 0, point);
    }
}

// Picks a value other than the current one and presses Apply while no display is
// selected, which the user brings about by typing into the display list's field:
// the lookup misses and nothing is set. A set request that the operating system
// takes is not tried: Wine has no DisplayConfigSetDeviceInfo (its stub raises), and
// on Windows it would change the machine's scaling. When the read offered only the
// current value (Wine refuses the read), the next table value is added to the list
// from outside, so that the user has another value to pick.
void ApplyAnotherValueWithoutDisplay(Checker& checker, RemoteDialog& dialog, const ExpectedDisplay& shown,
                                     std::wstring& log)
{
    LRESULT other = -1;
    for (size_t i = 0; i < shown.values.size(); ++i)
    {
        if (static_cast<LRESULT>(i) != shown.selectedValue)
            other = static_cast<LRESULT>(i);
    }
    if (other < 0)
    {
        std::uint32_t value = 0;
        for (std::uint32_t v : dpiPercentTable)
        {
            if (v > shown.scaling.maximum && value == 0)
                value = v;
        }
        if (value == 0)
        {
            checker.Note("Apply on another value not tried: the value list holds one value and none lies above it");
            return;
        }
        const std::wstring text = std::to_wstring(value);
        other = dialog.SendToItem(IDC_DPI_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        dialog.SendToItem(IDC_DPI_LIST, LB_SETITEMDATA, static_cast<WPARAM>(other), static_cast<LPARAM>(value));
        checker.Note("value " + std::to_string(value) + " added to the value list from outside, to have another value");
    }
    ClickValue(dialog, other, false);
    CheckLog(checker, dialog, log, "picking another value writes no log line");

    const ListContent before = dialog.Combo(IDC_DISPLAY_COMBO);
    const HWND field = FindWindowExW(dialog.Item(IDC_DISPLAY_COMBO), nullptr, L"Edit", nullptr);
    for (wchar_t c : std::wstring(L"x"))
        dialog.Send(field, WM_CHAR, c, 1);
    const ListContent typed = dialog.Combo(IDC_DISPLAY_COMBO);
    CheckLog(checker, dialog, log, "typing into the display list's field writes no log line");
    checker.Equal(Joined(typed.texts), Joined(before.texts), "typing into the display list's field keeps its entries");
    if (typed.selection != CB_ERR)
    {
        checker.Note("Apply without a selected display not tried: typing left the display list's selection at " +
                     std::to_string(typed.selection));
        return;
    }

    dialog.Click(IDC_APPLY);
    log += L"Cache miss\r\n";
    CheckLog(checker, dialog, log, "Apply on another value with no display selected appends \"Cache miss\"");
    checker.Equal(dialog.SendToItem(IDC_DPI_LIST, LB_GETCURSEL, 0, 0), other, "the picked value stays selected");
    checker.Equal(dialog.Text(IDC_CURRENT_DPI), std::to_wstring(shown.scaling.current),
                  "the current read-out stays after the miss");
}

// The user's session: read what the start shows, pick, apply, type, refresh.
void WorkTheDialog(Checker& checker, RemoteDialog& dialog)
{
    ExpectedRebuild expected = QueryExpectedRebuild();
    std::string reported = std::to_string(expected.displays.size()) + " named display(s):";
    for (const ExpectedDisplay& display : expected.displays)
        reported += " \"" + Printable(display.entry) + "\"" + (display.scalingRead ? " (scaling read answered)"
                                                                                   : " (scaling read refused)");
    checker.Note("the operating system reports " + reported);

    std::wstring log = expected.LogText();
    CheckLog(checker, dialog, log, "log after start holds the first rebuild's lines");
    CheckShowsRebuild(checker, dialog, expected, "after start");

    for (size_t i = 0; i < expected.displays.size(); ++i)
    {
        const std::string when = "after selecting display " + std::to_string(i);
        SelectDisplay(dialog, static_cast<LRESULT>(i));
        log += LogText(ShowLines(expected.displays[i]));
        CheckLog(checker, dialog, log, "log " + when);
        CheckShowsDisplay(checker, dialog, expected.displays[i], when);
    }
    if (expected.displays.empty())
        return;
    if (expected.displays.size() > 1)
        SelectDisplay(dialog, 0);

    const ExpectedDisplay shown = expected.displays.front();
    const LRESULT current = shown.selectedValue >= 0 ? shown.selectedValue : 0;
    ClickValue(dialog, current, true);
    CheckLog(checker, dialog, log, "clicking and double-clicking a value writes no log line");
    checker.Equal(dialog.SendToItem(IDC_DPI_LIST, LB_GETCURSEL, 0, 0), current, "the clicked value is selected");

    dialog.Click(IDC_APPLY);
    log += std::wstring(kAlreadySet) + L"\r\n";
    CheckLog(checker, dialog, log, "Apply on the shown value appends the already-set line");
    CheckShowsRebuild(checker, dialog, expected, "after Apply on the shown value");

    // Typed after the last line break, as in a user's note at the end of the log.
    const LRESULT end = dialog.SendToItem(IDC_LOG, WM_GETTEXTLENGTH, 0, 0);
    dialog.SendToItem(IDC_LOG, EM_SETSEL, static_cast<WPARAM>(end), end);
    dialog.Type(IDC_LOG, L"abc");
    log += L"abc";
    CheckLog(checker, dialog, log, "text typed into the log box stands there");
    dialog.Click(IDC_APPLY);
    log += std::wstring(kAlreadySet) + L"\r\n";
    CheckLog(checker, dialog, log, "typed text survives the next append, which follows it directly");

    ApplyAnotherValueWithoutDisplay(checker, dialog, shown, log);

    if (expected.displays.size() > 1)
        SelectDisplay(dialog, static_cast<LRESULT>(expected.displays.size() - 1));
    dialog.Click(IDC_REFRESH);
    expected = QueryExpectedRebuild();
    log += expected.LogText();
    CheckLog(checker, dialog, log, "Refresh appends the rebuild's lines and keeps the earlier ones");
    CheckShowsRebuild(checker, dialog, expected, "after Refresh");

    dialog.Click(IDC_REFRESH);
    expected = QueryExpectedRebuild();
    log += expected.LogText();
    CheckLog(checker, dialog, log, "a second Refresh appends its lines again");
    CheckShowsRebuild(checker, dialog, expected, "after a second Refresh");

    // The user selects the whole log and deletes it.
    dialog.SendToItem(IDC_LOG, EM_SETSEL, 0, -1);
    dialog.Type(IDC_LOG, L"\b");
    checker.Equal(dialog.Text(IDC_LOG), L"", "the user can empty the log box");
    dialog.Click(IDC_REFRESH);
    expected = QueryExpectedRebuild();
    checker.Equal(dialog.Text(IDC_LOG), expected.LogText(), "after the log box was emptied, a rebuild leaves only its lines");
}

struct Closing
{
    const char* name;
    int focusControl; // 0: the close box, sent to the dialog
    WPARAM key;
    // The class library's exit code: the wParam of the last message fetched, the one
    // during whose handling the dialog closed.
    DWORD exitCode;
};

// The close box asks for WM_CLOSE, which the dialog manager answers by posting the
// IDCANCEL click; the keys end the dialog while their own key-down is handled.
const Closing kClosings[] = {
    {"Escape in the display list", IDC_DISPLAY_COMBO, VK_ESCAPE, VK_ESCAPE},
    {"the close box", 0, 0, MAKEWPARAM(IDCANCEL, BN_CLICKED)},
    {"Escape in the log box", IDC_LOG, VK_ESCAPE, VK_ESCAPE},
    {"Enter in the display list", IDC_DISPLAY_COMBO, VK_RETURN, VK_RETURN},
};

void Close(Checker& checker, RemoteDialog& dialog, ChildProcess& process, const Closing& closing)
{
    const std::string name = closing.name;
    if (closing.focusControl == 0)
    {
        PostMessageW(dialog.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    else
    {
        dialog.FocusItem(closing.focusControl);
        const HWND control = dialog.Item(closing.focusControl);
        HWND target = dialog.Focus();
        if (!IsWithin(control, target))
            target = control;
        dialog.PostKey(target, closing.key);
    }

    if (!checker.Check(WaitForWindowGone(dialog.Handle(), kCloseTimeoutMs), name + " closes the dialog"))
        return;
    if (!checker.Check(process.WaitForExit(kExitTimeoutMs), name + ": the process ends within a few seconds"))
        return;
    checker.Equal(process.ExitCode(), closing.exitCode, name + ": exit code");
}

void Run(Checker& checker, const std::wstring& exe, const Closing& closing, bool work)
{
    std::printf("== start, then close by %s\n", closing.name);
    std::fflush(stdout);
    ChildProcess process;
    std::string error;
    if (!checker.Check(process.Start(exe, &error), "Tessaron.exe starts", error))
        return;
    const HWND window = process.WaitForWindow(L"Tessaron", kStartTimeoutMs);
    const std::string why = process.HasExited() ? "the process ended with exit code " + std::to_string(process.ExitCode())
                                                : "none within " + std::to_string(kStartTimeoutMs / 1000) + " s";
    if (!checker.Check(window != nullptr, "its dialog \"Tessaron\" shows", window ? std::string() : why))
        return;

    RemoteDialog dialog(window, checker);
    if (work)
    {
        CheckWindow(checker, dialog);
        WorkTheDialog(checker, dialog);
    }
    Close(checker, dialog, process, closing);
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: e2e_driver <path of Tessaron.exe>\n");
        return 2;
    }
    // The program is DPI-aware; so is the driver, to see the same coordinates.
    SetProcessDPIAware();
    const std::wstring exe = ToWindowsPath(argv[1]);

    Checker checker;
    bool first = true;
    for (const Closing& closing : kClosings)
    {
        Run(checker, exe, closing, first);
        first = false;
    }

    if (checker.Failures() != 0)
    {
        std::printf("FAILED: %d check(s)\n", checker.Failures());
        return 1;
    }
    std::printf("all checks passed\n");
    return 0;
}
