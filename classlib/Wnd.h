// CWnd: a window handle with message-map dispatch, and thin wrappers over the
// Win32 calls the dialogs use. A CWnd becomes "permanent" for its handle when it
// attaches to it (Attach, SubclassWindow, or creation); messages reach its maps
// only once it has subclassed the window.
#pragma once

#include <windows.h>

#include "CmdTarget.h"
#include "Strings.h"

class CDataExchange;

// Private message: the window is asked to request help for its context
// (lParam 0: the window's own). Returns TRUE when it did.
constexpr UINT WM_COMMANDHELP = 0x0365;

// Help contexts of resources (dialogs) start here; a dialog's context is
// HID_BASE_RESOURCE plus its help id.
constexpr DWORD HID_BASE_RESOURCE = 0x20000;

class CWnd : public CCmdTarget
{
    DECLARE_DYNAMIC(CWnd)
public:
    HWND m_hWnd = nullptr;

    CWnd() = default;
    ~CWnd() override;

    operator HWND() const { return m_hWnd; }

    // The CWnd attached to hWnd, or null.
    static CWnd* FromHandlePermanent(HWND hWnd);

    BOOL Attach(HWND hWndNew);
    HWND Detach();
    // Attaches and routes the window's messages through this object's maps.
    BOOL SubclassWindow(HWND hWnd);
    HWND UnsubclassWindow();

    virtual BOOL DestroyWindow();

    // Message handling.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Default();  // default handling of the message being handled now
    virtual BOOL PreTranslateMessage(MSG* pMsg);

    // Dialog data exchange.
    virtual void DoDataExchange(CDataExchange* pDX);
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // Wrappers.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    void SetWindowText(LPCWSTR lpszString);
    void GetWindowText(CString& rString) const;
    int GetDlgCtrlID() const;
    UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const;
    int GetDlgItemText(int nID, CString& rString) const;
    void SetDlgItemText(int nID, LPCWSTR lpszString);
    DWORD GetStyle() const;
    BOOL IsIconic() const;
    BOOL ShowWindow(int nCmdShow);
    void UpdateWindow();
    void GetClientRect(LPRECT lpRect) const;
    void GetWindowRect(LPRECT lpRect) const;
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    // Centres the window over its owner, or over the work area of its monitor.
    void CenterWindow(CWnd* pAlternateOwner = nullptr);
    HICON SetIcon(HICON hIcon, BOOL bBigIcon);

protected:
    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
    afx_msg void OnNcDestroy();
    afx_msg LRESULT OnCommandHelpMsg(WPARAM wParam, LPARAM lParam);

    // Requests help for context dwContext (0: this window's own); FALSE when the
    // window has no help context.
    virtual BOOL OnCommandHelp(DWORD_PTR dwContext);
    virtual void PostNcDestroy();
    // Keyboard and mouse messages go through the dialog manager.
    BOOL PreTranslateInput(MSG* pMsg);

    WNDPROC m_pfnSuper = nullptr;  // the window's own procedure, once subclassed

    DECLARE_MESSAGE_MAP()

    friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    friend void AfxHookWindowCreate(CWnd* pWnd);
};

// The procedure of every subclassed window.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// Attaches and subclasses the next window that the thread creates to pWnd, so
// that it sees the window's first messages. Undone by AfxUnhookWindowCreate.
void AfxHookWindowCreate(CWnd* pWnd);
bool AfxUnhookWindowCreate();

// Reports an exception that left a piece of message handling (null: not a
// standard exception) in a message box of the class library's own.
void AfxReportHandlerException(const std::exception* pException);

// Runs f, a piece of message handling; an exception that leaves it is reported
// and goes no further, so it never unwinds through Win32's frames. Returns
// whether f completed.
template <class F>
bool AfxGuard(F&& f)
{
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        AfxReportHandlerException(&e);
    } catch (...) {
        AfxReportHandlerException(nullptr);
    }
    return false;
}

// Dialog data exchange. DDX_Control binds a member to a dialog control by
// subclassing the control's window; a missing control makes the exchange fail.
class CDataExchange
{
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

    HWND PrepareCtrl(int nIDC);
    void Fail() { m_bFailed = true; }

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    bool m_bFailed = false;
};

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
