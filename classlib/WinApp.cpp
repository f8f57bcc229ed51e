/*
 * Implements the thread and application objects and the start-up sequence that drives them. The
 * application object registers itself in a module-wide pointer, which AfxGetApp and AfxGetThread
 * both return. AfxWinInit stores the instance handle and command line in that object and derives
 * its names and help path. AfxWinMain then runs the init, pump and exit steps. The message loop
 * fetches into m_msgCur, offers each message to the window objects along its parent chain and
 * dispatches the rest.
 */
#include "WinApp.h"

#include <new>
#include <string>

#include "ClassLibRes.h"
#include "Trace.h"
#include "Wnd.h"

namespace {

CWinApp* g_pApp = nullptr;
HINSTANCE g_hInstance = nullptr;

// Grows the buffer until the path fits. GetModuleFileNameW returns the full buffer size when it
// truncates, so n < size means the whole path was copied. Starting at MAX_PATH (260), the buffer
// doubles to 520, 1040 and so on. The function gives up with an empty string once a buffer of
// 32768 or more is still too small.
std::wstring ModuleFileName(HINSTANCE hInstance)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = ::GetModuleFileNameW(hInstance, &path[0], static_cast<DWORD>(path.size()));
        if (n == 0)
            return std::wstring();
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        if (path.size() >= 32768)  // the longest path Windows has
            return std::wstring();
        path.resize(path.size() * 2);
    }
}

} // namespace

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
END_MESSAGE_MAP()

BOOL CWinThread::InitInstance() { return FALSE; }

int CWinThread::Run()
{
    // Each PumpMessage call handles one message. After the loop ends on WM_QUIT, m_msgCur holds
    // that message, and the default ExitInstance returns its wParam.
    while (PumpMessage()) {
    }
    return ExitInstance();
}

int CWinThread::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

BOOL CWinThread::PreTranslateMessage(MSG* pMsg)
{
    // From the message's window up through its parents, each object gets its say.
    for (HWND hWnd = pMsg->hwnd; hWnd; hWnd = ::GetParent(hWnd)) {
        // Only windows with a registered object take part; handles that have no object are passed
        // over.
        if (CWnd* pWnd = CWnd::FromHandlePermanent(hWnd))
            if (pWnd->PreTranslateMessage(pMsg))
                return TRUE;
        // The climb stops at the first window that is not a child. GetParent would otherwise step
        // to a top-level window's owner.
        if (!(::GetWindowLongPtrW(hWnd, GWL_STYLE) & WS_CHILD))
            break;
    }
    return FALSE;
}

BOOL CWinThread::PumpMessage()
{
    if (::GetMessageW(&m_msgCur, nullptr, 0, 0) <= 0)
        return FALSE;  // WM_QUIT, or a failure that no retry would mend
    if (!PreTranslateMessage(&m_msgCur)) {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessageW(&m_msgCur);
    }
    return TRUE;
}

CWinApp::CWinApp(LPCWSTR lpszAppName)
{
    // Once a name is given, m_pszAppName is set, so SetCurrentHandles keeps it instead of deriving
    // one.
    if (lpszAppName) {
        m_strAppName = lpszAppName;
        m_pszAppName = m_strAppName;
    }
    // One application object per module: a second one stays unregistered.
    if (!g_pApp) {
        g_pApp = this;
        // Only the registered object clears the global pointer when it dies.
        m_bRegistered = true;
    }
}

CWinApp::~CWinApp()
{
    if (m_bRegistered)
        g_pApp = nullptr;
}

BOOL CWinApp::InitApplication() { return TRUE; }
BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return CWinThread::ExitInstance(); }

HICON CWinApp::LoadIcon(UINT nIDResource) const
{
    return ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nIDResource));
}

void CWinApp::SetRegistryKey(LPCWSTR lpszRegistryKey)
{
    m_strRegistryKey = lpszRegistryKey;
    // The pointer is taken after the assignment, because assigning can move the text.
    m_pszRegistryKey = m_strRegistryKey;
    // Under a registry key, settings are kept per application name.
    m_strProfileName = m_pszAppName;
    // A null application name gives an empty profile name, and SetCurrentHandles then no longer
    // replaces it with the .INI name.
    m_pszProfileName = m_strProfileName;
}

void CWinApp::WinHelp(DWORD_PTR dwData, UINT nCmd)
{
    CWnd* pMainWnd = AfxGetMainWnd();
    HWND hWndMain = pMainWnd ? pMainWnd->m_hWnd : nullptr;
    if (!AfxCallWinHelp(hWndMain, m_pszHelpFilePath, nCmd, dwData))
        AfxMessageBox(L"Failed to launch help.");
}

