#include "Strings.h"

#include <cstdarg>
#include <cwchar>

#include "WinApp.h"

void CString::Format(LPCWSTR pszFormat, ...)
{
    if (!pszFormat) {
        Empty();
        return;
    }
    std::wstring buf(64, L'\0');
    for (;;) {
        va_list args;
        va_start(args, pszFormat);
        int n = std::vswprintf(&buf[0], buf.size(), pszFormat, args);
        va_end(args);
        if (n >= 0 && static_cast<size_t>(n) < buf.size()) {
            buf.resize(static_cast<size_t>(n));
            m_str = buf;
            return;
        }
        if (buf.size() >= (1u << 24)) {  // a format that never fits: give up empty rather than loop
            Empty();
            return;
        }
        buf.resize(buf.size() * 2);
    }
}

BOOL CString::LoadString(UINT nID)
{
    // With a zero length LoadStringW hands out a read-only pointer to the resource text.
    LPCWSTR p = nullptr;
    int n = ::LoadStringW(AfxGetResourceHandle(), nID, reinterpret_cast<LPWSTR>(&p), 0);
    if (n <= 0 || !p) {
        Empty();
        return FALSE;
    }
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
