/*
 * Drives another process's dialog from outside and reports what it finds. ChildProcess starts the
 * program, then polls for its captioned window until the window's thread answers a message.
 * RemoteDialog reads and works that window's controls through timed window messages. Every message
 * that gets no answer becomes a FAIL line through the shared Checker, which keeps a running count
 * of failures. The message calls need the HWND that WaitForWindow returns, so the process must be
 * started and found first.
 */
#include "DriverSupport.h"

#include <cstdio>
#include <cwchar>

namespace
{
// Long enough for a slow first start under Wine, short enough to end a hung run.
constexpr UINT kAnswerTimeoutMs = 5000;

std::string Utf8(const std::wstring& text)
{
    // The early return avoids the size query, since a zero length makes the conversion call fail.
    if (text.empty())
        return std::string();
    // The first call, with no buffer, returns the number of UTF-8 bytes, and the second fills a
    // string of exactly that size.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], size,
                        nullptr, nullptr);
    return out;
}

// Carries the process id and caption into the EnumWindows callback and brings the match back in
// found.
struct WindowSearch
{
    DWORD processId;
    const std::wstring* caption;
    HWND found;
};

BOOL CALLBACK FindWindowOfProcess(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    // Returning TRUE goes on to the next top-level window, so windows of other processes and
    // hidden ones are passed over.
    if (processId != search->processId || !IsWindowVisible(window))
        return TRUE;
    wchar_t caption[256] = {};
    // The caption is read into a fixed 256-character buffer and compared by value with the wanted
    // caption.
    GetWindowTextW(window, caption, 256);
    if (*search->caption != caption)
        return TRUE;
    search->found = window;
    // FALSE ends the enumeration at the first match.
    return FALSE;
}
} // namespace

// Returns ok so that callers can stop at the first failed step. The flush keeps the lines in order
// even if the run hangs or is killed.
bool Checker::Check(bool ok, const std::string& what, const std::string& detail)
{
    if (!ok)
        ++m_failures;
    std::printf("%s: %s%s%s\n", ok ? "PASS" : "FAIL", what.c_str(), detail.empty() ? "" : " -- ",
                detail.c_str());
    std::fflush(stdout);
    return ok;
}

bool Checker::Equal(const std::wstring& actual, const std::wstring& expected, const std::string& what)
{
    if (actual == expected)
        return Check(true, what);
    // Both sides go through Printable, so differences in CR, LF or control characters show up in
    // the message.
    return Check(false, what, "expected \"" + Printable(expected) + "\", got \"" + Printable(actual) + "\"");
}

bool Checker::Equal(long long actual, long long expected, const std::string& what)
{
    if (actual == expected)
        return Check(true, what);
    return Check(false, what, "expected " + std::to_string(expected) + ", got " + std::to_string(actual));
}

void Checker::Note(const std::string& text)
{
    std::printf("NOTE: %s\n", text.c_str());
    std::fflush(stdout);
}

std::string Printable(const std::wstring& text)
{
    std::wstring shown;
    for (wchar_t c : text)
    {
        // Backslashes are doubled so a literal backslash cannot be read as an escape. For example,
        // L"a\r\n" prints as a\r\n, and character 0x07 prints as \x07.
        if (c == L'\r')
            shown += L"\\r";
        else if (c == L'\n')
            shown += L"\\n";
        else if (c == L'\\')
            shown += L"\\\\";
        else if (c < 0x20)
        {
            wchar_t code[8];
            // "\x1F" takes four characters plus the terminator, so it fits in 8.
            swprintf(code, 8, L"\\x%02X", static_cast<unsigned>(c));
            shown += code;
        }
        else
            shown += c;
    }
    return Utf8(shown);
}

std::wstring ToWindowsPath(const std::wstring& path)
{
    std::wstring out = path;
    for (wchar_t& c : out)
    {
        if (c == L'/')
            c = L'\\';
    }
    if (!out.empty() && out[0] == L'\\' && (out.size() < 2 || out[1] != L'\\'))
        out = L"Z:" + out;
    return out;
}

ChildProcess::~ChildProcess()
{
    if (m_info.hProcess)
    {
        // Only a run that already failed leaves the program running.
        if (!HasExited())
        {
            // Exit code 99 marks a forced end, and the wait lets the process go before its handles
            // are closed.
            TerminateProcess(m_info.hProcess, 99);
            WaitForSingleObject(m_info.hProcess, 5000);
        }
        CloseHandle(m_info.hThread);
        CloseHandle(m_info.hProcess);
    }
}

bool ChildProcess::Start(const std::wstring& exePath, std::string* error)
{
    // The quotes pass a path with spaces as a single argument 0, and CreateProcessW needs a
    // writable command-line buffer.
    std::wstring commandLine = L"\"" + exePath + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    if (!CreateProcessW(exePath.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &m_info))
    {
        *error = "CreateProcessW failed with error " + std::to_string(GetLastError()) + " for \"" +
                 Printable(exePath) + "\"";
        // Clearing the handles stops the destructor from acting on a process that never started.
        m_info = PROCESS_INFORMATION{};
        return false;
    }
    return true;
}

HWND ChildProcess::WaitForWindow(const std::wstring& caption, DWORD timeoutMs)
{
    // The do-while searches at least once, even when timeoutMs is 0.
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    do
    {
        WindowSearch search{m_info.dwProcessId, &caption, nullptr};
        EnumWindows(FindWindowOfProcess, reinterpret_cast<LPARAM>(&search));
        if (search.found)
        {
            // The dialog is shown after its initialisation; an answer to a sent
            // message means its thread has come back to the message loop.
            DWORD_PTR ignored = 0;
            // SMTO_ABORTIFHUNG gives up at once on a hung thread; otherwise the call waits up to
            // kAnswerTimeoutMs.
            if (SendMessageTimeoutW(search.found, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &ignored))
                return search.found;
        }
        // A process that has ended gives null right away instead of waiting out the deadline.
        if (HasExited())
            return nullptr;
        Sleep(50);
    } while (GetTickCount64() < deadline);
    return nullptr;
}

