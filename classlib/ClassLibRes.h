// Command and string ids that the class library itself defines.
#pragma once

// The application's help command (F1).
#define ID_HELP 0xE146
// Optional string resource: the application's name.
#define AFX_IDS_APP_TITLE 0xE000
