// The application object and the main dialog, created from the real template.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "LayerTestSupport.h"
#include "TessaronDlg.h"
#include "tessaron.h"

namespace {

// Reads the dialog's protected members; adds nothing to the dialog.
class DlgProbe : public CTessaronDlg
{
public:
    using CTessaronDlg::m_currentDpiEdit;
    using CTessaronDlg::m_displayCombo;
    using CTessaronDlg::m_displayDataCache;
    using CTessaronDlg::m_dpiList;
    using CTessaronDlg::m_hIcon;
    using CTessaronDlg::m_recommendedDpiEdit;
};

// The cache is an ordered std::map keyed by int, so walking it visits displays in ascending
// number; changing it to an unordered or differently keyed container stops the build here instead
// of failing a test.
static_assert(std::is_same<decltype(DlgProbe::m_displayDataCache), std::map<int, CTessaronDlg::DisplayData>>::value,
              "the display cache is an ordered map keyed by display number");

// Registered as a global gtest environment, so SetUp runs once before any test: it moves to the
// tests' own desktop and then initialises the framework with an empty command line; if the desktop
// switch fails, the fatal assertion returns early and AfxWinInit is not reached.
class AppEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(UseOwnDesktop());
        static wchar_t cmdLine[] = L"";
        AfxWinInit(::GetModuleHandleW(nullptr), nullptr, cmdLine, SW_SHOWNORMAL);
    }
};
::testing::Environment* const appEnvironment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

// Records the commands that reach a window.
class CommandSpy
{
public:
    // The hook callback has no object, so its state is static: only one spy can be live at a time,
    // and a new spy discards the previous one's records. The HWND is read through a pointer on
    // every call, so a test can fill it in after construction, and nothing is recorded while it is
    // still null.
    explicit CommandSpy(HWND* phWnd)
    {
        s_phWnd = phWnd;
        s_ids.clear();
        m_hook = ::SetWindowsHookExW(WH_CALLWNDPROC, Hook, nullptr, ::GetCurrentThreadId());
    }
    ~CommandSpy() { ::UnhookWindowsHookEx(m_hook); }
    static const std::vector<WPARAM>& commands() { return s_ids; }

private:
    // Called on this thread before a window procedure handles a sent message; records the wParam
    // (control id in the low word, notification code in the high word) of each WM_COMMAND
    // addressed to the watched window, and always passes the call on so the dialog behaves as it
    // would without the spy.
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        auto* cwp = reinterpret_cast<CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && cwp->message == WM_COMMAND && s_phWnd && cwp->hwnd == *s_phWnd)
            s_ids.push_back(cwp->wParam);
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }
    HHOOK m_hook;
    static HWND* s_phWnd;
    static std::vector<WPARAM> s_ids;
};
HWND* CommandSpy::s_phWnd = nullptr;
std::vector<WPARAM> CommandSpy::s_ids;

// SetUp clears recorded help requests, makes help calls succeed by default, zeroes the
// application's current message and releases the modifier keys, so nothing from an earlier test
// leaks into the next.
class DialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        helpRequests.clear();
        helpResult = TRUE;
        theApp.m_msgCur = MSG{};
        HoldKeys(false, false, false);
    }
    // Runs even after a failed assertion, so keys are never left held; m_pMainWnd is cleared
    // because the dialogs are locals that no longer exist once the test returns.
    void TearDown() override
    {
        HoldKeys(false, false, false);
        theApp.m_pMainWnd = nullptr;
    }

    // Runs the dialog modally as the main window; script runs inside its loop.
    INT_PTR RunModal(CTessaronDlg& dlg, std::function<void(HWND)> script)
    {
        return RunModalAsMainWindow(theApp, dlg, std::move(script));
    }
};

// A class name longer than 63 characters comes back truncated; if GetClassNameW fails, the zeroed
// buffer yields an empty string.
std::wstring ClassOf(HWND hWnd)
{
    wchar_t buf[64] = {};
    ::GetClassNameW(hWnd, buf, 64);
    return buf;
}


