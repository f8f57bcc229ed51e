// The class-library layer under Wine: start-up and exit, the modal loop and its
// keys, message maps and command routing, help, data exchange, exceptions in
// handlers, trace output, and the control and string wrappers.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "ClassLib.h"
#include "LayerTestRes.h"
#include "LayerTestSupport.h"

namespace {

// The application's message map lists this id anyway, so the command-routing test can show that a
// listed handler is still not reached for it.
constexpr UINT ID_T_LOW_COMMAND = 0x0123;  // a control-range id: never routed to the application

// The one application object the tests use: each test sets its start-up behaviour through
// initInstance and reads the command counters after dialogs route commands to it.
class CTestApp : public CWinApp
{
public:
    // When empty, InitInstance returns FALSE, which the exit-code test treats as start-up ending
    // without a message loop.
    std::function<BOOL()> initInstance;
    // Both counters are zeroed by LayerTest::SetUp before each test.
    int appCommands = 0;
    int lowCommands = 0;

    BOOL InitInstance() override { return initInstance ? initInstance() : FALSE; }

    afx_msg void OnAppCommand() { ++appCommands; }
    afx_msg void OnLowCommand() { ++lowCommands; }

    DECLARE_MESSAGE_MAP()
};

// ID_HELP goes to CWinApp::OnHelp, so a help command sent to a dialog that does not handle it ends
// up here and produces one help request.
BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
    ON_COMMAND(ID_T_APP_COMMAND, &CTestApp::OnAppCommand)
    ON_COMMAND(ID_T_LOW_COMMAND, &CTestApp::OnLowCommand)
END_MESSAGE_MAP()

CTestApp testApp;

// A dialog that counts its exchanges, init calls and Go clicks, and lets a test inject behaviour
// into OnInitDialog and the Go handler.
class CTestDlg : public CDialog
{
public:
    explicit CTestDlg(UINT nIDTemplate = IDD_LAYER_TEST) : CDialog(nIDTemplate) {}

    CEdit m_memo;
    CComboBox m_combo;
    CListBox m_list;
    // Bound only when bindMissing is set, to an id that names no control in the template.
    CEdit m_missing;

    // With bindControls off, DoDataExchange only calls the base, for templates used without the
    // memo, combo and list bindings.
    bool bindControls = true;
    bool bindMissing = false;
    // Counts every exchange, including the one made while the dialog starts and the extra one OnOK
    // makes, so a dialog ended with IDOK shows 2 and one cancelled shows 1.
    int exchanges = 0;
    int initCalls = 0;
    int goClicks = 0;
    std::function<void()> onGo;
    std::function<void()> onInit;

    void DoDataExchange(CDataExchange* pDX) override
    {
        ++exchanges;
        CDialog::DoDataExchange(pDX);
        if (bindControls) {
            DDX_Control(pDX, IDC_T_MEMO, m_memo);
            DDX_Control(pDX, IDC_T_COMBO, m_combo);
            DDX_Control(pDX, IDC_T_LIST, m_list);
        }
        // Binding a control id that does not exist makes the exchange fail; the DoModal test
        // expects -1 after OnInitDialog has run once.
        if (bindMissing)
            DDX_Control(pDX, 4242, m_missing);
    }

    BOOL OnInitDialog() override
    {
        // onInit runs before the base call, so the window is still hidden there and an exception
        // it throws leaves through the layer, which ends DoModal with -1.
        ++initCalls;
        if (onInit)
            onInit();
        // The base call makes the dialog's first exchange; its failure is what ends the
        // bindMissing dialog before it is shown.
        return CDialog::OnInitDialog();
    }

    afx_msg void OnGo()
    {
        // Counted before onGo runs, so a click whose handler throws is still counted.
        ++goClicks;
        if (onGo)
            onGo();
    }

    DECLARE_MESSAGE_MAP()
};

// BN_CLICKED from the Go button reaches OnGo through this map before any routing to the
// application.
BEGIN_MESSAGE_MAP(CTestDlg, CDialog)
    ON_BN_CLICKED(IDC_T_GO, &CTestDlg::OnGo)
END_MESSAGE_MAP()

// The Go button's click, as the button tells its dialog.
void ClickGo(HWND hDlg)
{
    ::SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDC_T_GO, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(hDlg, IDC_T_GO)));
}

// Runs script from inside the loop once ready() holds, or at the latest at until
// (a GetTickCount64 time). It looks again at each turn of the script timer, so the
// loop has its idle moments in between.
void RunWhenReady(std::function<bool()> ready, std::function<void()> script, ULONGLONG until)
{
    // Each pass that finds the dialog not ready schedules itself again through RunWhenLooping
    // instead of waiting in place, so the loop keeps running between checks; for example, with
    // until set to now plus 1000 ms, script runs on the first pass where ready() holds, or on the
    // first pass after the 1000 ms have gone.
    RunWhenLooping([ready, script, until] {
        if (ready() || ::GetTickCount64() >= until)
            script();
        else
            RunWhenReady(ready, script, until);
    });
}

