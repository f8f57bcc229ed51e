/*
 * Keeps the framework's shell-manager pointer and the one default visual manager.
 * SetDefaultManager deletes the current manager first, then creates a new one from a class record.
 * A class record that does not derive from CMFCVisualManager leaves no manager at all. The first
 * CShellManager constructed becomes afxShellManager, and its destructor clears the pointer only if
 * it still points at that object. ControlBarCleanUp frees the visual manager at exit.
 */
#include "Shell.h"

CShellManager* afxShellManager = nullptr;

namespace {
CMFCVisualManager* g_pVisualManager = nullptr;
}

IMPLEMENT_DYNAMIC(CShellManager, CObject)
IMPLEMENT_DYNCREATE(CMFCVisualManager, CObject)
IMPLEMENT_DYNCREATE(CMFCVisualManagerWindows, CMFCVisualManager)

CShellManager::CShellManager()
{
    if (!afxShellManager)
        afxShellManager = this;
}

CShellManager::~CShellManager()
{
    if (afxShellManager == this)
        afxShellManager = nullptr;
}

void CMFCVisualManager::SetDefaultManager(CRuntimeClass* pRTI)
{
    DestroyInstance();
    if (!pRTI || !pRTI->IsDerivedFrom(RUNTIME_CLASS(CMFCVisualManager)))
        return;
    g_pVisualManager = static_cast<CMFCVisualManager*>(pRTI->CreateObject());
}

CMFCVisualManager* CMFCVisualManager::GetInstance() { return g_pVisualManager; }

void CMFCVisualManager::DestroyInstance()
{
    delete g_pVisualManager;
    g_pVisualManager = nullptr;
}

void ControlBarCleanUp() { CMFCVisualManager::DestroyInstance(); }
