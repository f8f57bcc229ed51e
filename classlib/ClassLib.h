// The class-library layer over Win32: everything a program includes.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include "ClassLibRes.h"
#include "CmdTarget.h"
#include "Controls.h"
#include "Dialog.h"
#include "Gdi.h"
#include "Object.h"
#include "Shell.h"
#include "Strings.h"
#include "Trace.h"
#include "WinApp.h"
#include "Wnd.h"
