// A dialog made from a template in memory.
#pragma once

#include <windows.h>

#include "platform/window.h"

// The first message that the object sees is WM_INITDIALOG, with the caller's parameter.
class CDialogWindow : public CWindowBase {
public:
    static constexpr INT_PTR kFailed = -1;

    // Destroys a window that is still there, without passing its last messages to the object.
    ~CDialogWindow() override;

    // The value given to EndDialog; IDCANCEL when the dialog ended in another way, such as by WM_QUIT; kFailed when it
    // could not be shown or a handler threw. A null template fails with the last error ERROR_OUTOFMEMORY.
    INT_PTR RunModal(const DLGTEMPLATE* layout, HWND owner, LPARAM parameter);
    // Null on failure.
    HWND CreateModeless(const DLGTEMPLATE* layout, HWND parent, LPARAM parameter);

    void EndDialog(INT_PTR answer);
    // Does nothing without a window.
    void DestroyWindow();

private:
    bool Prepare(const DLGTEMPLATE* layout, LPARAM parameter, bool modal);
    void OnHandlerThrew() noexcept override;
    HWND Detach();
    static INT_PTR CALLBACK Procedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam) noexcept;

    LPARAM m_parameter = 0;
    bool m_modal = false;
    INT_PTR m_answer = kFailed;
};
