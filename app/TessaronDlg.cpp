#include "TessaronDlg.h"

#include <cwchar>
#include <string>
#include <vector>

#include "DisplayConfig.h"
#include "DpiHelper.h"
#include "tessaron.h"

namespace
{
CString DecimalText(std::uint32_t value)
{
    return CString(std::to_wstring(value));
}

// The friendly name field need not be terminated: read at most its 64 units.
CString FriendlyName(const DISPLAYCONFIG_TARGET_DEVICE_NAME& deviceName)
{
    const wchar_t* name = deviceName.monitorFriendlyDeviceName;
    const std::size_t length = wcsnlen(name, ARRAYSIZE(deviceName.monitorFriendlyDeviceName));
    return CString(name, static_cast<int>(length));
}
} // namespace

POINT MinimizedIconOrigin(const RECT& rcClient, int cxIcon, int cyIcon)
{
    // Wide arithmetic: no rectangle the system reports can overflow it.
    long long width = static_cast<long long>(rcClient.right) - rcClient.left;
    long long height = static_cast<long long>(rcClient.bottom) - rcClient.top;
    POINT pt;
    pt.x = static_cast<LONG>((width - cxIcon + 1) / 2);
    pt.y = static_cast<LONG>((height - cyIcon + 1) / 2);
    return pt;
}

CTessaronDlg::CTessaronDlg(CWnd* pParent) : CDialogEx(IDD_TESSARON_DIALOG, pParent)
{
    CWinApp* pApp = AfxGetApp();
    m_hIcon = pApp ? pApp->LoadIcon(IDR_MAINFRAME) : nullptr;
}

void CTessaronDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialogEx::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_DISPLAY_COMBO, m_displayCombo);
    DDX_Control(pDX, IDC_CURRENT_DPI, m_currentDpiEdit);
    DDX_Control(pDX, IDC_RECOMMENDED_DPI, m_recommendedDpiEdit);
    DDX_Control(pDX, IDC_DPI_LIST, m_dpiList);
}

BEGIN_MESSAGE_MAP(CTessaronDlg, CDialogEx)
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_CBN_SELCHANGE(IDC_DISPLAY_COMBO, &CTessaronDlg::OnSelchangeDisplay)
    ON_BN_CLICKED(IDC_REFRESH, &CTessaronDlg::OnClickedRefresh)
    ON_BN_CLICKED(IDC_APPLY, &CTessaronDlg::OnClickedApply)
END_MESSAGE_MAP()

BOOL CTessaronDlg::OnInitDialog()
{
    CDialogEx::OnInitDialog();

    // One icon handle serves as the big and the small icon.
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    RefreshDisplayList();

    return TRUE;  // the focus goes to the first tab stop, the display list
}

void CTessaronDlg::OnPaint()
{
    if (IsIconic()) {
        CPaintDC dc(this);

        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);

        int cxIcon = GetSystemMetrics(SM_CXICON);
        int cyIcon = GetSystemMetrics(SM_CYICON);
        RECT rect;
        GetClientRect(&rect);
        POINT pt = MinimizedIconOrigin(rect, cxIcon, cyIcon);

        dc.DrawIcon(pt.x, pt.y, m_hIcon);
    } else {
        CDialogEx::OnPaint();
    }
}

// The cursor that the system shows while the user drags the minimised dialog.
HCURSOR CTessaronDlg::OnQueryDragIcon()
{
    return static_cast<HCURSOR>(m_hIcon);
}

void CTessaronDlg::AppendLog(const CString& message)
{
    CString logText;
    GetDlgItemText(IDC_LOG, logText);
    logText += message;
    logText += L"\r\n";
    SetDlgItemText(IDC_LOG, logText);
}

void CTessaronDlg::ShowDpiInfo(LUID adapterId, UINT32 sourceId)
{
    const DPIScalingInfo dpiInfo = DpiHelper::GetDPIScalingInfo(adapterId, sourceId);

    m_currentDpiEdit.SetWindowText(DecimalText(dpiInfo.current));
    m_recommendedDpiEdit.SetWindowText(DecimalText(dpiInfo.recommended));

    m_dpiList.ResetContent();
    int n = 0;
    int selected = -1;
    for (std::uint64_t i = 0; i < ArraySize(dpiPercentTable); ++i)
    {
        const std::uint32_t v = dpiPercentTable[i];
        if (v < dpiInfo.minimum || v > dpiInfo.maximum)
            continue;
        // Three-digit texts sort in numeric order, so each entry lands at position n.
        m_dpiList.AddString(DecimalText(v));
        m_dpiList.SetItemData(n, v);
        if (v == dpiInfo.current)
            selected = n;
        ++n;
    }

    if (selected == -1)
        AppendLog(L"Error! Could not find currently set DPI");
    else
        m_dpiList.SetCurSel(selected);
}

