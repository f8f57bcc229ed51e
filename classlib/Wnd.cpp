/*
 * Binds window handles to CWnd objects and routes the windows' messages through the objects'
 * message maps. Attach adds an entry to a handle-to-object map and Detach removes it.
 * SubclassWindow also swaps the window procedure for AfxWndProc, which finds the object and calls
 * WindowProc; UnsubclassWindow restores the saved procedure. Windows that the library creates are
 * bound during creation by a CBT hook, which AfxHookWindowCreate arms and AfxUnhookWindowCreate
 * removes. On WM_NCDESTROY the object gives back the procedure and forgets the handle.
 */
#include "Wnd.h"

#include <new>
#include <unordered_map>

#include "ClassLibRes.h"
#include "Controls.h"
#include "Gdi.h"
#include "WinApp.h"

// Everything here runs on the one user-interface thread.
namespace {

// The map is built on first use, so it does not depend on the order in which static objects of
// different files are initialised.
std::unordered_map<HWND, CWnd*>& PermanentMap()
{
    static std::unordered_map<HWND, CWnd*> map;
    return map;
}

MSG g_lastSentMsg{};        // the message being handled, for Default()
HHOOK g_hHookCreate = nullptr;
CWnd* g_pWndInit = nullptr;  // the object that the next created window attaches to

LRESULT CALLBACK CbtFilterHook(int code, WPARAM wParam, LPARAM lParam)
{
    // The system's input-method windows can be made first, inside the creation of
    // a thread's first top-level window: they are not the window being created.
    const HWND hWnd = reinterpret_cast<HWND>(wParam);
    // g_pWndInit is cleared before subclassing. Any later creation, nested or not, therefore
    // passes through untouched until the hook is armed again.
    if (code == HCBT_CREATEWND && g_pWndInit && !(::GetClassLongPtrW(hWnd, GCL_STYLE) & CS_IME)) {
        CWnd* pWnd = g_pWndInit;
        g_pWndInit = nullptr;
        // Left unattached on failure: the creator sees that and gives up.
        AfxGuard([&] { pWnd->SubclassWindow(hWnd); });
    }
    // The result of the hook chain is returned unchanged, so this hook never cancels a creation
    // itself.
    return ::CallNextHookEx(g_hHookCreate, code, wParam, lParam);
}

} // namespace

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
    ON_WM_HELPINFO()
    ON_WM_NCDESTROY()
    ON_MESSAGE(WM_COMMANDHELP, &CWnd::OnCommandHelpMsg)
END_MESSAGE_MAP()

void AfxHookWindowCreate(CWnd* pWnd)
{
    // The hook is installed once for the thread. Arming it again before unhooking only replaces
    // the target object.
    if (!g_hHookCreate)
        g_hHookCreate = ::SetWindowsHookExW(WH_CBT, CbtFilterHook, nullptr, ::GetCurrentThreadId());
    g_pWndInit = pWnd;
}

bool AfxUnhookWindowCreate()
{
    // The hook clears g_pWndInit when it takes the object. True therefore means a creation reached
    // the hook, not that subclassing succeeded. The hook is removed in either case.
    bool attached = g_pWndInit == nullptr;
    g_pWndInit = nullptr;
    if (g_hHookCreate) {
        ::UnhookWindowsHookEx(g_hHookCreate);
        g_hHookCreate = nullptr;
    }
    return attached;
}

void AfxReportHandlerException(const std::exception* pException)
{
    // A bad_alloc gets its own message. Any other exception, or a null pointer for an unknown one,
    // gets the generic message.
    if (pException && dynamic_cast<const std::bad_alloc*>(pException))
        AfxMessageBox(L"Out of memory.", MB_OK | MB_ICONEXCLAMATION);
    else
        AfxMessageBox(L"An unexpected error occurred.", MB_OK | MB_ICONEXCLAMATION);
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    // A window still routed here but no longer in the map gets plain default processing.
    if (!pWnd)
        return ::DefWindowProcW(hWnd, message, wParam, lParam);

    // The outer message is saved and restored, so after a nested SendMessage returns, Default()
    // again sees the message being handled.
    MSG saved = g_lastSentMsg;
    // Only the handle, message and parameters are recorded; the time and cursor position stay
    // zero.
    g_lastSentMsg = MSG{hWnd, message, wParam, lParam, 0, {0, 0}};
    LRESULT lResult = 0;
    // When AfxGuard reports failure, the message's result is 0.
    if (!AfxGuard([&] { lResult = pWnd->WindowProc(message, wParam, lParam); }))
        lResult = 0;
    g_lastSentMsg = saved;
    return lResult;
}