// Runs once before every test: it switches to the test's own desktop, then calls AfxWinInit, which
// fills in the instance, names and help path checked by the start-up test.
class LayerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(UseOwnDesktop());
        // A writable buffer, since AfxWinInit takes a non-const command line; being static, it
        // outlives the call.
        static wchar_t cmdLine[] = L"";
        AfxWinInit(::GetModuleHandleW(nullptr), nullptr, cmdLine, SW_SHOWNORMAL);
    }
};
::testing::Environment* const layerEnvironment = ::testing::AddGlobalTestEnvironment(new LayerEnvironment);

class LayerTest : public ::testing::Test
{
protected:
    // Resets the global state that earlier tests or cases change: the help log and result, the
    // command counters, the start-up hook, the last fetched message that sets the exit code, and
    // any held modifier keys.
    void SetUp() override
    {
        helpRequests.clear();
        helpResult = TRUE;
        testApp.appCommands = testApp.lowCommands = 0;
        testApp.initInstance = nullptr;
        testApp.m_msgCur = MSG{};
        HoldKeys(false, false, false);
    }
    void TearDown() override
    {
        HoldKeys(false, false, false);
        // Dialogs live on the stack, so the pointer is cleared in case a failing test leaves it
        // set to a destroyed object.
        testApp.m_pMainWnd = nullptr;
    }

    // Runs dlg modally as the main window, with script run from inside its loop.
    INT_PTR RunModal(CTestDlg& dlg, std::function<void(HWND)> script)
    {
        return RunModalAsMainWindow(testApp, dlg, std::move(script));
    }
};

TEST_F(LayerTest, StartUpNamesTheApplicationAndItsHelpFile)
{
    EXPECT_EQ(testApp.m_hInstance, ::GetModuleHandleW(nullptr));
    EXPECT_STREQ(testApp.m_pszAppName, L"Layer Test");  // from the string resource
    EXPECT_EQ(std::wstring(testApp.m_pszExeName), ThisExecutableName());
    // The help file path is the executable's stem with .HLP appended.
    EXPECT_EQ(std::wstring(testApp.m_pszHelpFilePath), ThisExecutableStem() + L".HLP");
    EXPECT_EQ(AfxGetApp(), &testApp);
    EXPECT_EQ(AfxGetThread(), &testApp);
}

TEST_F(LayerTest, SecondApplicationObjectStaysUnregistered)
{
    {
        // Constructing and destroying a second application object leaves the registration of
        // testApp untouched.
        CWinApp second;
        EXPECT_EQ(AfxGetApp(), &testApp);
    }
    EXPECT_EQ(AfxGetApp(), &testApp);
}

TEST_F(LayerTest, ExitCodeIsTheLastFetchedMessagesWParam)
{
    static wchar_t cmdLine[] = L"";
    struct Case
    {
        const char* what;
        std::function<BOOL()> initInstance;
        int expected;
    };
    // The cases are FALSE with nothing fetched giving 0, one pumped WM_APP with wParam 42 giving
    // 42 even though no loop runs, and TRUE with a posted WM_QUIT(7) letting the loop run until it
    // fetches that message, giving 7.
    const Case cases[] = {
        {"no message fetched", [] { return FALSE; }, 0},
        {"one message fetched",
         [] {
             ::PostThreadMessageW(::GetCurrentThreadId(), WM_APP, 42, 0);
             testApp.PumpMessage();
             return FALSE;
         },
         42},
        {"the loop runs until WM_QUIT",
         [] {
             ::PostQuitMessage(7);
             return TRUE;
         },
         7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset for each case, so a case that fetches nothing does not see the 42 left by an
        // earlier one.
        testApp.m_msgCur = MSG{};
        testApp.initInstance = c.initInstance;
        EXPECT_EQ(AfxWinMain(::GetModuleHandleW(nullptr), nullptr, cmdLine, SW_SHOWNORMAL), c.expected);
    }
}

TEST_F(LayerTest, ExceptionFromInitInstanceIsReportedAndEndsStartUp)
{
    static wchar_t cmdLine[] = L"";
    MessageBoxCatcher boxes;
    testApp.initInstance = []() -> BOOL { throw std::bad_alloc(); };
    // The bad_alloc is caught by the start-up code and reported in exactly one message box, and
    // AfxWinMain returns -1.
    EXPECT_EQ(AfxWinMain(::GetModuleHandleW(nullptr), nullptr, cmdLine, SW_SHOWNORMAL), -1);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, L"Out of memory.");
}

