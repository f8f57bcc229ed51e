/*
 * Formats trace calls printf-style and writes them to the debugger one line at a time. Each TRACE
 * expansion builds a CTraceFileAndLineInfo that holds the file and line of the call. Its call
 * operators format the arguments with FormatV and pass the text to AfxTraceWrite, which puts
 * "file(line) : category: " before every line. The form without a category uses the General
 * category.
 */
#include "Trace.h"

#include <cstdarg>
#include <cstdio>
#include <string>

const CTraceCategory traceAppMsg = {"AppMsg"};

namespace {

const CTraceCategory traceGeneral = {"General"};

std::string FormatV(const char* pszFormat, va_list args)
{
    if (!pszFormat)
        return std::string();
    va_list copy;
    va_copy(copy, args);
    // A first pass with no buffer only measures the length. It uses a copy of the argument list,
    // because a va_list cannot be walked again after vsnprintf.
    int n = std::vsnprintf(nullptr, 0, pszFormat, copy);
    va_end(copy);
    // Covers both a format error (a negative result) and an empty result.
    if (n <= 0)
        return std::string();
    // Leaves one extra character for the terminator that vsnprintf writes, and the resize drops
    // it. For example, "x=%d" with 42 gives n = 4, a buffer of 5 and the text "x=42".
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), pszFormat, args);
    text.resize(static_cast<size_t>(n));
    return text;
}

} // namespace

void AfxTraceWrite(const char* pszFileName, int nLineNo, const char* pszCategory, const char* pszText)
{
    std::string prefix = std::string(pszFileName ? pszFileName : "") + "(" + std::to_string(nLineNo) + ") : " +
                         (pszCategory ? pszCategory : "") + ": ";
    std::string text = pszText ? pszText : "";
    // Every line gets the prefix; a text without a final line break still ends one.
    size_t start = 0;
    // An empty text writes nothing at all.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // Each piece keeps its own line break. For example, "a\nb" becomes "a\n" and then "b", and
        // "b" gets a break added below.
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
        if (line.back() != '\n')
            line += '\n';
        ::OutputDebugStringA((prefix + line).c_str());
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

void CTraceFileAndLineInfo::operator()(const CTraceCategory& category, UINT, const char* pszFormat, ...) const
{
    va_list args;
    va_start(args, pszFormat);
    std::string text = FormatV(pszFormat, args);
    va_end(args);
    AfxTraceWrite(m_pszFileName, m_nLineNo, category.m_pszCategoryName, text.c_str());
}

void CTraceFileAndLineInfo::operator()(const char* pszFormat, ...) const
{
    va_list args;
    va_start(args, pszFormat);
    std::string text = FormatV(pszFormat, args);
    va_end(args);
    AfxTraceWrite(m_pszFileName, m_nLineNo, traceGeneral.m_pszCategoryName, text.c_str());
}
