// A dialog made from a template in memory.
#include "platform/dialog.h"

#include <utility>

namespace {

// For these a dialog procedure returns the result itself, and not through DWLP_MSGRESULT.
bool IsAnsweredDirectly(UINT id) {
    return id == WM_INITDIALOG || (id >= WM_CTLCOLORMSGBOX && id <= WM_CTLCOLORSTATIC) || id == WM_COMPAREITEM ||
           id == WM_VKEYTOITEM || id == WM_CHARTOITEM || id == WM_QUERYDRAGICON;
}

}  // namespace

CDialogWindow::~CDialogWindow() {
    if (const HWND window = Detach())
        ::DestroyWindow(window);
}

INT_PTR CDialogWindow::RunModal(const DLGTEMPLATE* layout, HWND owner, LPARAM parameter) {
    if (!Prepare(layout, parameter, true))
        return kFailed;
    // The system's own result is of no use: it can be IDOK for a dialog that nobody answered.
    DialogBoxIndirectParamW(GetModuleInstance(), layout, owner, Procedure, reinterpret_cast<LPARAM>(this));
    return m_answer;
}

HWND CDialogWindow::CreateModeless(const DLGTEMPLATE* layout, HWND parent, LPARAM parameter) {
    if (!Prepare(layout, parameter, false))
        return nullptr;
    return CreateDialogIndirectParamW(GetModuleInstance(), layout, parent, Procedure, reinterpret_cast<LPARAM>(this));
}

void CDialogWindow::EndDialog(INT_PTR answer) {
    m_answer = answer;
    ::EndDialog(m_window, answer);
}

void CDialogWindow::DestroyWindow() {
    if (m_window)
        ::DestroyWindow(m_window);
}

bool CDialogWindow::Prepare(const DLGTEMPLATE* layout, LPARAM parameter, bool modal) {
    if (!layout || m_window) {
        SetLastError(layout ? ERROR_ALREADY_EXISTS : ERROR_OUTOFMEMORY);
        return false;
    }
    m_parameter = parameter;
    m_modal = modal;
    m_answer = kFailed;
    return true;
}

void CDialogWindow::OnHandlerThrew() noexcept {
    if (m_modal)
        EndDialog(kFailed);
}

HWND CDialogWindow::Detach() {
    if (m_window) {
        SetWindowLongPtrW(m_window, DWLP_USER, 0);
        SetWindowLongPtrW(m_window, DWLP_DLGPROC, 0);
    }
    return std::exchange(m_window, nullptr);
}

INT_PTR CALLBACK CDialogWindow::Procedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam) noexcept {
    auto* dialog = reinterpret_cast<CDialogWindow*>(GetWindowLongPtrW(window, DWLP_USER));
    if (!dialog && id == WM_INITDIALOG) {
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        dialog = reinterpret_cast<CDialogWindow*>(lParam);
        dialog->m_window = window;
        dialog->m_answer = IDCANCEL;
        lParam = dialog->m_parameter;
    }
    if (!dialog)
        return FALSE;

    LRESULT result = 0;
    const bool handled = dialog->Dispatch({id, wParam, lParam}, result);
    if (id == WM_NCDESTROY) {
        dialog->Detach();
        dialog->OnFinalMessage();
        return FALSE;
    }
    if (!handled)
        return FALSE;
    if (IsAnsweredDirectly(id))
        return result;
    SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
    return TRUE;
}
