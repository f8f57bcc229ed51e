/*
 * Implements the shared test helpers, keeping each one's state in file-scope globals, so a second
 * Deadline, MessageBoxCatcher or DebugOutputCatcher replaces the state of the first. Scripts and
 * deadlines run from thread timers, which fire only while the thread's message loop dispatches.
 * Message boxes are caught by a per-thread call-window-return hook. Debug output is caught by a
 * vectored exception handler. Each catcher's constructor clears the earlier records.
 */
#include "LayerTestSupport.h"

#include <utility>

#include "ClassLib.h"

std::vector<HelpRequest> helpRequests;
BOOL helpResult = TRUE;

// Takes the place of the layer's help call: records the request, with a null help file stored as
// an empty string, and answers helpResult.
BOOL AfxCallWinHelp(HWND hWndMain, LPCWSTR lpszHelp, UINT uCommand, DWORD_PTR dwData)
{
    helpRequests.push_back({hWndMain, lpszHelp ? lpszHelp : L"", uCommand, dwData});
    return helpResult;
}

namespace {

std::function<void()> g_script;

void CALLBACK ScriptTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    ::KillTimer(nullptr, id);
    // The timer is killed and the script moved out before it runs, so it fires once, and a script
    // that calls RunWhenLooping queues a fresh one that is not lost.
    std::function<void()> script = std::move(g_script);
    g_script = nullptr;
    if (script)
        script();
}

HHOOK g_boxHook = nullptr;
std::vector<MessageBoxCatcher::Box> g_boxes;

BOOL CALLBACK CollectStatic(HWND hChild, LPARAM lParam)
{
    wchar_t cls[16] = {};
    ::GetClassNameW(hChild, cls, 16);
    std::wstring text = TextOf(hChild);
    // Appends the text of every non-empty Static child, without separators, to the wstring at
    // lParam.
    if (::lstrcmpiW(cls, L"Static") == 0 && !text.empty())
        *reinterpret_cast<std::wstring*>(lParam) += text;
    return TRUE;
}

// A message box has its text once its WM_INITDIALOG has run; that happens once
// per box, whatever the activation does.
LRESULT CALLBACK BoxHook(int code, WPARAM wParam, LPARAM lParam)
{
    auto* cwp = reinterpret_cast<CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && cwp->message == WM_INITDIALOG) {
        wchar_t cls[16] = {};
        ::GetClassNameW(cwp->hwnd, cls, 16);
        // Dialogs owned by a class-library object are skipped, so only plain system dialogs such
        // as message boxes are recorded and closed with IDOK.
        if (::lstrcmpW(cls, L"#32770") == 0 && !CWnd::FromHandlePermanent(cwp->hwnd)) {
            MessageBoxCatcher::Box box{TextOf(cwp->hwnd), L""};
            ::EnumChildWindows(cwp->hwnd, CollectStatic, reinterpret_cast<LPARAM>(&box.text));
            g_boxes.push_back(box);
            ::PostMessageW(cwp->hwnd, WM_COMMAND, IDOK, 0);
        }
    }
    return ::CallNextHookEx(g_boxHook, code, wParam, lParam);
}

std::vector<std::string> g_lines;
DebugOutputCatcher* g_outputCatcher = nullptr;
PVOID g_veh = nullptr;

LONG CALLBACK OutputHandler(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD* rec = info->ExceptionRecord;
    // ExceptionInformation[0] is the byte count and [1] the text, so "abc" with its terminator
    // (length 4) is stored as "abc".
    if (rec->ExceptionCode == DBG_PRINTEXCEPTION_C && rec->NumberParameters >= 2 && rec->ExceptionInformation[1]) {
        const char* text = reinterpret_cast<const char*>(rec->ExceptionInformation[1]);
        size_t len = static_cast<size_t>(rec->ExceptionInformation[0]);
        std::string line(text, len && text[len - 1] == '\0' ? len - 1 : len);
        g_lines.push_back(line);
        if (g_outputCatcher && g_outputCatcher->onLine)
            g_outputCatcher->onLine(line);
    }
    // Continuing the search lets the exception run its usual course after the line is recorded.
    return EXCEPTION_CONTINUE_SEARCH;
}

CDialog* g_deadlineDlg = nullptr;
int g_deadlineResult = 0;
UINT_PTR g_deadlineTimer = 0;

void CALLBACK DeadlineTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    ::KillTimer(nullptr, id);
    // Cleared here so the destructor does not kill a timer that has already fired.
    g_deadlineTimer = 0;
    if (g_deadlineDlg)
        g_deadlineDlg->EndDialog(g_deadlineResult);
}
} // namespace

Deadline::Deadline(CDialog& dlg, UINT ms, int result)
{
    g_deadlineDlg = &dlg;
    g_deadlineResult = result;
    // A null window makes this a thread timer; its id is the only handle to it.
    g_deadlineTimer = ::SetTimer(nullptr, 0, ms, DeadlineTimer);
}

