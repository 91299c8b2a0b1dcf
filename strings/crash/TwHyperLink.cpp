// Turns a static control into a link: its set-up, its tooltip and its input.
#include "strings/crash/TwHyperLink.h"

#include <commctrl.h>
#include <windowsx.h>

#include <cstdlib>
#include <cwchar>

#include "windows/KelFile.h"
#include "windows/KelWin.h"

namespace {

constexpr wchar_t kBrowserSettingsKey[] = L"Software\\Microsoft\\Internet Explorer\\Settings";
constexpr int kColourTextRoom = 12;  // "255,255,255"
constexpr UINT_PTR kToolId = 1;

// Leaves `colour` as it is unless the text is "r,g,b".
void ParseColour(const wchar_t* red, COLORREF& colour) {
    const wchar_t* green = std::wcschr(red, L',');
    const wchar_t* blue = green ? std::wcschr(green + 1, L',') : nullptr;
    if (blue && blue[1])
        colour = RGB(_wtol(red), _wtol(green + 1), _wtol(blue + 1));
}

void ReadAnchorColour(const wchar_t* name, COLORREF& colour) {
    CKelHolder<HKEY, RegCloseKey> key;
    wchar_t text[kColourTextRoom];
    DWORD type = REG_NONE;
    DWORD size = sizeof text;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kBrowserSettingsKey, 0, KEY_READ, key.Put()) != ERROR_SUCCESS ||
        RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS)
        return;
    const bool isText = (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0 && size % sizeof(wchar_t) == 0;
    if (isText && text[size / sizeof(wchar_t) - 1] == 0)
        ParseColour(text, colour);
}

bool ShowsPicture(LONG staticStyle) {
    const LONG type = staticStyle & 0xFF;
    return (type >= SS_ICON && type <= SS_WHITEFRAME) || (type >= SS_OWNERDRAW && type <= SS_ENHMETAFILE);
}

CKelString WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    CKelString text;
    if (wchar_t* buffer = length > 0 ? text.GetBuffer(length) : nullptr)
        text.ReleaseBuffer(GetWindowTextW(window, buffer, length + 1));
    return text;
}

// `stored` is empty after a failure.
bool StoreCopy(CKelString& stored, const wchar_t* text) {
    const int length = lstrlenW(text);
    stored = CKelString(text);
    return stored.GetLength() == length;
}

}  // namespace

void CTwHyperLink::Init() {
    AdaptStatic();
    m_cursor = LoadCursorW(nullptr, IDC_HAND);
    if (m_paintsLabel) {
        MakeFonts();
        ReadAnchorColour(L"Anchor Color", m_linkColour);
        ReadAnchorColour(L"Anchor Color Visited", m_visitedColour);
    }
    CreateToolTip();
    if (m_label.IsEmpty())
        m_label = WindowText(m_window);
    if (m_target.IsEmpty())
        m_target = m_label;
    MeasureLink();
    AddTool();
}

bool CTwHyperLink::SetHyperLink(const wchar_t* target) {
    if (!StoreCopy(m_target, target))
        return false;
    if (m_label.IsEmpty())
        MeasureLink();
    AddTool();
    return true;
}

bool CTwHyperLink::SetLabel(const wchar_t* label) {
    if (!StoreCopy(m_label, label))
        return false;
    MeasureLink();
    if (m_window)
        SetWindowTextW(m_window, m_label);
    return true;
}

void CTwHyperLink::Navigate() {
    CKelString error;
    if (m_target.IsEmpty() || !KelShellExecuteVerb(m_target, L"open", error))
        return;
    m_visited = true;
    Invalidate();
}

void CTwHyperLink::AdaptStatic() {
    if (KelGetWindowClassName(m_window).CompareNoCase(L"static") != 0)
        return;
    const LONG style = GetWindowLongW(m_window, GWL_STYLE);
    SetWindowLongW(m_window, GWL_STYLE, style | SS_NOTIFY);
    m_paintsLabel = !ShowsPicture(style);
}

