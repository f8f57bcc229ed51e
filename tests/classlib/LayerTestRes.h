#pragma once

#define IDD_LAYER_TEST 200        // at 0, 0: centred by the layer
#define IDD_LAYER_PLACED 201      // at 10, 10 and hidden: left where the template puts it
#define IDD_LAYER_CANCEL_OFF 202  // with a disabled Cancel button
#define IDD_LAYER_HUGE 203        // larger than any screen
#define IDD_LAYER_MISSING 299     // no such template

#define IDC_T_EDIT 1100
#define IDC_T_MEMO 1101
#define IDC_T_GO 1102
#define IDC_T_COMBO 1103
#define IDC_T_LIST 1104

#define ID_T_APP_COMMAND 0x8123   // handled by the test application only
