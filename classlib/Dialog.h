// Modal dialogs from a dialog template resource.
#pragma once

#include "Wnd.h"

class CDialog : public CWnd
{
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog() = default;
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    explicit CDialog(LPCWSTR lpszTemplateName, CWnd* pParentWnd = nullptr);

    // Creates the dialog from its template, runs the modal loop until EndDialog,
    // destroys the window. IDOK, IDCANCEL (or EndDialog's value), or -1 when the
    // dialog cannot be created or run, or its window went without EndDialog.
    virtual INT_PTR DoModal();
    void EndDialog(int nResult);

    // Runs the first data exchange, towards the controls; ends the dialog with
    // -1 when that fails.
    virtual BOOL OnInitDialog();

    BOOL PreTranslateMessage(MSG* pMsg) override;
    // A plain command that no map of the dialog handles goes on to the application.
    BOOL OnCmdMsg(UINT nID, int nCode) override;

    UINT m_nIDHelp = 0;  // help id: the template id
    LPCWSTR m_lpszTemplateName = nullptr;
    CWnd* m_pParentWnd = nullptr;

protected:
    virtual void OnOK();
    virtual void OnCancel();
    BOOL OnCommandHelp(DWORD_PTR dwContext) override;
    // Ends a modal loop whose window went other than through EndDialog; an
    // override calls this one.
    void PostNcDestroy() override;

    DECLARE_MESSAGE_MAP()

private:
    // WM_INITDIALOG: OnInitDialog, then the placement the template leaves to us.
    BOOL HandleInitDialog();

    INT_PTR m_nModalResult = -1;
    bool m_bContinueModal = false;
    bool m_bAutoCenter = false;

    friend INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM);
};

// Adds nothing of its own over CDialog here: stands for the class library's
// dialog base with extended drawing.
class CDialogEx : public CDialog
{
    DECLARE_DYNAMIC(CDialogEx)
public:
    CDialogEx() = default;
    explicit CDialogEx(UINT nIDTemplate, CWnd* pParentWnd = nullptr) : CDialog(nIDTemplate, pParentWnd) {}
    explicit CDialogEx(LPCWSTR lpszTemplateName, CWnd* pParentWnd = nullptr) : CDialog(lpszTemplateName, pParentWnd) {}

protected:
    DECLARE_MESSAGE_MAP()
};

// The dialog procedure of every CDialog: WM_INITDIALOG only; everything else
// reaches the dialog through its subclassed window procedure.
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// Whether a dialog template (DLGTEMPLATE or DLGTEMPLATEEX) leaves the placement
// to the program: position 0, 0 and none of DS_CENTER, DS_CENTERMOUSE, DS_ABSALIGN.
// False for a template too short to tell.
bool AfxTemplateWantsCentering(const void* pTemplate, size_t cbTemplate);
