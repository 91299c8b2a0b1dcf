// Measures and draws a link.
#include "strings/crash/TwHyperLink.h"

namespace {

// Gives a device context its font, colours and modes back at the end of the scope.
class CSavedDcState {
public:
    explicit CSavedDcState(HDC dc) : m_dc(dc), m_state(SaveDC(dc)) {}
    CSavedDcState(const CSavedDcState&) = delete;
    CSavedDcState& operator=(const CSavedDcState&) = delete;
    ~CSavedDcState() { RestoreDC(m_dc, m_state); }

private:
    HDC m_dc;
    int m_state;
};

void DrawInFont(HDC dc, HFONT font, const CKelString& text, RECT& bounds, UINT format) {
    const CSavedDcState saved(dc);
    if (font)
        SelectObject(dc, font);
    DrawTextW(dc, text, text.GetLength(), &bounds, format);
}

}  // namespace

void CTwHyperLink::MakeFonts() {
    m_normalFont = reinterpret_cast<HFONT>(SendMessageW(GetParent(m_window), WM_GETFONT, 0, 0));
    if (!m_normalFont)
        m_normalFont = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    LOGFONTW font{};
    if (m_linkFont || !GetObjectW(m_normalFont, sizeof font, &font))
        return;
    font.lfUnderline = TRUE;
    m_linkFont.Attach(CreateFontIndirectW(&font));
}

// An ampersand in a path is a character like any other, not the mark of a shortcut key.
UINT CTwHyperLink::TextFormat() const {
    const LONG style = GetWindowLongW(m_window, GWL_STYLE);
    const UINT format = DT_WORDBREAK | DT_NOPREFIX;
    if (style & SS_CENTER)
        return format | DT_CENTER;
    return style & SS_RIGHT ? format | DT_RIGHT : format;
}

COLORREF CTwHyperLink::TextColour() const {
    if (!IsWindowEnabled(m_window))
        return GetSysColor(COLOR_GRAYTEXT);
    return m_visited ? m_visitedColour : m_linkColour;
}

void CTwHyperLink::MeasureLink() {
    RECT client;
    if (ShownText().IsEmpty() || !GetClientRect(m_window, &client))
        return;
    const UINT format = TextFormat();
    m_linkRect = client;
    const HDC dc = GetDC(m_window);
    DrawInFont(dc, m_linkFont, ShownText(), m_linkRect, format | DT_CALCRECT);
    ReleaseDC(m_window, dc);

    const int spare = client.right - m_linkRect.right;
    if (format & (DT_CENTER | DT_RIGHT))
        OffsetRect(&m_linkRect, format & DT_CENTER ? spare / 2 : spare, 0);
}

void CTwHyperLink::Paint(HDC given) const {
    if (given) {
        Draw(given);
        return;
    }
    PAINTSTRUCT paint;
    if (const HDC dc = BeginPaint(m_window, &paint))
        Draw(dc);
    EndPaint(m_window, &paint);
}

void CTwHyperLink::Draw(HDC dc) const {
    const CSavedDcState saved(dc);
    const auto background = reinterpret_cast<HBRUSH>(SendMessageW(
        GetParent(m_window), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(m_window)));
    RECT bounds;
    if (background && GetClientRect(m_window, &bounds))
        FillRect(dc, &bounds, background);

    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, TextColour());
    bounds = m_linkRect;
    DrawInFont(dc, m_linkFont ? m_linkFont.Get() : m_normalFont, ShownText(), bounds, TextFormat());
    if (GetFocus() == m_window)
        DrawFocusRect(dc, &m_linkRect);
}

void CTwHyperLink::Invalidate() const {
    // A null window would stand for the whole screen.
    if (m_window)
        InvalidateRect(m_window, nullptr, TRUE);
}
