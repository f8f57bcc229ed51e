// Debug trace: TRACE(category, level, format, ...) or TRACE(format, ...).
// Each line goes to the debugger output, prefixed with the position of the
// trace call and the category name. Written in every build: the program's
// start-up warnings rely on it.
#pragma once

#include <windows.h>

struct CTraceCategory
{
    const char* m_pszCategoryName;
};

// The general category for application messages.
extern const CTraceCategory traceAppMsg;

class CTraceFileAndLineInfo
{
public:
    CTraceFileAndLineInfo(const char* pszFileName, int nLineNo) : m_pszFileName(pszFileName), m_nLineNo(nLineNo) {}

    void operator()(const CTraceCategory& category, UINT nLevel, const char* pszFormat, ...) const;
    void operator()(const char* pszFormat, ...) const;

private:
    const char* m_pszFileName;
    int m_nLineNo;
};

#define TRACE CTraceFileAndLineInfo(__FILE__, __LINE__)

// The formatted text goes here, split in lines, each line prefixed.
void AfxTraceWrite(const char* pszFileName, int nLineNo, const char* pszCategory, const char* pszText);
