// What the Win32 tests of the layer and of the program share: a script that runs
// inside a modal loop, a catcher for message boxes, a catcher for debug output,
// and a stand-in for the help engine.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// Moves the calling thread to a desktop of its own (call before it makes any
// window): focus, activation and typed input then stay within this program,
// whatever else runs on the same display at the same time.
bool UseOwnDesktop();

// Runs script once, from inside the thread's message loop, as soon as the loop
// fetches messages (a thread timer). Call before DoModal.
void RunWhenLooping(std::function<void()> script);

class CDialog;

// Ends dlg with result after ms milliseconds, so that a script that fails to
// close it cannot hang the test. Cancelled when it goes out of scope.
class Deadline
{
public:
    Deadline(CDialog& dlg, UINT ms, int result = -2);
    ~Deadline();
};

class CWinApp;

// Runs dlg modally as app's main window, with script run once from inside its
// loop; a Deadline of ms ends a dialog that the script leaves open.
INT_PTR RunModalAsMainWindow(CWinApp& app, CDialog& dlg, std::function<void(HWND)> script, UINT ms = 5000);

// Moves the focus as the dialog manager does for Tab or a click, so that a push
// button that gets it becomes the default one.
void FocusControl(HWND hDlg, int id);

// Closes the dialog as a user would: with the close box when control is 0, else
// by pressing key with the focus in that control.
void CloseAsUser(HWND hDlg, int control, WPARAM key);

// The whole text of a window.
std::wstring TextOf(HWND hWnd);

// Queues a key press for the window: the loop fetches it as typed input.
void PostKey(HWND hWnd, WPARAM vk);

// Types a key as the keyboard would (through the system's input queue), to
// the window with the focus.
void TypeKey(WORD vk);

// Sets or clears the modifier keys that GetKeyState reports to this thread.
void HoldKeys(bool shift, bool ctrl, bool alt);

// While it lives, every message box of the thread is recorded and closed with
// its first button.
class MessageBoxCatcher
{
public:
    struct Box
    {
        std::wstring caption;
        std::wstring text;
    };
    MessageBoxCatcher();
    ~MessageBoxCatcher();
    const std::vector<Box>& boxes() const;
};

// While it lives, every OutputDebugString line of the process is recorded.
class DebugOutputCatcher
{
public:
    DebugOutputCatcher();
    ~DebugOutputCatcher();
    std::vector<std::string> lines() const;
    // Called for each line as it is written, before the writer goes on.
    std::function<void(const std::string&)> onLine;
};

// The stand-in for the help engine that this test program links in place of
// the layer's: every request is recorded and answered with helpResult.
struct HelpRequest
{
    HWND hWndMain;
    std::wstring helpFile;
    UINT command;
    DWORD_PTR data;
};
extern std::vector<HelpRequest> helpRequests;
extern BOOL helpResult;

// The path of this test program without its extension, and its file name
// without the extension.
std::wstring ThisExecutableStem();
std::wstring ThisExecutableName();
