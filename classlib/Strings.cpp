/*
 * Loads string resources into CString and implements its raw-buffer protocol over std::wstring.
 * GetBuffer only ever grows the string, so a Win32 call can write into it. ReleaseBuffer then
 * trims the string to the given length, or to the first NUL when that length is out of range.
 */
#include "Strings.h"

#include <cwchar>

#include "WinApp.h"

BOOL CString::LoadString(UINT nID)
{
    // With a zero length LoadStringW hands out a read-only pointer to the resource text.
    LPCWSTR p = nullptr;
    int n = ::LoadStringW(AfxGetResourceHandle(), nID, reinterpret_cast<LPWSTR>(&p), 0);
    if (n <= 0 || !p) {
        Empty();
        return FALSE;
    }
    // The resource text carries no terminator, so the count n, not a NUL, bounds the copy.
    m_str.assign(p, static_cast<size_t>(n));
    return TRUE;
}

LPWSTR CString::GetBuffer(int nMinBufLength)
{
    if (nMinBufLength < 0)
        nMinBufLength = 0;
    if (m_str.size() < static_cast<size_t>(nMinBufLength))
        m_str.resize(static_cast<size_t>(nMinBufLength));
    return &m_str[0];
}

void CString::ReleaseBuffer(int nNewLength)
{
    if (nNewLength < 0 || static_cast<size_t>(nNewLength) > m_str.size())
        nNewLength = static_cast<int>(std::wcslen(m_str.c_str()));
    m_str.resize(static_cast<size_t>(nNewLength));
}
