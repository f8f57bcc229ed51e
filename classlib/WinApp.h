// The thread and application objects, and the program's start-up.
//
// One CWinApp object per module: its constructor registers it as the current
// application and thread. wWinMain (AppMain.cpp) hands over to AfxWinMain,
// which initialises the object (AfxWinInit), then calls InitApplication and
// InitInstance; when InitInstance returns FALSE it skips Run and returns
// ExitInstance's result as the process exit code.
#pragma once

#include <windows.h>

#include "CmdTarget.h"
#include "Strings.h"

class CWnd;

class CWinThread : public CCmdTarget
{
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread() = default;

    CWnd* m_pMainWnd = nullptr;  // cleared when that window is destroyed or its object dies
    MSG m_msgCur{};              // the last message the thread's pump fetched

    virtual BOOL InitInstance();
    virtual int Run();
    virtual int ExitInstance();  // default: the wParam of the last message fetched
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Fetches one message into m_msgCur and dispatches it unless pre-translated;
    // FALSE on WM_QUIT.
    virtual BOOL PumpMessage();
    virtual CWnd* GetMainWnd() { return m_pMainWnd; }
};

class CWinApp : public CWinThread
{
    DECLARE_DYNAMIC(CWinApp)
public:
    // lpszAppName null: the name comes from the string AFX_IDS_APP_TITLE, else
    // from the executable's file name without its extension.
    explicit CWinApp(LPCWSTR lpszAppName = nullptr);
    ~CWinApp() override;

    HINSTANCE m_hInstance = nullptr;
    LPWSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    LPCWSTR m_pszAppName = nullptr;
    LPCWSTR m_pszExeName = nullptr;
    LPCWSTR m_pszHelpFilePath = nullptr;  // the executable's path with the extension ".HLP"
    LPCWSTR m_pszProfileName = nullptr;
    LPCWSTR m_pszRegistryKey = nullptr;   // null until SetRegistryKey

    virtual BOOL InitApplication();
    BOOL InitInstance() override;
    int ExitInstance() override;

    HICON LoadIcon(UINT nIDResource) const;

    // Names the per-user settings root HKEY_CURRENT_USER\Software\<key>\<app name>.
    // Writes nothing: keys are opened only when a profile value is written.
    void SetRegistryKey(LPCWSTR lpszRegistryKey);

    // Asks the help engine for help on the help file. "Failed to launch help."
    // when the engine fails.
    virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);

    // F1's command: asks the main window to request help for its context.
    afx_msg void OnHelp();

    // Module, command line, names and help path; called by AfxWinInit.
    void SetCurrentHandles();

private:
    CString m_strAppName, m_strExeName, m_strHelpFilePath, m_strProfileName, m_strRegistryKey;
    bool m_bRegistered = false;

    DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
CWinThread* AfxGetThread();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();

BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow);
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow);

// A message box captioned with the application's name, owned by the main window.
int AfxMessageBox(LPCWSTR lpszText, UINT nType = MB_OK);

// The call into the Windows help engine, in its own file so that a test program
// can link a stand-in in its place.
BOOL AfxCallWinHelp(HWND hWndMain, LPCWSTR lpszHelp, UINT uCommand, DWORD_PTR dwData);
