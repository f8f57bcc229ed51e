// Resource and control identifiers, shared by the code and the resource script.
#pragma once

#define IDD_TESSARON_DIALOG 102
#define IDR_MAINFRAME 128

#define IDC_DISPLAY_COMBO 1000
#define IDC_CURRENT_DPI 1001
#define IDC_DPI_LIST 1002
#define IDC_RECOMMENDED_DPI 1003
#define IDC_APPLY 1004
#define IDC_LOG 1005
#define IDC_REFRESH 1006
