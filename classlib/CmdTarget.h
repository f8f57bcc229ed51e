// Message maps and command routing.
//
// A class's map is a static table of entries, each naming a message (or a
// command id and notification code) and a small function that unpacks the
// message's arguments and calls the handler. Lookup walks the class's map and
// then its bases' maps; the first matching entry wins.
#pragma once

#include <windows.h>

#include "Object.h"

#ifndef afx_msg
#define afx_msg
#endif

class CCmdTarget;

// The code of a plain command (menu, accelerator, or a button's BN_CLICKED).
constexpr int CN_COMMAND = 0;

using AFX_PMSGFN = LRESULT (*)(CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY
{
    UINT nMessage;  // window message, or WM_COMMAND for commands and notifications
    UINT nCode;     // notification code (CN_COMMAND for plain commands)
    UINT nID;       // first command or control id
    UINT nLastID;   // last id of the range (equal to nID for one id)
    AFX_PMSGFN pfn; // null ends the table
};

struct AFX_MSGMAP
{
    const AFX_MSGMAP* (*pfnGetBaseMap)();  // null for the root
    const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                              \
protected:                                                 \
    static const AFX_MSGMAP* GetThisMessageMap();          \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                   \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                              \
    {                                                                            \
        typedef theClass ThisClass [[maybe_unused]];                             \
        typedef baseClass TheBaseClass;                                          \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                        \
        {0, 0, 0, 0, nullptr}};                                                  \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
        return &messageMap;                                                      \
    }

// Entries. Each lambda is written inside the class's own member function, so it
// may call the class's private handlers.
#define AFX_MSG_ENTRY(msg, code, id, lastId, body) \
    {msg, code, id, lastId, [](CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam) -> LRESULT { \
         ThisClass* pThis = static_cast<ThisClass*>(pTarget); (void)pThis; (void)wParam; (void)lParam; body }},

#define ON_COMMAND(id, memberFxn) \
    AFX_MSG_ENTRY(WM_COMMAND, CN_COMMAND, id, id, (pThis->*(memberFxn))(); return 0;)
#define ON_CONTROL(code, id, memberFxn) \
    AFX_MSG_ENTRY(WM_COMMAND, code, id, id, (pThis->*(memberFxn))(); return 0;)
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)

// A message handled as LRESULT (ThisClass::*)(WPARAM, LPARAM).
#define ON_MESSAGE(message, memberFxn) \
    AFX_MSG_ENTRY(message, 0, 0, 0, return (pThis->*(memberFxn))(wParam, lParam);)

#define ON_WM_PAINT() AFX_MSG_ENTRY(WM_PAINT, 0, 0, 0, pThis->OnPaint(); return 0;)
#define ON_WM_QUERYDRAGICON() \
    AFX_MSG_ENTRY(WM_QUERYDRAGICON, 0, 0, 0, return reinterpret_cast<LRESULT>(pThis->OnQueryDragIcon());)
#define ON_WM_HELPINFO() \
    AFX_MSG_ENTRY(WM_HELP, 0, 0, 0, return pThis->OnHelpInfo(reinterpret_cast<HELPINFO*>(lParam));)
#define ON_WM_NCDESTROY() AFX_MSG_ENTRY(WM_NCDESTROY, 0, 0, 0, pThis->OnNcDestroy(); return 0;)

class CCmdTarget : public CObject
{
    DECLARE_DYNAMIC(CCmdTarget)
public:
    // Runs the handler of command nID with notification nCode; FALSE when no map has one.
    virtual BOOL OnCmdMsg(UINT nID, int nCode);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

    // The entry for a window message (not WM_COMMAND), or null.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMessage) const;
};