TEST_F(LayerTest, MainWindowLeftByInitInstanceIsDestroyed)
{
    static wchar_t cmdLine[] = L"";
    DebugOutputCatcher output;
    CWnd wnd;
    HWND hWnd = nullptr;
    testApp.initInstance = [&] {
        hWnd = ::CreateWindowW(L"Static", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        // Attaching the window to wnd lets start-up find it through m_pMainWnd and destroy it
        // after InitInstance returns FALSE.
        wnd.SubclassWindow(hWnd);
        testApp.m_pMainWnd = &wnd;
        return FALSE;
    };
    AfxWinMain(::GetModuleHandleW(nullptr), nullptr, cmdLine, SW_SHOWNORMAL);
    ASSERT_NE(hWnd, nullptr);
    EXPECT_FALSE(::IsWindow(hWnd));
    EXPECT_EQ(testApp.m_pMainWnd, nullptr);
    // Exactly one debug line, the warning about the main window that was left set.
    ASSERT_EQ(output.lines().size(), 1u);
    EXPECT_NE(output.lines()[0].find("AppMsg: Warning: Destroying non-NULL m_pMainWnd"), std::string::npos);
}

TEST_F(LayerTest, KeysAndCloseBoxEndTheDialog)
{
    struct Case
    {
        const char* what;
        int control;        // 0: the close box
        WPARAM key;
        INT_PTR result;
        // A value of -1 means the exit code is not checked; for the close box there is no key
        // message whose wParam could be compared.
        int exitCode;       // the wParam of the message during which the dialog ended
    };
    const Case cases[] = {
        {"Enter in an edit box", IDC_T_EDIT, VK_RETURN, IDOK, VK_RETURN},
        {"Escape in an edit box", IDC_T_EDIT, VK_ESCAPE, IDCANCEL, VK_ESCAPE},
        {"Escape in a multi-line edit box", IDC_T_MEMO, VK_ESCAPE, IDCANCEL, VK_ESCAPE},
        {"Enter in a list box", IDC_T_LIST, VK_RETURN, IDOK, VK_RETURN},
        {"Escape in a list box", IDC_T_LIST, VK_ESCAPE, IDCANCEL, VK_ESCAPE},
        {"Escape in a combo box", IDC_T_COMBO, VK_ESCAPE, IDCANCEL, VK_ESCAPE},
        {"the close box", 0, 0, IDCANCEL, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTestDlg dlg;
        // Cleared per case so ExitInstance reports the key of this case and not that of the one
        // before.
        testApp.m_msgCur = MSG{};
        INT_PTR result = RunModal(dlg, [&](HWND hDlg) { CloseAsUser(hDlg, c.control, c.key); });
        EXPECT_EQ(result, c.result);
        if (c.exitCode >= 0) {
            // ExitInstance returns the wParam of the last fetched message; for Enter in an edit
            // box that is VK_RETURN.
            EXPECT_EQ(testApp.ExitInstance(), c.exitCode);
        }
        // OnOK exchanges data once more before it ends the dialog.
        EXPECT_EQ(dlg.exchanges, c.result == IDOK ? 2 : 1);
        EXPECT_EQ(dlg.m_hWnd, nullptr);
        EXPECT_EQ(testApp.m_pMainWnd, nullptr);
    }
}

TEST_F(LayerTest, EscapeInMultiLineEditLeavesTheDialogOpenWhenCancelIsDisabled)
{
    // In this template Cancel is disabled, so Escape in the multi-line edit does not end the
    // dialog, and the posted IDOK does; had Escape ended it, the result would be IDCANCEL.
    CTestDlg dlg(IDD_LAYER_CANCEL_OFF);
    dlg.bindControls = false;
    INT_PTR result = RunModal(dlg, [](HWND hDlg) {
        HWND hMemo = ::GetDlgItem(hDlg, IDC_T_MEMO);
        ::SetFocus(hMemo);
        PostKey(hMemo, VK_ESCAPE);
        ::PostMessageW(hDlg, WM_COMMAND, IDOK, 0);  // reached only if Escape left it open
    });
    EXPECT_EQ(result, IDOK);
}

TEST_F(LayerTest, DialogIsCentredOnlyWhenItsTemplateLeavesThePlacementOpen)
{
    enum Placement
    {
        Centred,
        AsPlaced,
        AtWorkAreaOrigin,  // larger than the work area: its top-left corner stays on it
    };
    struct Case
    {
        UINT templateId;
        Placement placement;
    };
    for (const Case& c : {Case{IDD_LAYER_TEST, Centred}, Case{IDD_LAYER_PLACED, AsPlaced},
                          Case{IDD_LAYER_HUGE, AtWorkAreaOrigin}}) {
        SCOPED_TRACE(c.templateId);
        CTestDlg dlg(c.templateId);
        dlg.bindControls = false;
        RECT rc{}, work{};
        bool visibleAtInit = true, visibleInLoop = false;
        // Runs before the base OnInitDialog, so it records visibility before the dialog is shown.
        dlg.onInit = [&] { visibleAtInit = ::IsWindowVisible(dlg.m_hWnd) != FALSE; };
        // The first idle moment may come after the script timer's first turn: the
        // script waits for it, up to a second, well within the test's deadline.
        RunModal(dlg, [&](HWND hDlg) {
            // The script waits for visibility because a template that starts hidden becomes
            // visible only after the loop has idled.
            RunWhenReady([hDlg] { return ::IsWindowVisible(hDlg) != FALSE; },
                         [&, hDlg] {
                             visibleInLoop = ::IsWindowVisible(hDlg) != FALSE;
                             ::GetWindowRect(hDlg, &rc);
                             MONITORINFO mi{};
                             mi.cbSize = sizeof(mi);
                             ::GetMonitorInfoW(::MonitorFromWindow(hDlg, MONITOR_DEFAULTTONEAREST), &mi);
                             work = mi.rcWork;
                             dlg.EndDialog(IDOK);
                         },
                         ::GetTickCount64() + 1000);
        });
        EXPECT_FALSE(visibleAtInit);
        EXPECT_TRUE(visibleInLoop);  // the hidden template too, once the loop has idled
        // The difference between the dialog's centre and the work area's centre, with halves
        // truncated: a rectangle from 100 to 300 on a work area from 0 to 400 gives 200 − 200 = 0,
        // hence the tolerance of 1.
        int dx = (rc.left + rc.right) / 2 - (work.left + work.right) / 2;
        int dy = (rc.top + rc.bottom) / 2 - (work.top + work.bottom) / 2;
        switch (c.placement) {
        case Centred:
            EXPECT_LE(std::abs(dx), 1);
            EXPECT_LE(std::abs(dy), 1);
            break;
        case AsPlaced:
            // A sum above 2 tells a placed dialog apart from a centred one beyond rounding.
            EXPECT_GT(std::abs(dx) + std::abs(dy), 2);
            break;
        case AtWorkAreaOrigin:
            // These checks first confirm the dialog really is larger than the work area in both
            // directions, so the corner check that follows is meaningful.
            ASSERT_GT(rc.right - rc.left, work.right - work.left);
            ASSERT_GT(rc.bottom - rc.top, work.bottom - work.top);
            EXPECT_EQ(rc.left, work.left);
            EXPECT_EQ(rc.top, work.top);
            break;
        }
    }
}

TEST(TemplatePlacement, CentringFollowsPositionAndPlacementStyles)
{
    // Builds a 26-byte DLGTEMPLATEEX header: version 1 and signature 0xFFFF at offsets 0 and 2,
    // style at 12, and x and y at 18 and 20; all other fields stay zero.
    auto makeEx = [](short x, short y, DWORD style) {
        std::vector<unsigned char> t(26, 0);
        WORD ver = 1, sig = 0xFFFF;
        memcpy(&t[0], &ver, 2);
        memcpy(&t[2], &sig, 2);
        memcpy(&t[12], &style, 4);
        memcpy(&t[18], &x, 2);
        memcpy(&t[20], &y, 2);
        return t;
    };
    // Builds an 18-byte DLGTEMPLATE header with style at offset 0 and x and y at 10 and 12.
    auto makePlain = [](short x, short y, DWORD style) {
        std::vector<unsigned char> t(18, 0);
        memcpy(&t[0], &style, 4);
        memcpy(&t[10], &x, 2);
        memcpy(&t[12], &y, 2);
        return t;
    };
    struct Case
    {
        short x, y;
        DWORD style;
        bool centred;
    };
    const DWORD base = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    // Only a template at 0,0 without DS_CENTER, DS_CENTERMOUSE or DS_ABSALIGN asks the layer to
    // centre it, and each case is checked in both header forms.
    const Case cases[] = {
        {0, 0, base, true},
        {0, 0, base | DS_CENTER, false},
        {0, 0, base | DS_CENTERMOUSE, false},
        {0, 0, base | DS_ABSALIGN, false},
        {5, 0, base, false},
        {0, 5, base, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " style " << std::hex << c.style);
        auto ex = makeEx(c.x, c.y, c.style);
        auto plain = makePlain(c.x, c.y, c.style);
        EXPECT_EQ(AfxTemplateWantsCentering(ex.data(), ex.size()), c.centred);
        EXPECT_EQ(AfxTemplateWantsCentering(plain.data(), plain.size()), c.centred);
    }
    auto shortEx = makeEx(0, 0, base);
    // Twenty bytes cut the extended header off before its y field at offset 20, so the header is
    // rejected, as is a null pointer.
    EXPECT_FALSE(AfxTemplateWantsCentering(shortEx.data(), 20));
    EXPECT_FALSE(AfxTemplateWantsCentering(nullptr, 100));
}

TEST_F(LayerTest, DoModalGivesMinusOneWhenTheDialogCannotBeCreatedOrRun)
{
    {
        // The template resource does not exist, so creation fails before OnInitDialog is ever
        // called.
        CTestDlg dlg(IDD_LAYER_MISSING);
        EXPECT_EQ(dlg.DoModal(), -1);
        EXPECT_EQ(dlg.initCalls, 0);
    }
    {
        CTestDlg dlg;
        dlg.bindMissing = true;  // the first exchange fails: the dialog ends before it is shown
        // Set so the test can show that the failed dialog still clears the main window pointer as
        // it goes.
        testApp.m_pMainWnd = &dlg;
        EXPECT_EQ(dlg.DoModal(), -1);
        EXPECT_EQ(dlg.initCalls, 1);
        EXPECT_EQ(dlg.m_hWnd, nullptr);
        EXPECT_EQ(dlg.m_memo.m_hWnd, nullptr);
        EXPECT_EQ(testApp.m_pMainWnd, nullptr);
    }
    {
        CTestDlg dlg;  // already open: the second run is refused, the first goes on
        INT_PTR nested = 0;
        const INT_PTR result = RunModal(dlg, [&](HWND hDlg) {
            // A second DoModal on a dialog that is already running returns -1 at once, and the
            // outer loop then ends normally on the posted IDOK.
            nested = dlg.DoModal();
            ::PostMessageW(hDlg, WM_COMMAND, IDOK, 0);
        });
        EXPECT_EQ(nested, -1);
        EXPECT_EQ(result, IDOK);
    }
}

TEST_F(LayerTest, DataExchangeBindsMembersToTheirControls)
{
    CTestDlg dlg;
    HWND hMemo = nullptr;
    bool bound = false, routed = false;
    RunModal(dlg, [&](HWND hDlg) {
        hMemo = ::GetDlgItem(hDlg, IDC_T_MEMO);
        bound = dlg.m_memo.m_hWnd == hMemo && CWnd::FromHandlePermanent(hMemo) == &dlg.m_memo &&
                dlg.m_combo.m_hWnd == ::GetDlgItem(hDlg, IDC_T_COMBO) &&
                dlg.m_list.m_hWnd == ::GetDlgItem(hDlg, IDC_T_LIST);
        // The bound control's window procedure is replaced with AfxWndProc, so its messages pass
        // through the layer's maps.
        routed = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hMemo, GWLP_WNDPROC)) == &AfxWndProc;
        // A later exchange finds them bound and changes nothing.
        bound = bound && dlg.UpdateData(TRUE) && dlg.m_memo.m_hWnd == hMemo;
        dlg.EndDialog(IDCANCEL);
    });
    EXPECT_TRUE(bound);
    EXPECT_TRUE(routed);
    // Once the dialog has ended, the member is detached, and the handle no longer maps to any
    // object.
    EXPECT_EQ(dlg.m_memo.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(hMemo), nullptr);
}