bool ChildProcess::WaitForExit(DWORD timeoutMs)
{
    return WaitForSingleObject(m_info.hProcess, timeoutMs) == WAIT_OBJECT_0;
}

bool ChildProcess::HasExited() const
{
    return WaitForSingleObject(m_info.hProcess, 0) == WAIT_OBJECT_0;
}

DWORD ChildProcess::ExitCode() const
{
    DWORD code = 0;
    GetExitCodeProcess(m_info.hProcess, &code);
    return code;
}

bool WaitForWindowGone(HWND window, DWORD timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (IsWindow(window))
    {
        if (GetTickCount64() >= deadline)
            return false;
        Sleep(20);
    }
    return true;
}

RemoteDialog::RemoteDialog(HWND dialog, Checker& checker) : m_dialog(dialog), m_checker(checker)
{
}

HWND RemoteDialog::Item(int id) const
{
    return GetDlgItem(m_dialog, id);
}

LRESULT RemoteDialog::Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    // A failed send is reported once and yields 0, which callers then read as empty text or a zero
    // count.
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &result))
    {
        char detail[96];
        std::snprintf(detail, sizeof(detail), "message 0x%04X to window %p, error %lu", message,
                      static_cast<void*>(window), GetLastError());
        m_checker.Check(false, "the dialog answers", detail);
        return 0;
    }
    return static_cast<LRESULT>(result);
}

LRESULT RemoteDialog::SendToItem(int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Send(Item(id), message, wParam, lParam);
}

std::wstring RemoteDialog::Text(int id)
{
    // The buffer holds length plus the terminator, and WM_GETTEXT returns the number of characters
    // copied without it. For example, a length of 5 gives a 6-slot buffer and copied is 5.
    const LRESULT length = SendToItem(id, WM_GETTEXTLENGTH, 0, 0);
    std::vector<wchar_t> buffer(static_cast<size_t>(length > 0 ? length : 0) + 1, L'\0');
    const LRESULT copied = SendToItem(id, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    return std::wstring(buffer.data(), static_cast<size_t>(copied > 0 ? copied : 0));
}

namespace
{
// One table of messages per control kind lets ReadList serve both combo boxes and list boxes.
struct ListMessages
{
    UINT count, textLength, text, itemData, selection;
};
constexpr ListMessages kComboMessages{CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT, CB_GETITEMDATA, CB_GETCURSEL};
constexpr ListMessages kListMessages{LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT, LB_GETITEMDATA, LB_GETCURSEL};

ListContent ReadList(RemoteDialog& dialog, int id, const ListMessages& m)
{
    ListContent content;
    const LRESULT count = dialog.SendToItem(id, m.count, 0, 0);
    // A count of CB_ERR or LB_ERR (-1), or 0 from a failed send, runs no iterations.
    for (LRESULT i = 0; i < count; ++i)
    {
        const LRESULT length = dialog.SendToItem(id, m.textLength, i, 0);
        std::vector<wchar_t> buffer(static_cast<size_t>(length > 0 ? length : 0) + 1, L'\0');
        const LRESULT copied = dialog.SendToItem(id, m.text, i, reinterpret_cast<LPARAM>(buffer.data()));
        content.texts.emplace_back(buffer.data(), static_cast<size_t>(copied > 0 ? copied : 0));
        content.itemData.push_back(dialog.SendToItem(id, m.itemData, i, 0));
    }
    // With nothing selected, this is -1, the CB_ERR or LB_ERR value.
    content.selection = dialog.SendToItem(id, m.selection, 0, 0);
    return content;
}
} // namespace

ListContent RemoteDialog::Combo(int id)
{
    return ReadList(*this, id, kComboMessages);
}

ListContent RemoteDialog::List(int id)
{
    return ReadList(*this, id, kListMessages);
}

void RemoteDialog::Click(int id)
{
    SendToItem(id, BM_CLICK, 0, 0);
}

void RemoteDialog::FocusItem(int id)
{
    // With lParam TRUE, wParam is the control's handle, so the dialog manager moves the focus and
    // updates the default button itself.
    Send(m_dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(id)), TRUE);
}

HWND RemoteDialog::Focus() const
{
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    // GetGUIThreadInfo takes the other process's thread id, so the focus is read without sending a
    // message.
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(m_dialog, nullptr), &info))
        return nullptr;
    return info.hwndFocus;
}

void RemoteDialog::Type(int id, const std::wstring& characters)
{
    for (wchar_t c : characters)
        SendToItem(id, WM_CHAR, c, 1);
}

void RemoteDialog::PostKey(HWND window, WPARAM virtualKey)
{
    // The scan code goes in bits 16 to 23 and bit 0 carries the repeat count. The key-up also sets
    // bit 30 (the key was down) and bit 31 (the key is being released).
    const LPARAM scanCode = static_cast<LPARAM>(MapVirtualKeyW(static_cast<UINT>(virtualKey), MAPVK_VK_TO_VSC)) << 16;
    // The messages are posted, not sent, so they reach the window through its queue, and no answer
    // is awaited or checked.
    PostMessageW(window, WM_KEYDOWN, virtualKey, scanCode | 1);
    PostMessageW(window, WM_KEYUP, virtualKey, scanCode | 1 | (LPARAM{1} << 30) | (LPARAM{1} << 31));
}
