// The main dialog: template IDD_TESSARON_DIALOG, the display list and its cache,
// the scaling read-outs, the list of allowed values and the log box.
#pragma once

#include <map>

#include "ClassLib.h"
#include "resource.h"

// Where the minimised dialog draws its icon: centred in the client area,
// rounding half a pixel up; (width - icon + 1) / 2 truncates toward zero.
POINT MinimizedIconOrigin(const RECT& rcClient, int cxIcon, int cyIcon);

class CTessaronDlg : public CDialogEx
{
public:
    CTessaronDlg(CWnd* pParent = nullptr);
    ~CTessaronDlg() override = default;

    enum { IDD = IDD_TESSARON_DIALOG };

    // The identity of one listed display, as the display cache holds it.
    struct DisplayData
    {
        LUID adapterId;
        UINT32 targetId;
        UINT32 sourceId;

        DisplayData()
        {
            adapterId.LowPart = 0;
            adapterId.HighPart = 0;
            sourceId = 0xFFFFFFFF;
            targetId = 0xFFFFFFFF;
        }
    };

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    HICON m_hIcon;
    std::map<int, DisplayData> m_displayDataCache;  // display number -> identity
    CComboBox m_displayCombo;
    CEdit m_currentDpiEdit;
    CEdit m_recommendedDpiEdit;
    CListBox m_dpiList;

    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    DECLARE_MESSAGE_MAP()

public:
    void ShowDpiInfo(LUID adapterId, UINT32 sourceId);
    afx_msg void OnSelchangeDisplay();
    void RefreshDisplayList();
    afx_msg void OnClickedApply();
    afx_msg void OnClickedRefresh();

    // Appends message and a line break to the log box, whatever the box holds.
    void AppendLog(const CString& message);

private:
    // The display number (cache key) that the display list's entry at position carries.
    int DisplayNumberAt(int position) const;
};
