// Turns a static control into a link that opens its target through the shell.
#pragma once

#include <windows.h>

#include "platform/window.h"
#include "portable/base/kel-base.h"
#include "portable/text/kel-string.h"

class CTwHyperLink : public CSubclassedWindow {
public:
    // To be called after SubclassWindow. The control's text, if any, becomes the label, and the target if there is
    // none.
    void Init();

    // The label is shown, or without one the target. Both are false when the text could not be stored.
    bool SetHyperLink(const wchar_t* target);
    bool SetLabel(const wchar_t* label);

    // A failure is silent; a success marks the link as visited.
    void Navigate();

private:
    bool ProcessWindowMessage(const WindowMessage& message, LRESULT& result) override;
    bool ProcessInput(const WindowMessage& message, LRESULT& result);

    void AdaptStatic();
    void MakeFonts();
    void CreateToolTip();
    void AddTool();
    void RelayToToolTip(const WindowMessage& message) const;

    const CKelString& ShownText() const { return m_label.IsEmpty() ? m_target : m_label; }
    UINT TextFormat() const;
    COLORREF TextColour() const;
    void MeasureLink();
    bool IsOnLink(LPARAM position) const;
    bool IsCursorOnLink() const;
    void Paint(HDC given) const;
    void Draw(HDC dc) const;
    void Invalidate() const;

    CKelString m_label;
    CKelString m_target;
    HCURSOR m_cursor = nullptr;
    CKelGdiHandle<HFONT> m_linkFont;
    HFONT m_normalFont = nullptr;  // the dialog's
    RECT m_linkRect{};
    CKelHolder<HWND, DestroyWindow> m_toolTip;
    COLORREF m_linkColour = RGB(0, 0, 255);
    COLORREF m_visitedColour = RGB(128, 0, 128);
    bool m_paintsLabel = true;
    bool m_visited = false;
};