// The default DisplayData is the no-display marker: both LUID halves zero and both ids 0xFFFFFFFF.
TEST(DisplayData, DefaultsNameNoDisplay)
{
    CTessaronDlg::DisplayData dd;
    EXPECT_EQ(dd.adapterId.LowPart, 0u);
    EXPECT_EQ(dd.adapterId.HighPart, 0);
    EXPECT_EQ(dd.targetId, 0xFFFFFFFFu);
    EXPECT_EQ(dd.sourceId, 0xFFFFFFFFu);
}

// Every expected origin matches (client width − icon width + 1) / 2, and the same for heights,
// with C++ division truncating toward zero: 160 wide gives (160 − 32 + 1) / 2 = 64, 30 wide gives
// −1 / 2 = 0, and an empty rectangle gives −31 / 2 = −15.
TEST(MinimizedPaint, IconIsCentredWithTruncatingDivision)
{
    struct Case
    {
        RECT client;
        int cxIcon, cyIcon;
        LONG x, y;
    };
    const Case cases[] = {
        {{0, 0, 160, 120}, 32, 32, 64, 44},
        {{0, 0, 33, 33}, 32, 32, 1, 1},
        {{0, 0, 30, 30}, 32, 32, 0, 0},  // -1 / 2 truncates to 0, not -1
        {{0, 0, 0, 0}, 32, 32, -15, -15},
        {{0, 0, 31, 29}, 32, 32, 0, -1},
        {{10, 20, 170, 140}, 32, 32, 64, 44},  // only the size counts
        {{0, 0, 48, 48}, 48, 48, 0, 0},
    };
    for (const Case& c : cases) {
        POINT pt = MinimizedIconOrigin(c.client, c.cxIcon, c.cyIcon);
        EXPECT_EQ(pt.x, c.x) << c.client.right - c.client.left;
        EXPECT_EQ(pt.y, c.y) << c.client.bottom - c.client.top;
    }
}

