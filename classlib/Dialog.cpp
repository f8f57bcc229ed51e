/*
 * Runs modal dialogs without the system's modal loop. DoModal loads the template, hooks creation
 * so the new window attaches to this object, creates it modeless, and pumps messages until
 * m_bContinueModal drops. EndDialog lowers that flag on a normal end and PostNcDestroy lowers it
 * when the window goes some other way. The dialog procedure only forwards WM_INITDIALOG to
 * HandleInitDialog, which runs OnInitDialog and may centre the window. Commands no map handles
 * pass on to the thread and then the application.
 */
#include "Dialog.h"

#include <cstring>

#include "ClassLibRes.h"
#include "WinApp.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)
IMPLEMENT_DYNAMIC(CDialogEx, CDialog)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CDialogEx, CDialog)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate), m_lpszTemplateName(MAKEINTRESOURCEW(nIDTemplate)), m_pParentWnd(pParentWnd)
{
}

// Only an integer id yields a help id; a string name leaves m_nIDHelp at 0.
CDialog::CDialog(LPCWSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd)
{
    if (IS_INTRESOURCE(lpszTemplateName))
        m_nIDHelp = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
}

bool AfxTemplateWantsCentering(const void* pTemplate, size_t cbTemplate)
{
    auto bytes = static_cast<const unsigned char*>(pTemplate);
    auto read16 = [&](size_t at) { WORD v; std::memcpy(&v, bytes + at, sizeof(v)); return v; };
    auto read32 = [&](size_t at) { DWORD v; std::memcpy(&v, bytes + at, sizeof(v)); return v; };
    if (!bytes || cbTemplate < 4)
        return false;
    DWORD style;
    short x, y;
    // DLGTEMPLATEEX begins with version 1 and signature 0xFFFF, with style at byte 12 and x, y at
    // 18 and 20; a plain DLGTEMPLATE has style at 0 and x, y at 10 and 12. The size checks of 22
    // and 14 bytes cover each read.
    if (read16(0) == 1 && read16(2) == 0xFFFF) {  // DLGTEMPLATEEX
        if (cbTemplate < 22)
            return false;
        style = read32(12);
        x = static_cast<short>(read16(18));
        y = static_cast<short>(read16(20));
    } else {
        if (cbTemplate < 14)
            return false;
        style = read32(0);
        x = static_cast<short>(read16(10));
        y = static_cast<short>(read16(12));
    }
    return x == 0 && y == 0 && !(style & (DS_CENTER | DS_CENTERMOUSE | DS_ABSALIGN));
}

INT_PTR CDialog::DoModal()
{
    HINSTANCE hInst = AfxGetResourceHandle();
    HRSRC hResource = m_lpszTemplateName ? ::FindResourceW(hInst, m_lpszTemplateName, MAKEINTRESOURCEW(5)) : nullptr;
    HGLOBAL hTemplate = hResource ? ::LoadResource(hInst, hResource) : nullptr;
    auto pTemplate = hTemplate ? static_cast<LPCDLGTEMPLATEW>(::LockResource(hTemplate)) : nullptr;
    // An object that already owns a window cannot run a second modal loop.
    if (!pTemplate || m_hWnd)
        return -1;
    m_bAutoCenter = AfxTemplateWantsCentering(pTemplate, ::SizeofResource(hInst, hResource));

    // Owner: the given parent, else the main window when that is another one.
    HWND hWndParent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    if (!hWndParent) {
        CWnd* pMainWnd = AfxGetMainWnd();
        if (pMainWnd && pMainWnd != this)
            hWndParent = pMainWnd->m_hWnd;
    }
    // The owner is re-enabled afterwards only if this call disabled it.
    bool bEnableParent = hWndParent && ::IsWindowEnabled(hWndParent);
    if (bEnableParent)
        ::EnableWindow(hWndParent, FALSE);

    m_nModalResult = -1;
    m_bContinueModal = true;
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateDialogIndirectParamW(hInst, pTemplate, hWndParent, AfxDlgProc, 0);
    AfxUnhookWindowCreate();
    if (hWnd && m_hWnd != hWnd) {  // never reached this object: it cannot run
        ::DestroyWindow(hWnd);
        hWnd = nullptr;
    }

    if (hWnd) {
        CWinThread* pThread = AfxGetThread();
        bool bShown = false;
        // The loop also stops on WM_QUIT, a GetMessage error, or a thread pump that reports the
        // end of the message queue.
        while (m_bContinueModal) {
            MSG msg;
            // At the first idle moment, show a dialog that its template left hidden.
            if (!bShown && !::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
                if (!::IsWindowVisible(m_hWnd)) {
                    ShowWindow(SW_SHOWNORMAL);
                    UpdateWindow();
                }
                bShown = true;
            }
            if (!pThread) {
                // Without a thread object, IsDialogMessage still gives the dialog its Tab and
                // arrow-key handling.
                if (::GetMessageW(&msg, nullptr, 0, 0) <= 0)
                    break;
                if (!::IsDialogMessageW(m_hWnd, &msg)) {
                    ::TranslateMessage(&msg);
                    ::DispatchMessageW(&msg);
                }
            } else if (!pThread->PumpMessage()) {
                ::PostQuitMessage(static_cast<int>(pThread->m_msgCur.wParam));  // leave WM_QUIT to the outer loop
                break;
            }
        }
    }
    m_bContinueModal = false;

    if (bEnableParent)
        ::EnableWindow(hWndParent, TRUE);
    // Activation goes back to the owner before the window is destroyed.
    if (hWndParent && ::GetActiveWindow() == m_hWnd)
        ::SetActiveWindow(hWndParent);
    if (m_hWnd) {
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
        DestroyWindow();
    }
    if (m_hWnd)  // the window would not go: forget it anyway
        UnsubclassWindow();
    // A dialog that never ran returns -1, whatever EndDialog may have set.
    return hWnd ? m_nModalResult : -1;
}

