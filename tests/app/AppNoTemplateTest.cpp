// Start-up when the dialog cannot be created: this program links the real
// application object but not the resources, so template 102 is missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LayerTestSupport.h"
#include "TessaronDlg.h"
#include "tessaron.h"

namespace {

bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(StartUpWithoutTemplate, WritesTheTwoWarningsAndStillCleansUp)
{
    static wchar_t cmdLine[] = L"";
    AfxWinInit(::GetModuleHandleW(nullptr), nullptr, cmdLine, SW_SHOWNORMAL);
    theApp.m_msgCur = MSG{};

    // What exists while the warnings are written, and what is left after.
    bool shellDuringWarnings = true, visualDuringWarnings = true;
    DebugOutputCatcher output;
    output.onLine = [&](const std::string&) {
        shellDuringWarnings = shellDuringWarnings && afxShellManager != nullptr;
        visualDuringWarnings = visualDuringWarnings && CMFCVisualManager::GetInstance() &&
                               CMFCVisualManager::GetInstance()->IsKindOf(RUNTIME_CLASS(CMFCVisualManagerWindows));
    };

    EXPECT_FALSE(theApp.InitInstance());

    const std::string source = "tessaron.cpp(";
    std::vector<std::string> lines = output.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(EndsWith(lines[0], ") : AppMsg: Warning: dialog creation failed, so application is terminating "
                                   "unexpectedly.\n"))
        << lines[0];
    EXPECT_TRUE(EndsWith(lines[1], ") : AppMsg: Warning: if you are using MFC controls on the dialog, you cannot "
                                   "#define _AFX_NO_MFC_CONTROLS_IN_DIALOGS.\n"))
        << lines[1];
    for (const std::string& line : lines)
        EXPECT_NE(line.find(source), std::string::npos) << line;

    EXPECT_TRUE(shellDuringWarnings);
    EXPECT_TRUE(visualDuringWarnings);
    EXPECT_EQ(afxShellManager, nullptr);
    EXPECT_EQ(CMFCVisualManager::GetInstance(), nullptr);
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);  // the window never existed
    EXPECT_EQ(theApp.ExitInstance(), 0);     // no message was ever fetched
}

TEST(StartUpWithoutTemplate, WholeStartUpEndsWithExitCodeZero)
{
    static wchar_t cmdLine[] = L"";
    theApp.m_msgCur = MSG{};
    EXPECT_EQ(AfxWinMain(::GetModuleHandleW(nullptr), nullptr, cmdLine, SW_SHOWNORMAL), 0);
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
}

} // namespace