// Everything is captured inside the dialog's own modal loop and asserted only after it ends: every
// child in z-order with its id, class, text and styles, plus the tab order, the dialog's styles
// and caption, the initial focus, the centring and the icons.
TEST_F(DialogTest, ControlsMatchTheTemplate)
{
    struct Control
    {
        int id;
        const wchar_t* cls;
        const wchar_t* text;
        DWORD style;
        DWORD exStyle;
    };
    // Template order, which is also the z-order.
    const Control expected[] = {
        {IDC_DISPLAY_COMBO, L"ComboBox", L"", 0x50210102, 0},
        {-1, L"Static", L"Select Display", 0x50020000, 0},
        {IDC_CURRENT_DPI, L"Edit", L"", 0x50800880, 0x00020200},
        {-1, L"Static", L"Current DPI", 0x50020000, 0},
        {IDC_RECOMMENDED_DPI, L"Edit", L"", 0x50800880, 0x00020200},
        {-1, L"Static", L"Recommended DPI", 0x50020000, 0},
        {-1, L"Static", L"Select DPI to set", 0x50020000, 0},
        {IDC_DPI_LIST, L"ListBox", L"", 0x50A10183, 0},
        {IDC_APPLY, L"Button", L"Apply", 0x50010000, 0},
        {IDC_LOG, L"Edit", L"", 0x50B10084, 0},
        {-1, L"Static", L"Log:", 0x50020000, 0},
        {IDC_REFRESH, L"Button", L"Refresh", 0x50010300, 0},
    };
    DlgProbe dlg;
    struct Seen
    {
        int id;
        std::wstring cls, text;
        DWORD style, exStyle;
    };
    std::vector<Seen> children;
    std::vector<int> tabIds;
    DWORD dlgStyle = 0, dlgExStyle = 0;
    std::wstring caption;
    bool focusInDisplayList = false, listScrollsWhenFull = false;
    bool centred = false;
    HICON bigIcon = nullptr, smallIcon = nullptr, dragIcon = nullptr;
    RunModal(dlg, [&](HWND hDlg) {
        for (HWND h = ::GetWindow(hDlg, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
            children.push_back({::GetDlgCtrlID(h), ClassOf(h), TextOf(h),
                                static_cast<DWORD>(::GetWindowLongPtrW(h, GWL_STYLE)),
                                static_cast<DWORD>(::GetWindowLongPtrW(h, GWL_EXSTYLE))});
        // Twenty entries overflow the list, so its vertical scroll bar appears; the list is
        // emptied again before the dialog closes.
        HWND hList = ::GetDlgItem(hDlg, IDC_DPI_LIST);
        for (int i = 0; i < 20; ++i)
            ::SendMessageW(hList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"100"));
        listScrollsWhenFull = (::GetWindowLongPtrW(hList, GWL_STYLE) & WS_VSCROLL) != 0;
        ::SendMessageW(hList, LB_RESETCONTENT, 0, 0);
        // GetNextDlgTabItem wraps around to the first control, so the walk ends on returning to
        // it; the cap of 20 stops a cycle that never comes back to the first.
        HWND first = ::GetNextDlgTabItem(hDlg, nullptr, FALSE);
        for (HWND h = first; h;) {
            tabIds.push_back(::GetDlgCtrlID(h));
            h = ::GetNextDlgTabItem(hDlg, h, FALSE);
            if (h == first || tabIds.size() > 20)
                break;
        }
        dlgStyle = static_cast<DWORD>(::GetWindowLongPtrW(hDlg, GWL_STYLE));
        dlgExStyle = static_cast<DWORD>(::GetWindowLongPtrW(hDlg, GWL_EXSTYLE));
        caption = TextOf(hDlg);
        HWND focus = ::GetFocus(), combo = ::GetDlgItem(hDlg, IDC_DISPLAY_COMBO);
        // The display list is a combo box with an edit field, so the focus may be on the combo
        // itself or on its edit child; either counts.
        focusInDisplayList = focus && (focus == combo || ::GetParent(focus) == combo);
        RECT rc;
        ::GetWindowRect(hDlg, &rc);
        MONITORINFO mi{};
        mi.cbSize = sizeof(mi);
        ::GetMonitorInfoW(::MonitorFromWindow(hDlg, MONITOR_DEFAULTTONEAREST), &mi);
        // Centred means the dialog's midpoint lies within one pixel of the work area's midpoint on
        // each axis, which allows for the two integer halvings rounding differently when a width
        // or height is odd.
        centred = std::abs((rc.left + rc.right) / 2 - (mi.rcWork.left + mi.rcWork.right) / 2) <= 1 &&
                  std::abs((rc.top + rc.bottom) / 2 - (mi.rcWork.top + mi.rcWork.bottom) / 2) <= 1;
        bigIcon = reinterpret_cast<HICON>(::SendMessageW(hDlg, WM_GETICON, ICON_BIG, 0));
        smallIcon = reinterpret_cast<HICON>(::SendMessageW(hDlg, WM_GETICON, ICON_SMALL, 0));
        // The same handle is expected for both WM_GETICON sizes and for WM_QUERYDRAGICON; all
        // three are checked against dlg.m_hIcon below.
        dragIcon = reinterpret_cast<HICON>(::SendMessageW(hDlg, WM_QUERYDRAGICON, 0, 0));
        dlg.EndDialog(IDCANCEL);
    });

    EXPECT_EQ(caption, L"Tessaron");
    // The system adds WS_CLIPSIBLINGS to top-level windows and DS_3DLOOK to every dialog.
    const DWORD added = WS_CLIPSIBLINGS | DS_3DLOOK;
    // Bits the system adds are masked out, so only the template's own style is compared; for the
    // extended style only WS_EX_APPWINDOW is required.
    EXPECT_EQ(dlgStyle & ~added, 0x90CB00C8u) << std::hex << dlgStyle;
    EXPECT_EQ(dlgExStyle & WS_EX_APPWINDOW, static_cast<DWORD>(WS_EX_APPWINDOW)) << std::hex << dlgExStyle;
    // The counts must agree before the loop below indexes expected by position.
    ASSERT_EQ(children.size(), std::size(expected));
    for (size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "control #" << i + 1);
        const Seen& seen = children[i];
        EXPECT_EQ(seen.id, expected[i].id);
        EXPECT_EQ(seen.cls, expected[i].cls);
        if (seen.cls == L"Static" || seen.cls == L"Button") {  // the others hold data, not template text
            EXPECT_EQ(seen.text, expected[i].text);
        }
        // The controls adjust their styles once created: edit and list boxes
        // draw a border given as WS_BORDER as WS_EX_CLIENTEDGE, and the combo box
        // hands WS_VSCROLL to its drop-down list.
        DWORD style = expected[i].style, exStyle = expected[i].exStyle;
        // Buttons and statics keep WS_BORDER as given; for any other class, a border in the
        // template is expected to show up as WS_EX_CLIENTEDGE instead.
        if (seen.cls != L"Button" && seen.cls != L"Static" && (style & WS_BORDER)) {
            style &= ~WS_BORDER;
            exStyle |= WS_EX_CLIENTEDGE;
        }
        if (seen.cls == L"ComboBox")
            style &= ~WS_VSCROLL;
        // A list box shows its scroll bar only while its entries overflow (below).
        if (seen.cls == L"ListBox")
            style &= ~WS_VSCROLL;
        EXPECT_EQ(seen.style, style) << std::hex << seen.style;
        // WS_EX_NOPARENTNOTIFY is masked out of what the control reports, so it need not appear in
        // the template values and does not fail the comparison when present.
        EXPECT_EQ(seen.exStyle & ~WS_EX_NOPARENTNOTIFY, exStyle) << std::hex << seen.exStyle;
    }
    // Only these five controls are tab stops, in template order; the statics and both read-outs
    // are left out of the walk.
    EXPECT_EQ(tabIds, (std::vector<int>{IDC_DISPLAY_COMBO, IDC_DPI_LIST, IDC_APPLY, IDC_LOG, IDC_REFRESH}));

    // The focus starts in the display list (in its edit field).
    EXPECT_TRUE(listScrollsWhenFull);
    EXPECT_TRUE(focusInDisplayList);
    EXPECT_TRUE(centred);

    // All three icon queries must return the dialog's m_hIcon, and that handle must equal what
    // theApp.LoadIcon returns for IDR_MAINFRAME.
    EXPECT_EQ(bigIcon, dlg.m_hIcon);
    EXPECT_EQ(smallIcon, dlg.m_hIcon);
    EXPECT_EQ(dragIcon, dlg.m_hIcon);
    EXPECT_EQ(dlg.m_hIcon, theApp.LoadIcon(IDR_MAINFRAME));
}

