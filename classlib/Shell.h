// The class library's shell and drawing services, reduced to what a
// dialog-based program sets up and tears down at start and exit.
#pragma once

#include "Object.h"

// Stands for the shell manager (folder and item-id services for shell-aware
// controls). While one exists it is the framework's shell manager; nothing here
// uses it further.
class CShellManager : public CObject
{
    DECLARE_DYNAMIC(CShellManager)
public:
    CShellManager();
    ~CShellManager() override;
};

// The current shell manager, or null.
extern CShellManager* afxShellManager;

// Stands for the visual manager: the object that draws the class library's own
// controls in one style. One default manager at a time, created from its class.
class CMFCVisualManager : public CObject
{
    DECLARE_DYNCREATE(CMFCVisualManager)
public:
    // Replaces the default manager with a new object of pRTI's class; a class
    // that is no visual manager, or cannot be created, leaves none.
    static void SetDefaultManager(CRuntimeClass* pRTI);
    static CMFCVisualManager* GetInstance();
    static void DestroyInstance();
};

// The visual manager that draws in the native Windows style.
class CMFCVisualManagerWindows : public CMFCVisualManager
{
    DECLARE_DYNCREATE(CMFCVisualManagerWindows)
};

// Releases the class library's global control-bar state (here: the visual manager).
void ControlBarCleanUp();