Deadline::~Deadline()
{
    if (g_deadlineTimer)
        ::KillTimer(nullptr, g_deadlineTimer);
    g_deadlineTimer = 0;
    g_deadlineDlg = nullptr;
}

bool UseOwnDesktop()
{
    // The process id makes the desktop name unique per process.
    std::wstring name = L"tessaron-test-" + std::to_wstring(::GetCurrentProcessId());
    HDESK hDesk = ::CreateDesktopW(name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    return hDesk && ::SetThreadDesktop(hDesk);
}

void RunWhenLooping(std::function<void()> script)
{
    g_script = std::move(script);
    ::SetTimer(nullptr, 0, 1, ScriptTimer);
}

void PostKey(HWND hWnd, WPARAM vk)
{
    UINT scan = ::MapVirtualKeyW(static_cast<UINT>(vk), MAPVK_VK_TO_VSC);
    ::PostMessageW(hWnd, WM_KEYDOWN, vk, 1 | (static_cast<LPARAM>(scan) << 16));
    ::PostMessageW(hWnd, WM_KEYUP, vk, 1 | (static_cast<LPARAM>(scan) << 16) | (3u << 30));
}

void TypeKey(WORD vk)
{
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = vk;
    in[0].ki.wScan = in[1].ki.wScan = static_cast<WORD>(::MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(2, in, sizeof(INPUT));
}

void HoldKeys(bool shift, bool ctrl, bool alt)
{
    BYTE keys[256];
    ::GetKeyboardState(keys);
    // Only the three modifier bytes change; 0x80 marks a key as down.
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    keys[VK_CONTROL] = ctrl ? 0x80 : 0;
    keys[VK_MENU] = alt ? 0x80 : 0;
    ::SetKeyboardState(keys);
}

MessageBoxCatcher::MessageBoxCatcher()
{
    g_boxes.clear();
    g_boxHook = ::SetWindowsHookExW(WH_CALLWNDPROCRET, BoxHook, nullptr, ::GetCurrentThreadId());
}

MessageBoxCatcher::~MessageBoxCatcher()
{
    ::UnhookWindowsHookEx(g_boxHook);
    g_boxHook = nullptr;
}

const std::vector<MessageBoxCatcher::Box>& MessageBoxCatcher::boxes() const { return g_boxes; }

DebugOutputCatcher::DebugOutputCatcher()
{
    g_lines.clear();
    g_outputCatcher = this;
    // The 1 puts this handler ahead of any already registered.
    g_veh = ::AddVectoredExceptionHandler(1, OutputHandler);
}

DebugOutputCatcher::~DebugOutputCatcher()
{
    ::RemoveVectoredExceptionHandler(g_veh);
    g_outputCatcher = nullptr;
}

std::vector<std::string> DebugOutputCatcher::lines() const { return g_lines; }

std::wstring ThisExecutableStem()
{
    wchar_t buf[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, buf, MAX_PATH);
    const std::wstring exe = buf;
    return exe.substr(0, exe.rfind(L'.'));
}

std::wstring ThisExecutableName()
{
    const std::wstring stem = ThisExecutableStem();
    // When the stem has no separator, npos plus one wraps to 0 and the whole stem is returned.
    return stem.substr(stem.find_last_of(L"\\/") + 1);
}

std::wstring TextOf(HWND hWnd)
{
    const int n = ::GetWindowTextLengthW(hWnd);
    std::wstring s(static_cast<size_t>(n) + 1, L'\0');
    // One extra unit holds the terminator; the string is then cut to the count actually copied.
    s.resize(static_cast<size_t>(::GetWindowTextW(hWnd, &s[0], n + 1)));
    return s;
}

void FocusControl(HWND hDlg, int id)
{
    ::SendMessageW(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(::GetDlgItem(hDlg, id)), TRUE);
}

INT_PTR RunModalAsMainWindow(CWinApp& app, CDialog& dlg, std::function<void(HWND)> script, UINT ms)
{
    app.m_pMainWnd = &dlg;
    // The deadline lives until DoModal returns; the script is captured by value because the timer
    // runs after this call has begun.
    Deadline deadline(dlg, ms);
    RunWhenLooping([&dlg, script] { script(dlg.m_hWnd); });
    return dlg.DoModal();
}

void CloseAsUser(HWND hDlg, int control, WPARAM key)
{
    if (control == 0) {
        ::PostMessageW(hDlg, WM_SYSCOMMAND, SC_CLOSE, 0);
        return;
    }
    FocusControl(hDlg, control);
    // FocusControl is sent synchronously, so GetFocus already returns the chosen control.
    PostKey(::GetFocus(), key);
}
