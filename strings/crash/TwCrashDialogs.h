// The crash reporter's two dialogs.
#pragma once

#include <windows.h>

#include "platform/dialog.h"
#include "strings/crash/TwDialogTemplate.h"
#include "strings/crash/TwEarlyInput.h"
#include "strings/crash/TwHyperLink.h"

// Asks whether the crash archive may be sent.
class CTwCrashQuestionDialog : public CDialogWindow {
public:
    static constexpr int kArchiveLinkId = 101;
    static constexpr int kTicketCheckId = 102;

    explicit CTwCrashQuestionDialog(const wchar_t* archivePath);

    // IDOK only when the user chose Yes, with the question on the screen. Without an owner the dialog is topmost.
    INT_PTR DoModal(HWND owner, LPARAM parameter = 0);
    // The check box as the user left it; it starts checked.
    bool ShouldOpenTicketPage() const { return m_openTicketPage; }

private:
    bool ProcessWindowMessage(const WindowMessage& message, LRESULT& result) override;
    void OnFinalMessage() noexcept override { m_earlyInput.Stop(); }
    void BuildTemplate();
    void OnInitDialog();
    void OnPaint();

    CTwDialogTemplate m_template;
    wchar_t m_archivePath[MAX_PATH] = {};
    CTwHyperLink m_link;
    CTwEarlyInputFilter m_earlyInput;
    bool m_openTicketPage = true;
};

// Tells what the reporter is doing. The window goes with DestroyWindow or with the object.
class CTwCrashProgressDialog : public CDialogWindow {
public:
    static constexpr int kMessageId = 101;

    // Shows the dialog; null on failure.
    HWND Create(HWND parent = nullptr, LPARAM parameter = 0);
    // Paints at once, since the reporter dispatches no messages while it works. Does nothing without a window.
    void SetMessage(const wchar_t* text);

private:
    bool ProcessWindowMessage(const WindowMessage& message, LRESULT& result) override;

    CTwDialogTemplate m_template;
};
