/*
 * Passes a help request straight to the system's WinHelp call and returns its result unchanged.
 */
#include "WinApp.h"

BOOL AfxCallWinHelp(HWND hWndMain, LPCWSTR lpszHelp, UINT uCommand, DWORD_PTR dwData)
{
    return ::WinHelpW(hWndMain, lpszHelp, uCommand, dwData);
}