TEST_F(DialogTest, MembersAreBoundToTheirControls)
{
    // Before the dialog runs, the members are unbound: the cache is empty and the combo has no
    // handle.
    DlgProbe dlg;
    EXPECT_TRUE(dlg.m_displayDataCache.empty());
    EXPECT_EQ(dlg.m_displayCombo.m_hWnd, nullptr);
    std::vector<std::pair<HWND, HWND>> pairs;
    RunModal(dlg, [&](HWND hDlg) {
        pairs = {{dlg.m_displayCombo.m_hWnd, ::GetDlgItem(hDlg, IDC_DISPLAY_COMBO)},
                 {dlg.m_currentDpiEdit.m_hWnd, ::GetDlgItem(hDlg, IDC_CURRENT_DPI)},
                 {dlg.m_recommendedDpiEdit.m_hWnd, ::GetDlgItem(hDlg, IDC_RECOMMENDED_DPI)},
                 {dlg.m_dpiList.m_hWnd, ::GetDlgItem(hDlg, IDC_DPI_LIST)}};
        dlg.EndDialog(IDCANCEL);
    });
    // Each member's handle must be non-null and must be the very window GetDlgItem finds for its
    // id in the running dialog.
    for (const auto& p : pairs) {
        EXPECT_NE(p.first, nullptr);
        EXPECT_EQ(p.first, p.second);
    }
    // Once the dialog ends, the list member's handle is null again, so it holds no handle to a
    // destroyed window.
    EXPECT_EQ(dlg.m_dpiList.m_hWnd, nullptr);  // released with the window
}