TEST_F(LayerTest, CommandsGoThroughTheDialogsMapsThenToTheApplication)
{
    CTestDlg dlg;
    INT_PTR result = RunModal(dlg, [&](HWND hDlg) {
        // BM_CLICK makes the button send BN_CLICKED to the dialog, which reaches OnGo.
        HWND hGo = ::GetDlgItem(hDlg, IDC_T_GO);
        ::SendMessageW(hGo, BM_CLICK, 0, 0);
        ::SendMessageW(hDlg, WM_COMMAND, ID_T_APP_COMMAND, 0);
        ::SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(ID_T_APP_COMMAND, 1), 0);  // from an accelerator
        ::SendMessageW(hDlg, WM_COMMAND, ID_T_LOW_COMMAND, 0);
        ::SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDC_T_EDIT, EN_CHANGE),
                       reinterpret_cast<LPARAM>(::GetDlgItem(hDlg, IDC_T_EDIT)));
        ::PostMessageW(hDlg, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.goClicks, 1);
    // Two commands reach the application, the menu form and the accelerator form with 1 in the
    // high word, while the control-range id and the EN_CHANGE notification do not.
    EXPECT_EQ(testApp.appCommands, 2);
    EXPECT_EQ(testApp.lowCommands, 0);
}

TEST_F(LayerTest, F1AsksForHelpOnTheDialogsContextUnlessAModifierIsHeld)
{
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
        CTestDlg dlg;
        HWND hDlgSeen = nullptr;
        RunModal(dlg, [&](HWND hDlg) {
            hDlgSeen = hDlg;
            HWND hEdit = ::GetDlgItem(hDlg, IDC_T_EDIT);
            ::SetFocus(hEdit);
            // The modifier state is released again after the loop and in TearDown, so a failing
            // case leaves no key held.
            HoldKeys(c.shift, c.ctrl, c.alt);
            TypeKey(VK_F1);
            // Queued after the F1 so the cancel arrives only once the key has been handled.
            RunWhenLooping([hDlg] { ::PostMessageW(hDlg, WM_COMMAND, IDCANCEL, 0); });
        });
        HoldKeys(false, false, false);
        if (!c.requested) {
            EXPECT_TRUE(helpRequests.empty());
            continue;
        }
        ASSERT_EQ(helpRequests.size(), 1u);
        EXPECT_EQ(helpRequests[0].command, static_cast<UINT>(HELP_CONTEXT));
        // The help context is HID_BASE_RESOURCE plus the dialog's template id.
        EXPECT_EQ(helpRequests[0].data, HID_BASE_RESOURCE + IDD_LAYER_TEST);
        EXPECT_EQ(helpRequests[0].helpFile, std::wstring(testApp.m_pszHelpFilePath));
        EXPECT_EQ(helpRequests[0].hWndMain, hDlgSeen);
    }
}

