#include "tessaron.h"

#include "TessaronDlg.h"

BEGIN_MESSAGE_MAP(CTessaronApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

// No name of our own: the class library's default (the executable's name) applies.
CTessaronApp::CTessaronApp() {}

CTessaronApp theApp;

// Runs the whole program; FALSE so that no application message loop follows.
BOOL CTessaronApp::InitInstance()
{
    INITCOMMONCONTROLSEX InitCtrls;
    InitCtrls.dwSize = sizeof(InitCtrls);
    InitCtrls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&InitCtrls);

    CWinApp::InitInstance();

    CShellManager* pShellManager = new CShellManager;

    CMFCVisualManager::SetDefaultManager(RUNTIME_CLASS(CMFCVisualManagerWindows));

    // Names the per-user settings root only; the program keeps no settings there.
    SetRegistryKey(L"Local AppWizard-Generated Applications");

    CTessaronDlg dlg;
    m_pMainWnd = &dlg;
    INT_PTR nResponse = dlg.DoModal();
    // IDOK and IDCANCEL need nothing: the dialog has saved nothing to act on.
    if (nResponse == -1) {
        TRACE(traceAppMsg, 0, "Warning: dialog creation failed, so application is terminating unexpectedly.\n");
        TRACE(traceAppMsg, 0,
              "Warning: if you are using MFC controls on the dialog, you cannot #define "
              "_AFX_NO_MFC_CONTROLS_IN_DIALOGS.\n");
    }

    if (pShellManager != nullptr)
        delete pShellManager;

    ControlBarCleanUp();

    return FALSE;
}