// Each case builds a fresh dialog and empties the log first, so the expected text holds only what
// that case appended; every appended line ends in \r\n.
TEST_F(DialogTest, AppendLogAddsOneLineToWhateverTheBoxHolds)
{
    struct Case
    {
        const char* what;
        std::function<void(CTessaronDlg&, HWND hLog)> act;
        std::wstring expected;
    };
    const Case cases[] = {
        {"first line on an empty box", [](CTessaronDlg& d, HWND) { d.AppendLog(L"Cache miss"); },
         L"Cache miss\r\n"},
        {"two appends keep their order",
         [](CTessaronDlg& d, HWND) {
             d.AppendLog(L"DpiHelper::GetPathsAndModes() successful");
             d.AppendLog(L"Cache miss");
         },
         L"DpiHelper::GetPathsAndModes() successful\r\nCache miss\r\n"},
        {"text typed after the last line break",
         [](CTessaronDlg& d, HWND hLog) {
             // The caret is moved to the end and "abc" is typed there; the next line lands
             // directly after it with no line break inserted, so AppendLog adds to whatever text
             // the box holds.
             d.AppendLog(L"Cache miss");
             int end = ::GetWindowTextLengthW(hLog);
             ::SendMessageW(hLog, EM_SETSEL, end, end);
             for (wchar_t ch : std::wstring(L"abc"))
                 ::SendMessageW(hLog, WM_CHAR, ch, 1);
             d.AppendLog(L"Cache miss");
         },
         L"Cache miss\r\nabcCache miss\r\n"},
        {"a box the user emptied",
         [](CTessaronDlg& d, HWND hLog) {
             // Once the user has emptied the box, the next line starts the text afresh.
             d.AppendLog(L"Cache miss");
             ::SetWindowTextW(hLog, L"");
             d.AppendLog(L"no displays found!!");
         },
         L"no displays found!!\r\n"},
        {"an empty message still ends a line", [](CTessaronDlg& d, HWND) { d.AppendLog(L""); }, L"\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTessaronDlg dlg;
        std::wstring text;
        RunModal(dlg, [&](HWND hDlg) {
            HWND hLog = ::GetDlgItem(hDlg, IDC_LOG);
            ::SetWindowTextW(hLog, L"");  // without the start-up lines
            c.act(dlg, hLog);
            text = TextOf(hLog);
            dlg.EndDialog(IDCANCEL);
        });
        EXPECT_EQ(text, c.expected);
    }
}

// Forty lines of 1000 characters, each followed by \r\n, must come back as 40 × 1002 = 40080
// characters, more than the 32767 limit on typing, so that limit must not cut the log.
TEST_F(DialogTest, AppendLogKeepsLongLogsWhole)
{
    CTessaronDlg dlg;
    std::wstring text;
    // Past the 32767 characters that limit what a user may type into an edit box.
    const std::wstring line(1000, L'x');
    RunModal(dlg, [&](HWND hDlg) {
        ::SetDlgItemTextW(hDlg, IDC_LOG, L"");
        for (int i = 0; i < 40; ++i)
            dlg.AppendLog(line.c_str());
        text = TextOf(::GetDlgItem(hDlg, IDC_LOG));
        dlg.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(text.size(), 40u * (line.size() + 2));
}

// Each way of closing must end DoModal with the expected result and leave m_pMainWnd null; for key
// closes, ExitInstance is expected to return the key's virtual-key code, and m_msgCur is zeroed
// per case so that an earlier case's key cannot carry over. The close box skips that check.
TEST_F(DialogTest, EnterEscapeAndTheCloseBoxEndTheDialog)
{
    struct Case
    {
        const char* what;
        int control;  // 0: the close box
        WPARAM key;
        INT_PTR result;
        int exitCode;  // -1: not checked
    };
    const Case cases[] = {
        {"Enter in the display list", IDC_DISPLAY_COMBO, VK_RETURN, IDOK, VK_RETURN},
        {"Enter in the value list", IDC_DPI_LIST, VK_RETURN, IDOK, VK_RETURN},
        {"Escape in the display list", IDC_DISPLAY_COMBO, VK_ESCAPE, IDCANCEL, VK_ESCAPE},
        {"Escape in the current read-out", IDC_CURRENT_DPI, VK_ESCAPE, IDCANCEL, VK_ESCAPE},
        {"Escape in the recommended read-out", IDC_RECOMMENDED_DPI, VK_ESCAPE, IDCANCEL, VK_ESCAPE},
        {"Escape in the value list", IDC_DPI_LIST, VK_ESCAPE, IDCANCEL, VK_ESCAPE},
        {"Escape on Apply", IDC_APPLY, VK_ESCAPE, IDCANCEL, VK_ESCAPE},
        {"Escape in the log box", IDC_LOG, VK_ESCAPE, IDCANCEL, VK_ESCAPE},
        {"Escape on Refresh", IDC_REFRESH, VK_ESCAPE, IDCANCEL, VK_ESCAPE},
        {"the close box", 0, 0, IDCANCEL, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTessaronDlg dlg;
        theApp.m_msgCur = MSG{};
        INT_PTR result = RunModal(dlg, [&](HWND hDlg) { CloseAsUser(hDlg, c.control, c.key); });
        EXPECT_EQ(result, c.result);
        if (c.exitCode >= 0) {
            EXPECT_EQ(theApp.ExitInstance(), c.exitCode);
        }
        EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    }
}

// Enter on a focused button must send that button's BN_CLICKED and no OK command, and the dialog
// must still be visible after the loop has handled the key; Escape then closes it, hence IDCANCEL.
TEST_F(DialogTest, EnterOnAButtonPressesItAndTheDialogStaysOpen)
{
    for (int button : {IDC_APPLY, IDC_REFRESH}) {
        SCOPED_TRACE(button);
        CTessaronDlg dlg;
        HWND hDlg = nullptr;
        CommandSpy spy(&hDlg);
        bool openAfterEnter = false;
        INT_PTR result = RunModal(dlg, [&](HWND h) {
            // The spy records only from here, once the dialog's handle is known.
            hDlg = h;
            FocusControl(h, button);
            PostKey(::GetFocus(), VK_RETURN);
            RunWhenLooping([&, h] {
                openAfterEnter = ::IsWindow(h) && ::IsWindowVisible(h);
                PostKey(::GetFocus(), VK_ESCAPE);
            });
        });
        EXPECT_TRUE(openAfterEnter);
        EXPECT_EQ(result, IDCANCEL);
        const auto& commands = CommandSpy::commands();
        EXPECT_NE(std::find(commands.begin(), commands.end(), MAKEWPARAM(button, BN_CLICKED)), commands.end());
        // BN_CLICKED is 0, so static_cast<WPARAM>(IDOK) equals MAKEWPARAM(IDOK, BN_CLICKED); this
        // rules out the default button's command.
        EXPECT_EQ(std::find(commands.begin(), commands.end(), static_cast<WPARAM>(IDOK)), commands.end());
    }
}

// The flags start at failing values, so a script that never runs fails the test. The dialog is
// ended with IDOK, which Escape cannot produce because it ends the dialog with IDCANCEL; a result
// of IDOK therefore shows that Escape closed only the list.
TEST_F(DialogTest, EscapeWithTheDropDownListOpenOnlyClosesTheList)
{
    CTessaronDlg dlg;
    bool droppedBefore = false, droppedAfter = true, openAfter = false;
    INT_PTR result = RunModal(dlg, [&](HWND hDlg) {
        HWND hCombo = ::GetDlgItem(hDlg, IDC_DISPLAY_COMBO);
        FocusControl(hDlg, IDC_DISPLAY_COMBO);
        ::SendMessageW(hCombo, CB_SHOWDROPDOWN, TRUE, 0);
        droppedBefore = ::SendMessageW(hCombo, CB_GETDROPPEDSTATE, 0, 0) != 0;
        // Falls back to the combo when no window has the focus.
        PostKey(::GetFocus() ? ::GetFocus() : hCombo, VK_ESCAPE);
        RunWhenLooping([&, hDlg, hCombo] {
            openAfter = ::IsWindow(hDlg) != FALSE;
            droppedAfter = openAfter && ::SendMessageW(hCombo, CB_GETDROPPEDSTATE, 0, 0) != 0;
            dlg.EndDialog(IDOK);
        });
    });
    EXPECT_TRUE(droppedBefore);
    EXPECT_TRUE(openAfter);
    EXPECT_FALSE(droppedAfter);
    EXPECT_EQ(result, IDOK);
}

// Typing and backspace in the read-only read-outs must leave their text at "125", and maximising
// must leave every child where it was relative to the dialog, so nothing re-lays out the controls.
TEST_F(DialogTest, ReadOutsRefuseTypingAndMaximisingMovesNoControl)
{
    CTessaronDlg dlg;
    std::wstring current, recommended;
    bool maximised = false;
    std::vector<RECT> before, after;
    RunModal(dlg, [&](HWND hDlg) {
        for (int id : {IDC_CURRENT_DPI, IDC_RECOMMENDED_DPI}) {
            HWND hEdit = ::GetDlgItem(hDlg, id);
            ::SetWindowTextW(hEdit, L"125");
            ::SendMessageW(hEdit, EM_SETSEL, 3, 3);
            for (wchar_t ch : std::wstring(L"9x"))
                ::SendMessageW(hEdit, WM_CHAR, ch, 1);
            ::SendMessageW(hEdit, WM_KEYDOWN, VK_BACK, 1);
            ::SendMessageW(hEdit, WM_CHAR, VK_BACK, 1);
        }
        current = TextOf(::GetDlgItem(hDlg, IDC_CURRENT_DPI));
        recommended = TextOf(::GetDlgItem(hDlg, IDC_RECOMMENDED_DPI));

        // Each rectangle is mapped from screen to dialog client coordinates, so the dialog's own
        // move as it maximises does not count as a control moving.
        auto rects = [hDlg] {
            std::vector<RECT> r;
            for (HWND h = ::GetWindow(hDlg, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
                RECT rc;
                ::GetWindowRect(h, &rc);
                ::MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT*>(&rc), 2);
                r.push_back(rc);
            }
            return r;
        };
        before = rects();
        ::ShowWindow(hDlg, SW_MAXIMIZE);
        maximised = ::IsZoomed(hDlg) != FALSE;
        after = rects();
        dlg.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(current, L"125");
    EXPECT_EQ(recommended, L"125");
    EXPECT_TRUE(maximised);
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(::EqualRect(&before[i], &after[i]));
    }
}

TEST_F(DialogTest, EnterInTheLogBoxInsertsNoLineBreak)
{
    // Without ES_WANTRETURN the box does not take Enter as text: it reports no
    // change, and while the dialog is open its text is what it was.
    CTessaronDlg dlg;
    HWND hDlg = nullptr;
    CommandSpy spy(&hDlg);
    std::wstring text = L"abc";
    RunModal(dlg, [&](HWND h) {
        HWND hLog = ::GetDlgItem(h, IDC_LOG);
        ::SetWindowTextW(hLog, L"abc");
        FocusControl(h, IDC_LOG);
        ::SendMessageW(hLog, EM_SETSEL, 3, 3);
        hDlg = h;  // commands from here on
        PostKey(hLog, VK_RETURN);
        RunWhenLooping([&dlg, &text, hLog] {
            if (::IsWindow(hLog))
                text = TextOf(hLog);
            dlg.EndDialog(IDCANCEL);
        });
    });
    EXPECT_EQ(text, L"abc");
    // Either notification would mean the box took Enter as an edit.
    for (WPARAM command : CommandSpy::commands()) {
        EXPECT_NE(command, MAKEWPARAM(IDC_LOG, EN_CHANGE));
        EXPECT_NE(command, MAKEWPARAM(IDC_LOG, EN_UPDATE));
    }
}

// With no modifier held, F1 on a control must produce exactly one HELP_CONTEXT request for
// ThisExecutableStem() plus .HLP, with context HID_BASE_RESOURCE (0x20000) plus 0x66; a held
// Shift, Ctrl or Alt must produce no request at all.
TEST_F(DialogTest, F1RequestsHelpOnTheDialogsContextUnlessAModifierIsHeld)
{
    const std::wstring helpFile = ThisExecutableStem() + L".HLP";
    struct Case
    {
        const char* what;
        bool shift, ctrl, alt;
        bool requested;
    };
    const Case cases[] = {
        {"no modifier", false, false, false, true},
        {"Shift", true, false, false, false},
        {"Ctrl", false, true, false, false},
        {"Alt", false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        helpRequests.clear();
        CTessaronDlg dlg;
        RunModal(dlg, [&](HWND hDlg) {
            FocusControl(hDlg, IDC_DPI_LIST);
            HoldKeys(c.shift, c.ctrl, c.alt);
            TypeKey(VK_F1);
            RunWhenLooping([&dlg] { dlg.EndDialog(IDCANCEL); });
        });
        // Released here as well as in TearDown, so the next case starts with no modifier held.
        HoldKeys(false, false, false);
        if (!c.requested) {
            EXPECT_TRUE(helpRequests.empty());
            continue;
        }
        ASSERT_EQ(helpRequests.size(), 1u);
        EXPECT_EQ(helpRequests[0].command, static_cast<UINT>(HELP_CONTEXT));
        EXPECT_EQ(helpRequests[0].data, 0x20066u);
        EXPECT_EQ(helpRequests[0].helpFile, helpFile);
    }
}

// With helpResult FALSE the help call reports failure, and ID_HELP must then show exactly one
// message box with that text, captioned with the executable's name.
TEST_F(DialogTest, HelpEngineFailureShowsItsMessageBox)
{
    MessageBoxCatcher boxes;
    helpResult = FALSE;
    CTessaronDlg dlg;
    RunModal(dlg, [&](HWND hDlg) {
        ::SendMessageW(hDlg, WM_COMMAND, ID_HELP, 0);
        dlg.EndDialog(IDCANCEL);
    });
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, L"Failed to launch help.");
    EXPECT_EQ(boxes.boxes()[0].caption, ThisExecutableName());
}

TEST(Application, NameAndHelpFileFollowTheExecutable)
{
    EXPECT_EQ(std::wstring(theApp.m_pszAppName), ThisExecutableName());  // no AFX_IDS_APP_TITLE string
    EXPECT_EQ(std::wstring(theApp.m_pszHelpFilePath), ThisExecutableStem() + L".HLP");
    EXPECT_EQ(AfxGetApp(), &theApp);
}

// Runs the whole program through AfxWinMain. While the loop runs, the script checks that the shell
// manager, a CMFCVisualManagerWindows visual manager and the dialog as main window all exist, then
// presses Escape in the log box, so the exit code is VK_ESCAPE. Afterwards both managers must be
// gone, no debug output written and the settings root left empty.
TEST(Application, WholeRunEndsWithTheClosingKeyAndWritesNoSettings)
{
    static wchar_t cmdLine[] = L"";
    theApp.m_msgCur = MSG{};
    DebugOutputCatcher output;
    bool shellDuringRun = false, visualDuringRun = false, mainIsDialog = false;
    RunWhenLooping([&] {
        shellDuringRun = afxShellManager != nullptr;
        visualDuringRun = CMFCVisualManager::GetInstance() &&
                          CMFCVisualManager::GetInstance()->IsKindOf(RUNTIME_CLASS(CMFCVisualManagerWindows));
        CWnd* pMain = AfxGetMainWnd();
        mainIsDialog = pMain && dynamic_cast<CTessaronDlg*>(pMain) && pMain->m_hWnd;
        HWND hLog = pMain ? ::GetDlgItem(pMain->m_hWnd, IDC_LOG) : nullptr;
        ::SetFocus(hLog);
        PostKey(hLog, VK_ESCAPE);
    });
    EXPECT_EQ(AfxWinMain(::GetModuleHandleW(nullptr), nullptr, cmdLine, SW_SHOWNORMAL), VK_ESCAPE);

    EXPECT_TRUE(shellDuringRun);
    EXPECT_TRUE(visualDuringRun);
    EXPECT_TRUE(mainIsDialog);
    EXPECT_EQ(afxShellManager, nullptr);
    EXPECT_EQ(CMFCVisualManager::GetInstance(), nullptr);
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    EXPECT_TRUE(output.lines().empty());
    EXPECT_STREQ(theApp.m_pszRegistryKey, L"Local AppWizard-Generated Applications");

    // The root is named, not written: no key, or keys without a single value.
    HKEY hRoot = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Local AppWizard-Generated Applications", 0, KEY_READ,
                        &hRoot) == ERROR_SUCCESS) {
        // Starts at 1 so that a failed query leaves a count that fails the check instead of
        // passing it.
        DWORD values = 1;
        ::RegQueryInfoKeyW(hRoot, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                           nullptr, nullptr);
        EXPECT_EQ(values, 0u);
        HKEY hApp = nullptr;
        // The application's own key may exist, but only empty: no values and no subkeys.
        if (::RegOpenKeyExW(hRoot, theApp.m_pszAppName, 0, KEY_READ, &hApp) == ERROR_SUCCESS) {
            values = 1;
            DWORD subkeys = 1;
            ::RegQueryInfoKeyW(hApp, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                               nullptr, nullptr, nullptr);
            EXPECT_EQ(values, 0u);
            EXPECT_EQ(subkeys, 0u);
            ::RegCloseKey(hApp);
        }
        ::RegCloseKey(hRoot);
    }
}

} // namespace