CWnd::~CWnd()
{
    CWinThread* pThread = AfxGetThread();
    // The thread no longer points at this object as its main window.
    if (pThread && pThread->m_pMainWnd == this)
        pThread->m_pMainWnd = nullptr;
    // Runs only while this object owns the handle in the map. A bare handle holder, like the one
    // in GetDlgItemText, just drops its handle.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
        // The object dies before its window: the window goes too, as it could
        // no longer reach its handlers.
        ::DestroyWindow(m_hWnd);
        // DestroyWindow normally reaches OnNcDestroy, which unsubclasses the window and clears
        // m_hWnd. A handle that is still set means that did not happen, so the procedure is
        // restored here.
        if (m_hWnd)
            UnsubclassWindow();
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    auto it = PermanentMap().find(hWnd);
    return it == PermanentMap().end() ? nullptr : it->second;
}

BOOL CWnd::Attach(HWND hWndNew)
{
    // Refuses a null handle, an object that already has a handle, and a handle another object
    // holds. Each handle therefore maps to at most one object.
    if (!hWndNew || m_hWnd || FromHandlePermanent(hWndNew))
        return FALSE;
    PermanentMap()[hWndNew] = this;
    m_hWnd = hWndNew;
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND hWnd = m_hWnd;
    if (hWnd) {
        auto it = PermanentMap().find(hWnd);
        // The entry is erased only if it points at this object, so detaching a bare handle holder
        // leaves the real owner registered.
        if (it != PermanentMap().end() && it->second == this)
            PermanentMap().erase(it);
    }
    m_hWnd = nullptr;
    return hWnd;
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (!Attach(hWnd))
        return FALSE;
    // SetWindowLongPtrW returns the previous procedure. Zero means the swap failed, and the attach
    // is undone so the map holds no half-bound window.
    m_pfnSuper = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    if (!m_pfnSuper) {
        Detach();
        return FALSE;
    }
    return TRUE;
}

HWND CWnd::UnsubclassWindow()
{
    // The old procedure is put back only while AfxWndProc is still installed. A procedure
    // installed later on top of it is left in place.
    if (m_pfnSuper && m_hWnd &&
        reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC)) == &AfxWndProc)
        ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

BOOL CWnd::DestroyWindow()
{
    return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT lResult = 0;
    // Messages the object does not handle fall to the window's original procedure or to
    // DefWindowProcW.
    if (!OnWndMsg(message, wParam, lParam, &lResult))
        lResult = DefWindowProc(message, wParam, lParam);
    return lResult;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // WM_COMMAND goes to command routing instead of the message map, and a handled command returns
    // 0.
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *pResult = 0;
        return TRUE;
    }
    // For other messages, a map entry found for the message supplies the result through its pfn.
    if (const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(message)) {
        *pResult = entry->pfn(this, wParam, lParam);
        return TRUE;
    }
    return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT nID = LOWORD(wParam);
    int nCode = HIWORD(wParam);
    // An accelerator sends code 1 with lParam 0, and that becomes CN_COMMAND so it is routed like
    // a menu command. A control's notification code is kept as is.
    if (lParam == 0 && nCode == 1)  // from an accelerator: a plain command
        nCode = CN_COMMAND;
    return OnCmdMsg(nID, nCode);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A saved procedure means the window was subclassed, so that procedure gives the default
    // handling.
    if (m_pfnSuper)
        return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    // This is meaningful only inside a handler called from AfxWndProc. Outside one, it replays
    // whatever g_lastSentMsg holds, which is all zero at start.
    return DefWindowProc(g_lastSentMsg.message, g_lastSentMsg.wParam, g_lastSentMsg.lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::PreTranslateInput(MSG* pMsg)
{
    // Only keyboard and mouse messages reach IsDialogMessageW, which handles dialog keys such as
    // Tab and the arrows for this window's controls.
    bool keyboard = pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST;
    bool mouse = pMsg->message >= WM_MOUSEFIRST && pMsg->message <= WM_MOUSELAST;
    if (!keyboard && !mouse)
        return FALSE;
    return ::IsDialogMessageW(m_hWnd, pMsg);
}

void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return dx.m_bFailed ? FALSE : TRUE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

void CWnd::SetWindowText(LPCWSTR lpszString) { ::SetWindowTextW(m_hWnd, lpszString ? lpszString : L""); }

void CWnd::GetWindowText(CString& rString) const
{
    // A failed call also yields 0, so an error leaves rString empty.
    int nLen = ::GetWindowTextLengthW(m_hWnd);
    if (nLen <= 0) {
        rString.Empty();
        return;
    }
    // GetBuffer(nLen) leaves room for nLen characters plus the terminator, hence nLen + 1. The
    // count actually copied, which can be below the length reported, decides the final size.
    int nGot = ::GetWindowTextW(m_hWnd, rString.GetBuffer(nLen), nLen + 1);
    rString.ReleaseBuffer(nGot > 0 ? nGot : 0);
}

int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }

UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const
{
    return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned);
}

int CWnd::GetDlgItemText(int nID, CString& rString) const
{
    rString.Empty();
    HWND hItem = ::GetDlgItem(m_hWnd, nID);
    if (!hItem)
        return 0;
    CWnd item;  // a plain handle holder, not attached
    item.m_hWnd = hItem;
    item.GetWindowText(rString);
    // With the handle cleared, the destructor of item finds no handle and neither destroys nor
    // unsubclasses the control.
    item.m_hWnd = nullptr;
    return rString.GetLength();
}

void CWnd::SetDlgItemText(int nID, LPCWSTR lpszString)
{
    ::SetDlgItemTextW(m_hWnd, nID, lpszString ? lpszString : L"");
}

DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE)); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
void CWnd::GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
void CWnd::GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    return ::SetWindowPos(m_hWnd, pWndInsertAfter ? pWndInsertAfter->m_hWnd : nullptr, x, y, cx, cy, nFlags);
}

void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    // Centres over the given window, otherwise over the owner. With neither, or with that window
    // hidden or minimised, it centres on the monitor's work area.
    HWND hWndCenter = pAlternateOwner ? pAlternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    ::GetMonitorInfoW(::MonitorFromWindow(hWndCenter ? hWndCenter : m_hWnd, MONITOR_DEFAULTTONEAREST), &mi);
    RECT rcArea = mi.rcWork;
    RECT rcCenter = rcArea;
    if (hWndCenter && ::IsWindowVisible(hWndCenter) && !::IsIconic(hWndCenter))
        ::GetWindowRect(hWndCenter, &rcCenter);

    RECT rcWnd;
    GetWindowRect(&rcWnd);
    int width = rcWnd.right - rcWnd.left;
    int height = rcWnd.bottom - rcWnd.top;
    // Example: a work area of 0..1920 by 0..1040 and a 400x300 window with no owner give x = 960 -
    // 200 = 760 and y = 520 - 150 = 370.
    int x = (rcCenter.left + rcCenter.right) / 2 - width / 2;
    int y = (rcCenter.top + rcCenter.bottom) / 2 - height / 2;
    // Keep the window on the work area, its top-left corner first.
    if (x + width > rcArea.right)
        x = rcArea.right - width;
    if (x < rcArea.left)
        x = rcArea.left;
    if (y + height > rcArea.bottom)
        y = rcArea.bottom - height;
    if (y < rcArea.top)
        y = rcArea.top;
    // SWP_NOSIZE makes the -1 sizes irrelevant.
    SetWindowPos(nullptr, x, y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon)
{
    // Returns the icon of that size that was set before, taken from WM_SETICON's result.
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

void CWnd::OnPaint() { Default(); }

HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }

