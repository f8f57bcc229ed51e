// The application object: brings the class library up, runs the main dialog
// modally from InitInstance and lets the process end.
#pragma once

#include "ClassLib.h"
#include "resource.h"

class CTessaronApp : public CWinApp
{
public:
    CTessaronApp();
    ~CTessaronApp() override = default;

    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};

extern CTessaronApp theApp;