TEST_F(LayerTest, FailedHelpIsReportedInAMessageBox)
{
    MessageBoxCatcher boxes;
    // The help call recorded in helpRequests then reports failure, which the layer turns into a
    // message box.
    helpResult = FALSE;
    CTestDlg dlg;
    RunModal(dlg, [](HWND hDlg) {
        ::SendMessageW(hDlg, WM_COMMAND, ID_HELP, 0);
        ::PostMessageW(hDlg, WM_COMMAND, IDCANCEL, 0);
    });
    ASSERT_EQ(helpRequests.size(), 1u);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, L"Failed to launch help.");
    // The box caption is the application name from the string resource.
    EXPECT_EQ(boxes.boxes()[0].caption, L"Layer Test");
}

TEST_F(LayerTest, ExceptionLeavingAHandlerIsReportedAndTheDialogGoesOn)
{
    MessageBoxCatcher boxes;
    CTestDlg dlg;
    int round = 0;
    // Round 1 throws bad_alloc, which gives "Out of memory."; round 2 throws a runtime_error,
    // which gives the generic text; round 3 returns normally and shows no box.
    dlg.onGo = [&] {
        ++round;
        if (round == 1)
            throw std::bad_alloc();
        if (round == 2)
            throw std::runtime_error("broken");
    };
    INT_PTR result = RunModal(dlg, [](HWND hDlg) {
        for (int i = 0; i < 3; ++i)
            ClickGo(hDlg);
        ::PostMessageW(hDlg, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.goClicks, 3);
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[0].text, L"Out of memory.");
    EXPECT_EQ(boxes.boxes()[1].text, L"An unexpected error occurred.");
}

TEST_F(LayerTest, ExceptionInOnInitDialogEndsTheDialogWithMinusOne)
{
    MessageBoxCatcher boxes;
    CTestDlg dlg;
    dlg.onInit = [] { throw std::bad_alloc(); };
    EXPECT_EQ(dlg.DoModal(), -1);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, L"Out of memory.");
}

