// What the driver needs to work another program's dialog from outside: start and
// watch the process, reach its controls by identifier, and report each check.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Prints one PASS or FAIL line per check and counts the failures.
class Checker
{
public:
    bool Check(bool ok, const std::string& what, const std::string& detail = std::string());
    bool Equal(const std::wstring& actual, const std::wstring& expected, const std::string& what);
    bool Equal(long long actual, long long expected, const std::string& what);
    void Note(const std::string& text);
    int Failures() const { return m_failures; }

private:
    int m_failures = 0;
};

// Wide text as UTF-8, with line breaks and other control characters made visible.
std::string Printable(const std::wstring& text);

// A path as CreateProcessW takes it; a Unix path is reached through Wine's drive Z:.
std::wstring ToWindowsPath(const std::wstring& path);

// One child process, ended by the destructor if it is still running.
class ChildProcess
{
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    bool Start(const std::wstring& exePath, std::string* error);
    // The visible top-level window of this process with the given caption, once its
    // thread answers messages; null when none shows up in time or the process ends.
    HWND WaitForWindow(const std::wstring& caption, DWORD timeoutMs);
    bool WaitForExit(DWORD timeoutMs);
    bool HasExited() const;
    DWORD ExitCode() const;

private:
    PROCESS_INFORMATION m_info{};
};

// Waits until the window is destroyed.
bool WaitForWindowGone(HWND window, DWORD timeoutMs);

// Entries of a list box or combo box, as any other process reads them.
struct ListContent
{
    std::vector<std::wstring> texts;
    std::vector<LRESULT> itemData;
    LRESULT selection = -1;
};

// Another process's dialog, reached through window messages only. Every message is
// sent with a timeout; one that gets no answer is reported as a failure.
class RemoteDialog
{
public:
    RemoteDialog(HWND dialog, Checker& checker);

    HWND Handle() const { return m_dialog; }
    HWND Item(int id) const;

    LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT SendToItem(int id, UINT message, WPARAM wParam, LPARAM lParam);

    std::wstring Text(int id);
    ListContent Combo(int id);
    ListContent List(int id);

    // A press of a push button as its own mouse handling makes it: BM_CLICK.
    void Click(int id);
    // Keyboard focus to a control, the way the dialog manager moves it.
    void FocusItem(int id);
    // The window that has the keyboard focus in the dialog's thread, or null.
    HWND Focus() const;
    // Types characters into a control, as keystrokes would deliver them.
    void Type(int id, const std::wstring& characters);
    // Posts a key press (down and up) to a window, through the dialog's message loop.
    void PostKey(HWND window, WPARAM virtualKey);

private:
    HWND m_dialog;
    Checker& m_checker;
};