int CTessaronDlg::DisplayNumberAt(int position) const
{
    // The entry's item data, not its position: from the eleventh display on the
    // sorted texts put display 10 before display 2. CB_ERR reads CB_ERR, no key.
    return static_cast<int>(static_cast<std::uint32_t>(m_displayCombo.GetItemData(position)));
}

void CTessaronDlg::OnSelchangeDisplay()
{
    const int currSelIndex = DisplayNumberAt(m_displayCombo.GetCurSel());
    const auto itr = m_displayDataCache.find(currSelIndex);
    if (itr == m_displayDataCache.end())
    {
        AppendLog(L"m_displayDataCache cache hit failed");
        return;
    }
    ShowDpiInfo(itr->second.adapterId, itr->second.sourceId);
}

void CTessaronDlg::RefreshDisplayList()
{
    m_displayDataCache.clear();
    m_displayCombo.ResetContent();

    std::vector<DISPLAYCONFIG_PATH_INFO> pathsV;
    std::vector<DISPLAYCONFIG_MODE_INFO> modesV;
    if (DpiHelper::GetPathsAndModes(pathsV, modesV, QDC_ONLY_ACTIVE_PATHS))
        AppendLog(L"DpiHelper::GetPathsAndModes() successful");
    else
        AppendLog(L"DpiHelper::GetPathsAndModes() failed");

    int iIndex = 0;
    for (const DISPLAYCONFIG_PATH_INFO& path : pathsV)
    {
        const LUID adapterLUID = path.targetInfo.adapterId;
        const UINT32 targetID = path.targetInfo.id;
        const UINT32 sourceID = path.sourceInfo.id;

        DISPLAYCONFIG_TARGET_DEVICE_NAME deviceName;
        deviceName.header.type = DISPLAYCONFIG_DEVICE_INFO_GET_TARGET_NAME;
        deviceName.header.size = sizeof(deviceName);
        deviceName.header.adapterId = adapterLUID;
        deviceName.header.id = targetID;
        if (DisplayConfig::GetDeviceInfo(&deviceName.header) != ERROR_SUCCESS)
        {
            AppendLog(L"DisplayConfigGetDeviceInfo() failed");
            continue;
        }

        const CString monitorName = FriendlyName(deviceName);
        AppendLog(L"display name obtained: " + monitorName);

        CString nameString = DecimalText(static_cast<std::uint32_t>(iIndex));
        nameString += L". ";
        nameString += monitorName;
        if (deviceName.outputTechnology == DISPLAYCONFIG_OUTPUT_TECHNOLOGY_INTERNAL)
            nameString += L"(internal display)";
        const int position = m_displayCombo.AddString(nameString);

        DisplayData dd;
        dd.adapterId = adapterLUID;
        dd.targetId = targetID;
        dd.sourceId = sourceID;
        m_displayDataCache[iIndex] = dd;

        // Where the sorted list put the entry; an entry that was not added gets no item data.
        if (position >= 0)
            m_displayCombo.SetItemData(position, static_cast<DWORD_PTR>(iIndex));
        ++iIndex;
    }

    if (m_displayCombo.GetCount() != 0)
    {
        // Position 0 is display 0 (no other text begins with the digit 0) unless
        // its entry could not be added: show what the selected entry names.
        m_displayCombo.SetCurSel(0);
        const auto first = m_displayDataCache.find(DisplayNumberAt(0));
        if (first != m_displayDataCache.end())
            ShowDpiInfo(first->second.adapterId, first->second.sourceId);
    }
    else
    {
        AppendLog(L"no displays found!!");
    }
}

void CTessaronDlg::OnClickedApply()
{
    const int valuePosition = m_dpiList.GetCurSel();
    // Without a selection the item data would read LB_ERR, a request for the maximum.
    if (valuePosition == LB_ERR)
    {
        AppendLog(L"No DPI value selected. Nothing to do");
        return;
    }
    const DWORD_PTR wanted = m_dpiList.GetItemData(valuePosition);
    const int displayPosition = m_displayCombo.GetCurSel();

    const int current = static_cast<int>(GetDlgItemInt(m_currentDpiEdit.GetDlgCtrlID(), nullptr, TRUE));
    if (wanted == static_cast<DWORD_PTR>(static_cast<INT_PTR>(current)))
    {
        AppendLog(L"Trying to set DPI which is already set. Nothing to do");
        return;
    }

    const int cacheIndex = DisplayNumberAt(displayPosition);
    const auto itr = m_displayDataCache.find(cacheIndex);
    if (itr == m_displayDataCache.end())
    {
        AppendLog(L"Cache miss");
        return;
    }

    if (DpiHelper::SetDPIScaling(itr->second.adapterId, itr->second.sourceId, static_cast<UINT32>(wanted)))
        RefreshDisplayList();
    else
        AppendLog(L"DpiHelper::SetDPIScaling() failed");
}

void CTessaronDlg::OnClickedRefresh()
{
    RefreshDisplayList();
}