BOOL CWnd::OnHelpInfo(HELPINFO*)
{
    // F1 climbs from the focused control to the top-level window, which turns it
    // into the application's help command unless a modifier key is held.
    if (GetStyle() & WS_CHILD)
        return static_cast<BOOL>(Default());
    CWnd* pMainWnd = AfxGetMainWnd();
    // GetKeyState is negative while a key is held down. F1 with Shift, Ctrl or Alt still returns
    // TRUE but sends nothing.
    if (pMainWnd && pMainWnd->m_hWnd && ::GetKeyState(VK_SHIFT) >= 0 && ::GetKeyState(VK_CONTROL) >= 0 &&
        ::GetKeyState(VK_MENU) >= 0)
        pMainWnd->SendMessage(WM_COMMAND, ID_HELP);
    // TRUE marks WM_HELP as handled at the top-level window.
    return TRUE;
}

void CWnd::OnNcDestroy()
{
    CWinThread* pThread = AfxGetThread();
    if (pThread && pThread->m_pMainWnd == this)
        pThread->m_pMainWnd = nullptr;
    // Default runs first, so the original procedure sees WM_NCDESTROY before it is put back.
    Default();
    // The handle is gone: give the window its own procedure back and forget it.
    UnsubclassWindow();
    // PostNcDestroy comes last, after the object has let go of the handle.
    PostNcDestroy();
}

LRESULT CWnd::OnCommandHelpMsg(WPARAM, LPARAM lParam)
{
    // WM_COMMANDHELP carries the help context in lParam, and OnCommandHelp's result becomes the
    // message's result.
    return OnCommandHelp(static_cast<DWORD_PTR>(lParam));
}

// By default a window does not handle the help request.
BOOL CWnd::OnCommandHelp(DWORD_PTR) { return FALSE; }

void CWnd::PostNcDestroy() {}

HWND CDataExchange::PrepareCtrl(int nIDC)
{
    // A null dialog or a control ID that names no control fails the exchange and yields null.
    HWND hWndCtrl = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC) : nullptr;
    if (!hWndCtrl)
        Fail();
    return hWndCtrl;
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    // Once an exchange has failed, no further controls are bound.
    if (pDX->m_bFailed || rControl.m_hWnd)
        return;  // bound already by an earlier exchange
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    // PrepareCtrl has already failed the exchange for a null handle, so only a failed subclassing
    // fails it here.
    if (hWndCtrl && !rControl.SubclassWindow(hWndCtrl))
        pDX->Fail();
}

namespace {
// An entry's text through the box's length and text messages; empty, with the
// error code (CB_ERR and LB_ERR alike), for a position that names none.
int GetEntryText(const CWnd& box, UINT lengthMessage, UINT textMessage, int nIndex, CString& rString)
{
    static_assert(CB_ERR == LB_ERR, "one error code for both boxes");
    rString.Empty();
    // The index goes in wParam. For a valid entry the reply is the text length without the
    // terminator.
    int nLen = static_cast<int>(box.SendMessage(lengthMessage, nIndex));
    if (nLen == LB_ERR)
        return LB_ERR;
    // The buffer holds nLen characters plus the terminator. The box returns the number of
    // characters copied, or the error code.
    int nGot = static_cast<int>(box.SendMessage(textMessage, nIndex, reinterpret_cast<LPARAM>(rString.GetBuffer(nLen))));
    rString.ReleaseBuffer();  // a failed read leaves the buffer's NULs: empty
    return nGot;
}
} // namespace

int CComboBox::GetLBText(int nIndex, CString& rString) const
{
    return GetEntryText(*this, CB_GETLBTEXTLEN, CB_GETLBTEXT, nIndex, rString);
}

int CListBox::GetText(int nIndex, CString& rString) const
{
    return GetEntryText(*this, LB_GETTEXTLEN, LB_GETTEXT, nIndex, rString);
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr)
{
    // The window handle is kept because EndPaint needs the same window and PAINTSTRUCT.
    m_hDC = ::BeginPaint(m_hWnd, &m_ps);
}

CPaintDC::~CPaintDC()
{
    // EndPaint runs only after a BeginPaint that returned a DC.
    if (m_hDC)
        ::EndPaint(m_hWnd, &m_ps);
}