void CTwHyperLink::CreateToolTip() {
    const INITCOMMONCONTROLSEX classes{sizeof classes, ICC_BAR_CLASSES};
    InitCommonControlsEx(&classes);
    m_toolTip.Attach(CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, m_window, nullptr, GetModuleInstance(), nullptr));
}

void CTwHyperLink::AddTool() {
    if (!m_toolTip || m_target.IsEmpty())
        return;
    TOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;  // common controls before version 6 refuse the full size
    tool.hwnd = m_window;
    tool.uId = kToolId;
    tool.rect = m_linkRect;
    tool.hinst = GetModuleInstance();
    tool.lpszText = const_cast<wchar_t*>(m_target.GetString());
    SendMessageW(m_toolTip, TTM_ACTIVATE, TRUE, 0);
    SendMessageW(m_toolTip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));  // that of an earlier target
    SendMessageW(m_toolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void CTwHyperLink::RelayToToolTip(const WindowMessage& message) const {
    MSG event{m_window, message.id, message.wParam, message.lParam, 0, {}};
    if (m_toolTip)
        SendMessageW(m_toolTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&event));
}

bool CTwHyperLink::IsOnLink(LPARAM position) const {
    return PtInRect(&m_linkRect, {GET_X_LPARAM(position), GET_Y_LPARAM(position)});
}

bool CTwHyperLink::IsCursorOnLink() const {
    POINT cursor;
    return GetCursorPos(&cursor) && ScreenToClient(m_window, &cursor) && PtInRect(&m_linkRect, cursor);
}

bool CTwHyperLink::ProcessWindowMessage(const WindowMessage& message, LRESULT& result) {
    switch (message.id) {
    case WM_CREATE:
        Init();
        return true;
    case WM_DESTROY:
        m_toolTip.Free();
        return false;
    case WM_ERASEBKGND:
        result = TRUE;
        return true;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        if (m_paintsLabel)
            Paint(message.id == WM_PAINT ? nullptr : reinterpret_cast<HDC>(message.wParam));
        return m_paintsLabel;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (m_paintsLabel)
            Invalidate();
        return true;
    case WM_ENABLE:
        Invalidate();
        UpdateWindow(m_window);
        return true;
    case WM_GETFONT:
        result = reinterpret_cast<LRESULT>(m_normalFont);
        return true;
    case WM_SETFONT:
        m_normalFont = reinterpret_cast<HFONT>(message.wParam);
        if (LOWORD(message.lParam))
            Invalidate();
        return true;
    case WM_SIZE:
        MeasureLink();
        Invalidate();
        return true;
    case WM_UPDATEUISTATE:  // the static would paint its own text over the link
    case WM_MOUSELEAVE:
        return true;
    default:
        return ProcessInput(message, result);
    }
}

bool CTwHyperLink::ProcessInput(const WindowMessage& message, LRESULT& result) {
    if (message.id >= WM_MOUSEFIRST && message.id <= WM_XBUTTONDBLCLK)
        RelayToToolTip(message);
    switch (message.id) {
    case WM_MOUSEMOVE:
        if (m_target.IsEmpty() || !IsOnLink(message.lParam))
            return false;
        SetCursor(m_cursor);
        return true;
    case WM_SETCURSOR:
        result = !m_target.IsEmpty() && IsCursorOnLink();
        return result;
    case WM_LBUTTONDOWN:
        if (IsOnLink(message.lParam)) {
            SetFocus(m_window);
            SetCapture(m_window);
        }
        return true;
    case WM_LBUTTONUP:
        if (GetCapture() == m_window) {
            ReleaseCapture();
            if (IsOnLink(message.lParam))
                Navigate();
        }
        return true;
    case WM_CHAR:
        if (message.wParam == L'\r' || message.wParam == L' ')
            Navigate();
        return true;
    case WM_GETDLGCODE:
        result = DLGC_WANTCHARS;
        // The dialog would take Enter on the link for a press of its default button.
        if (message.wParam == VK_RETURN)
            result |= DLGC_WANTMESSAGE;
        return true;
    default:
        return false;
    }
}