void CDialog::EndDialog(int nResult)
{
    // The result is stored even when the loop has already stopped, so a later call overwrites it.
    m_nModalResult = nResult;
    if (m_bContinueModal) {
        m_bContinueModal = false;
        // The posted WM_NULL gives a waiting GetMessage something to return, so the loop re-reads
        // the flag.
        PostMessage(WM_NULL);  // wakes the loop when ended from outside a message
    }
}

void CDialog::PostNcDestroy()
{
    // The loop has no window left to run. The result stays -1, as DoModal set it;
    // the wake-up counts when the window went while the loop waited for a message.
    if (m_bContinueModal) {
        m_bContinueModal = false;
        ::PostThreadMessageW(::GetCurrentThreadId(), WM_NULL, 0, 0);
    }
    CWnd::PostNcDestroy();
}

BOOL CDialog::OnInitDialog()
{
    // UpdateData(FALSE) copies member values into the controls.
    if (!UpdateData(FALSE)) {
        EndDialog(-1);
        return FALSE;
    }
    return TRUE;
}

BOOL CDialog::HandleInitDialog()
{
    BOOL bResult = FALSE;
    // A failure reported by AfxGuard around OnInitDialog ends the dialog with -1.
    if (!AfxGuard([&] { bResult = OnInitDialog(); })) {
        EndDialog(-1);
        return FALSE;
    }
    // Centring comes after OnInitDialog and only when the template left the position to the
    // program.
    if (m_bAutoCenter && m_hWnd)
        CenterWindow();
    return bResult;
}

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM)
{
    // FALSE leaves every other message to the default dialog processing.
    if (message != WM_INITDIALOG)
        return FALSE;
    CDialog* pDlg = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hWnd));
    // When no CDialog is attached, TRUE lets the system set the default focus.
    return pDlg ? pDlg->HandleInitDialog() : TRUE;
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    // A multi-line edit box keeps Escape for itself; the dialog still closes on
    // it, unless its own Cancel button is disabled.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_CANCEL) &&
        (::GetWindowLongPtrW(pMsg->hwnd, GWL_STYLE) & ES_MULTILINE) && ::IsChild(m_hWnd, pMsg->hwnd)) {
        // Eight units hold "Edit" and its terminator; a longer class name is cut off and cannot
        // compare equal.
        wchar_t className[8] = {};
        ::GetClassNameW(pMsg->hwnd, className, 8);
        if (::lstrcmpiW(className, L"Edit") == 0) {
            HWND hItem = ::GetDlgItem(m_hWnd, IDCANCEL);
            // A dialog without a Cancel button closes as if the button were enabled.
            if (!hItem || ::IsWindowEnabled(hItem)) {
                SendMessage(WM_COMMAND, IDCANCEL, 0);
                return TRUE;
            }
        }
    }
    return PreTranslateInput(pMsg);
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode)
{
    if (CWnd::OnCmdMsg(nID, nCode))
        return TRUE;
    // Only plain commands from the command-id range travel on.
    if (nCode != CN_COMMAND || nID < 0x8000 || nID >= 0xF000)
        return FALSE;
    CWinThread* pThread = AfxGetThread();
    if (pThread && pThread->OnCmdMsg(nID, nCode))
        return TRUE;
    CWinApp* pApp = AfxGetApp();
    // The application's map is skipped when it is the thread object already asked.
    return pApp && static_cast<CWinThread*>(pApp) != pThread && pApp->OnCmdMsg(nID, nCode);
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::OnCommandHelp(DWORD_PTR dwContext)
{
    if (dwContext == 0 && m_nIDHelp != 0)
        dwContext = HID_BASE_RESOURCE + m_nIDHelp;
    CWinApp* pApp = AfxGetApp();
    if (dwContext == 0 || !pApp)
        return FALSE;
    pApp->WinHelp(dwContext, HELP_CONTEXT);
    return TRUE;
}