void CWinApp::OnHelp()
{
    CWnd* pMainWnd = AfxGetMainWnd();
    // Nothing happens without a live main window. The window's WM_COMMANDHELP handler chooses the
    // help context.
    if (pMainWnd && pMainWnd->m_hWnd)
        pMainWnd->SendMessage(WM_COMMANDHELP, 0, 0);
}

void CWinApp::SetCurrentHandles()
{
    std::wstring path = ModuleFileName(m_hInstance);
    // For C:\Tools\app.v2.exe, the name starts after the last backslash, and the last dot comes
    // before "exe". The name is then "app.v2" and the help path "C:\Tools\app.v2.HLP". A dot that
    // appears only in a folder name (dot < nameStart) is not taken as an extension. An empty path
    // gives an empty name and the help path ".HLP".
    size_t nameStart = path.find_last_of(L"\\/");
    nameStart = nameStart == std::wstring::npos ? 0 : nameStart + 1;
    size_t dot = path.find_last_of(L'.');
    size_t stemEnd = dot == std::wstring::npos || dot < nameStart ? path.size() : dot;

    m_strExeName = path.substr(nameStart, stemEnd - nameStart);
    m_pszExeName = m_strExeName;
    m_strHelpFilePath = path.substr(0, stemEnd) + L".HLP";
    m_pszHelpFilePath = m_strHelpFilePath;

    if (!m_pszAppName) {
        CString title;
        // If the AFX_IDS_APP_TITLE string is missing, LoadString fails and the executable's stem
        // names the application.
        m_strAppName = title.LoadString(AFX_IDS_APP_TITLE) ? title : m_strExeName;
        m_pszAppName = m_strAppName;
    }
    if (!m_pszProfileName) {
        // Applies only while SetRegistryKey has not set a profile name.
        m_strProfileName = m_strExeName + L".INI";
        m_pszProfileName = m_strProfileName;
    }
}

CWinApp* AfxGetApp() { return g_pApp; }
CWinThread* AfxGetThread() { return g_pApp; }

CWnd* AfxGetMainWnd()
{
    CWinThread* pThread = AfxGetThread();
    return pThread ? pThread->GetMainWnd() : nullptr;
}

// Before AfxWinInit runs, the handle is the process's executable module.
HINSTANCE AfxGetInstanceHandle() { return g_hInstance ? g_hInstance : ::GetModuleHandleW(nullptr); }
HINSTANCE AfxGetResourceHandle() { return AfxGetInstanceHandle(); }

BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE, LPWSTR lpCmdLine, int nCmdShow)
{
    g_hInstance = hInstance;
    // Without an application object, only the instance handle is stored.
    if (CWinApp* pApp = AfxGetApp()) {
        pApp->m_hInstance = hInstance;
        pApp->m_lpCmdLine = lpCmdLine;
        pApp->m_nCmdShow = nCmdShow;
        pApp->SetCurrentHandles();
    }
    return TRUE;
}


int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow)
{
    int nReturnCode = -1;
    CWinApp* pApp = AfxGetApp();
    if (!pApp) {
        TRACE(traceAppMsg, 0, "Error: no application object.\n");
        return nReturnCode;
    }
    try {
        if (AfxWinInit(hInstance, hPrevInstance, lpCmdLine, nCmdShow) && pApp->InitApplication()) {
            // When InitInstance returns FALSE, the program ends without a message loop, and any
            // main window left open is destroyed first.
            if (!pApp->InitInstance()) {
                if (pApp->m_pMainWnd) {
                    TRACE(traceAppMsg, 0, "Warning: Destroying non-NULL m_pMainWnd\n");
                    pApp->m_pMainWnd->DestroyWindow();
                    pApp->m_pMainWnd = nullptr;
                }
                // Its result becomes the exit code. With the default ExitInstance this is the
                // wParam of m_msgCur, which is zero when no message was ever fetched.
                nReturnCode = pApp->ExitInstance();
            } else {
                nReturnCode = pApp->Run();
            }
        }
    } catch (const std::exception& e) {
        // Start-up outside any message handler: report it the same way and end.
        AfxReportHandlerException(&e);
        nReturnCode = -1;
    } catch (...) {
        AfxReportHandlerException(nullptr);
        nReturnCode = -1;
    }
    return nReturnCode;
}

int AfxMessageBox(LPCWSTR lpszText, UINT nType)
{
    CWinApp* pApp = AfxGetApp();
    CWnd* pMainWnd = AfxGetMainWnd();
    // The owner is the main window's last active popup, so the box sits over an open dialog. With
    // no live main window, the box has no owner.
    HWND hWndOwner = pMainWnd && ::IsWindow(pMainWnd->m_hWnd) ? ::GetLastActivePopup(pMainWnd->m_hWnd) : nullptr;
    LPCWSTR caption = pApp && pApp->m_pszAppName ? pApp->m_pszAppName : L"";
    return ::MessageBoxW(hWndOwner, lpszText ? lpszText : L"", caption, nType);
}