TEST_F(LayerTest, MainWindowPointerIsClearedWithTheWindowAndWithTheObject)
{
    {
        // Destroying a CWnd that never had a window still clears m_pMainWnd when it points at that
        // object.
        CWnd never;  // no window ever
        testApp.m_pMainWnd = &never;
    }
    EXPECT_EQ(testApp.m_pMainWnd, nullptr);

    CTestDlg dlg;
    CWnd* duringRun = nullptr;
    RunModal(dlg, [&](HWND) {
        duringRun = AfxGetMainWnd();
        dlg.EndDialog(IDOK);
    });
    EXPECT_EQ(duringRun, &dlg);
    EXPECT_EQ(testApp.m_pMainWnd, nullptr);
}

// The loop ends promptly when EndDialog is called or the window goes, also while
// it waits for a message: -1 when the window went without EndDialog. Nothing is
// left behind that ends the thread's next modal loop early.
TEST_F(LayerTest, ModalLoopEndsPromptlyWithItsDialogOrItsWindow)
{
    struct Case
    {
        const char* what;
        bool destroy;          // else EndDialog(IDOK)
        bool fromOtherThread;  // sent from another thread: while the loop waits
        INT_PTR result;
    };
    const Case cases[] = {
        {"destroyed in a message the loop fetched", true, false, -1},
        {"destroyed in a message sent from another thread", true, true, -1},
        {"ended in a message sent from another thread", false, true, IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTestDlg dlg;
        // The Go handler either destroys the window, which gives -1, or calls EndDialog(IDOK).
        dlg.onGo = [&dlg, &c] {
            if (c.destroy)
                ::DestroyWindow(dlg.m_hWnd);
            else
                dlg.EndDialog(IDOK);
        };
        std::thread sender;
        ULONGLONG started = 0;
        const INT_PTR result = RunModal(dlg, [&](HWND hDlg) {
            started = ::GetTickCount64();
            if (c.fromOtherThread)
                sender = std::thread(ClickGo, hDlg);
            else
                ClickGo(hDlg);
        });
        // Measured before the join, so waiting for the sender is not counted in the loop's exit
        // time.
        const ULONGLONG elapsed = ::GetTickCount64() - started;
        if (sender.joinable())
            sender.join();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(dlg.goClicks, 1);
        EXPECT_LT(elapsed, 500u);  // the test's deadline would end the dialog after 5 s, with -2
        EXPECT_EQ(dlg.m_hWnd, nullptr);
        EXPECT_EQ(testApp.m_pMainWnd, nullptr);

        CTestDlg next;
        // A fresh dialog on the same thread must run and end normally, showing nothing was left
        // behind to end its loop early.
        EXPECT_EQ(RunModal(next, [](HWND hDlg) { CloseAsUser(hDlg, IDC_T_EDIT, VK_RETURN); }), IDOK);
    }
}

// The system may make an input-method window inside the creation of a thread's
// first top-level window; the object being created must not attach to it.
TEST_F(LayerTest, CreationHookPassesOverInputMethodWindows)
{
    WNDCLASSW ime = {};
    ime.style = CS_IME;
    ime.lpfnWndProc = ::DefWindowProcW;
    ime.hInstance = ::GetModuleHandleW(nullptr);
    ime.lpszClassName = L"LayerTestIme";
    ASSERT_NE(::RegisterClassW(&ime), 0);

    CWnd wnd;
    // The hook is armed for the next creation: the IME-class window is created first and must be
    // passed over, so the Static window is the one that attaches to wnd.
    AfxHookWindowCreate(&wnd);
    HWND hIme = ::CreateWindowW(L"LayerTestIme", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, ime.hInstance, nullptr);
    HWND hWnd = ::CreateWindowW(L"Static", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, ime.hInstance, nullptr);
    EXPECT_TRUE(AfxUnhookWindowCreate());
    ASSERT_NE(hIme, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(hIme), nullptr);
    EXPECT_EQ(wnd.m_hWnd, hWnd);

    wnd.DestroyWindow();
    ::DestroyWindow(hIme);
    ::UnregisterClassW(L"LayerTestIme", ime.hInstance);
}

TEST_F(LayerTest, TraceLinesCarryPositionAndCategory)
{
    DebugOutputCatcher output;
    // The line of the first TRACE call below; the second is on the line after it.
    const int line = __LINE__ + 1;
    TRACE(traceAppMsg, 0, "Warning: %s %d.\n", "number", 7);
    // A message without a trailing newline is split at its newline, and each piece gets its own
    // position prefix and a closing newline.
    TRACE(traceAppMsg, 0, "first\nsecond");
    std::string at = std::string(__FILE__) + "(" + std::to_string(line) + ") : AppMsg: ";
    std::string next = std::string(__FILE__) + "(" + std::to_string(line + 1) + ") : AppMsg: ";
    std::vector<std::string> expected = {at + "Warning: number 7.\n", next + "first\n", next + "second\n"};
    EXPECT_EQ(output.lines(), expected);
}

TEST_F(LayerTest, ControlWrappersActOnTheirControls)
{
    CTestDlg dlg;
    RunModal(dlg, [&](HWND) {
        CComboBox& combo = dlg.m_combo;
        // The combo box starts empty, so the indices below are predictable.
        combo.ResetContent();
        EXPECT_EQ(combo.AddString(L"beta"), 0);
        EXPECT_NE(combo.SetItemData(0, 0xBEEF), CB_ERR);
        EXPECT_EQ(combo.GetCount(), 1);
        EXPECT_EQ(combo.GetCurSel(), CB_ERR);
        EXPECT_EQ(combo.SetCurSel(0), 0);
        EXPECT_EQ(combo.GetCurSel(), 0);
        EXPECT_EQ(combo.GetItemData(0), 0xBEEFu);
        // An index out of range returns CB_ERR cast to DWORD_PTR.
        EXPECT_EQ(combo.GetItemData(5), static_cast<DWORD_PTR>(CB_ERR));
        // Starts non-empty so the failed read below proves the output is cleared.
        CString text(L"stale");
        // The return value is the text length, 4 for "beta".
        EXPECT_EQ(combo.GetLBText(0, text), 4);
        EXPECT_EQ(text, L"beta");
        EXPECT_EQ(combo.GetLBText(3, text), CB_ERR);
        EXPECT_TRUE(text.IsEmpty());

        CListBox& list = dlg.m_list;
        list.AddString(L"b");
        list.AddString(L"a");
        EXPECT_EQ(list.GetCount(), 2);
        EXPECT_EQ(list.GetCurSel(), LB_ERR);
        EXPECT_NE(list.SetItemData(1, 77), LB_ERR);
        EXPECT_EQ(list.GetItemData(1), 77u);
        EXPECT_EQ(list.GetItemData(9), static_cast<DWORD_PTR>(LB_ERR));
        // Index 1 being "a" shows the list keeps its items in the order they were added.
        EXPECT_EQ(list.GetText(1, text), 1);
        EXPECT_EQ(text, L"a");
        EXPECT_EQ(list.GetText(-1, text), LB_ERR);
        EXPECT_TRUE(text.IsEmpty());
        list.ResetContent();
        EXPECT_EQ(list.GetCount(), 0);

        // Numbers from a dialog item, as GetDlgItemInt reads them.
        struct IntCase
        {
            const wchar_t* text;
            UINT value;
            BOOL translated;
        };
        // "-5" is read as signed and comes back as the UINT of -5 with success set; empty or
        // non-numeric text gives 0 with success cleared.
        for (const IntCase& c : {IntCase{L"150", 150, TRUE}, IntCase{L"-5", static_cast<UINT>(-5), TRUE},
                                 IntCase{L"", 0, FALSE}, IntCase{L"abc", 0, FALSE}}) {
            dlg.SetDlgItemText(IDC_T_EDIT, c.text);
            // Preset to the opposite of the expected flag, so the check proves the call wrote it.
            BOOL translated = !c.translated;
            EXPECT_EQ(dlg.GetDlgItemInt(IDC_T_EDIT, &translated), c.value) << c.text;
            EXPECT_EQ(translated, c.translated) << c.text;
        }
        // The edit still holds "abc" from the last case, so this call returns 0.
        EXPECT_EQ(dlg.GetDlgItemInt(IDC_T_EDIT), 0u);  // no success flag asked for

        // Whole texts, longer than any fixed buffer, both ways.
        CString longText(L'x', 3000);
        dlg.SetDlgItemText(IDC_T_MEMO, longText);
        CString back;
        EXPECT_EQ(dlg.GetDlgItemText(IDC_T_MEMO, back), 3000);
        EXPECT_EQ(back, longText);
        // An id with no control returns 0 and leaves the output empty.
        EXPECT_EQ(dlg.GetDlgItemText(4242, back), 0);
        EXPECT_TRUE(back.IsEmpty());

        EXPECT_EQ(dlg.m_memo.GetDlgCtrlID(), IDC_T_MEMO);
        dlg.m_memo.SetWindowText(L"memo");
        dlg.m_memo.GetWindowText(back);
        EXPECT_EQ(back, L"memo");
        dlg.EndDialog(IDOK);
    });
}

TEST(Strings, ConcatenationAndEmptiness)
{
    CString s;
    EXPECT_TRUE(s.IsEmpty());
    s += L"display name obtained: ";
    s += static_cast<LPCWSTR>(nullptr);  // a null text adds nothing
    s += CString(L"Panel");
    s += L'!';
    EXPECT_EQ(s, L"display name obtained: Panel!");
    // The length is 23 for the prefix, plus 5 for "Panel" and 1 for the '!', giving 29.
    EXPECT_EQ(s.GetLength(), 29);
    EXPECT_EQ(CString(L"a") + L"b" + CString(L"c"), L"abc");
    EXPECT_EQ(L"x" + CString(L"y"), L"xy");
    EXPECT_EQ(CString(static_cast<LPCWSTR>(nullptr)), L"");
    EXPECT_EQ(wcslen(static_cast<LPCWSTR>(s)), 29u);
    s.Empty();
    EXPECT_TRUE(s.IsEmpty());
    // An emptied string still yields a valid pointer to a terminator.
    EXPECT_EQ(static_cast<LPCWSTR>(s)[0], L'\0');
}

TEST_F(LayerTest, RegistryKeyNamesTheRootAndWritesNothing)
{
    const wchar_t* root = L"Tessaron Layer Test Root";
    // SetRegistryKey records the root and sets the profile name to the application name, but
    // creates no key, so opening the key must fail.
    testApp.SetRegistryKey(root);
    EXPECT_STREQ(testApp.m_pszRegistryKey, root);
    EXPECT_STREQ(testApp.m_pszProfileName, testApp.m_pszAppName);
    HKEY hKey = nullptr;
    EXPECT_NE(::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Tessaron Layer Test Root", 0, KEY_READ, &hKey),
              ERROR_SUCCESS);
}

TEST(ShellAndVisualManager, DefaultManagerIsCreatedFromItsClassAndCleanedUp)
{
    // The default manager is created from the given runtime class, and the instance is of that
    // class and its base.
    CMFCVisualManager::SetDefaultManager(RUNTIME_CLASS(CMFCVisualManagerWindows));
    ASSERT_NE(CMFCVisualManager::GetInstance(), nullptr);
    EXPECT_TRUE(CMFCVisualManager::GetInstance()->IsKindOf(RUNTIME_CLASS(CMFCVisualManagerWindows)));
    EXPECT_TRUE(CMFCVisualManager::GetInstance()->IsKindOf(RUNTIME_CLASS(CMFCVisualManager)));
    // A class that is not a visual manager leaves no instance.
    CMFCVisualManager::SetDefaultManager(RUNTIME_CLASS(CWnd));  // no visual manager: none
    EXPECT_EQ(CMFCVisualManager::GetInstance(), nullptr);
    CMFCVisualManager::SetDefaultManager(RUNTIME_CLASS(CMFCVisualManager));
    // After the default is reset to the base class, cleanup removes the instance.
    ControlBarCleanUp();
    EXPECT_EQ(CMFCVisualManager::GetInstance(), nullptr);

    // afxShellManager points at the live CShellManager only while that object exists.
    EXPECT_EQ(afxShellManager, nullptr);
    {
        CShellManager shell;
        EXPECT_EQ(afxShellManager, &shell);
    }
    EXPECT_EQ(afxShellManager, nullptr);
}

} // namespace
