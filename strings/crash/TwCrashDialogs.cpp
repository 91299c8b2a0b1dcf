// The crash reporter's two dialogs.
#include "strings/crash/TwCrashDialogs.h"

#include "portable/text/kel-string.h"
#include "strings/TwWindow.h"
#include "tw-settings.h"

namespace {

using enum TwControlClass;

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_FIXEDSYS;
constexpr wchar_t kFontFace[] = L"MS Shell Dlg";
constexpr WORD kFontSize = 8;
constexpr DWORD kNoId = 0xFFFF;

constexpr wchar_t kQuestion[] =
    L"Tarnwick has encountered a problem and will be closed now.\r\n"
    L"Would you like to send a diagnostic file to help us fix the problem?";
constexpr wchar_t kExplanationFormat[] =
    L"This file does not contain any private information from your PC.\r\n"
    L"If Tarnwick cannot send this file, please email it to %s.\r\n"
    L"This file will be sent:";
constexpr wchar_t kTicketOffer[] = L"Open IE window to create a ticket in Tarnwick Support System";

void MarkAndPlace(const CDialogWindow& dialog) {
    const HWND window = dialog.GetHandle();
    TwAddDialogMarker(window);
    dialog.CenterWindow();
    const HWND parent = GetParent(window);
    SetWindowPos(window, IsWindow(parent) ? parent : HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

}  // namespace

CTwCrashQuestionDialog::CTwCrashQuestionDialog(const wchar_t* archivePath) {
    if (archivePath)
        lstrcpynW(m_archivePath, archivePath, MAX_PATH);
}

INT_PTR CTwCrashQuestionDialog::DoModal(HWND owner, LPARAM parameter) {
    if (!m_template.Get())
        BuildTemplate();
    return RunModal(m_template.Get(), owner, parameter);
}

void CTwCrashQuestionDialog::BuildTemplate() {
    const CKelString explanation = KelFormat(kExplanationFormat, kSupportAddress);
    const TwDialogItem items[] = {
        {Static, kNoId, {7, 9, 273, 20}, WS_GROUP, kQuestion},
        {Static, kNoId, {7, 29, 273, 30}, WS_GROUP, explanation},
        {Static, kArchiveLinkId, {7, 62, 273, 8}, WS_GROUP, L""},
        {Button, kTicketCheckId, {7, 79, 218, 10}, WS_TABSTOP | BS_AUTOCHECKBOX, kTicketOffer},
        {Button, IDOK, {179, 94, 50, 14}, WS_TABSTOP | BS_DEFPUSHBUTTON, L"Yes"},
        {Button, IDCANCEL, {233, 94, 50, 14}, WS_TABSTOP, L"No"},
    };
    m_template.Begin(L"Reporting a crash - Tarnwick", {0, 0, 290, 115}, kDialogStyle, kFontFace, kFontSize);
    for (const TwDialogItem& item : items)
        m_template.AddItem(item);
}

bool CTwCrashQuestionDialog::ProcessWindowMessage(const WindowMessage& message, LRESULT& result) {
    if (message.id == WM_INITDIALOG) {
        OnInitDialog();
        result = TRUE;
        return true;
    }
    if (message.id == WM_PAINT) {
        OnPaint();
        result = 0;
        return true;
    }
    const WORD control = LOWORD(message.wParam);
    if (message.id != WM_COMMAND || (control != IDOK && control != IDCANCEL))
        return false;
    m_openTicketPage = IsDlgButtonChecked(m_window, kTicketCheckId) != BST_UNCHECKED;
    EndDialog(control);
    return true;
}

void CTwCrashQuestionDialog::OnInitDialog() {
    if (!m_earlyInput.Start(m_window))
        return EndDialog(kFailed);
    MarkAndPlace(*this);
    if (m_link.SubclassWindow(GetDlgItem(m_window, kArchiveLinkId)))
        m_link.Init();
    m_link.SetHyperLink(m_archivePath);
    CheckDlgButton(m_window, kTicketCheckId, m_openTicketPage ? BST_CHECKED : BST_UNCHECKED);
}

// The text and buttons would paint after the dialog, and input taken in between would answer a question unseen.
void CTwCrashQuestionDialog::OnPaint() {
    PAINTSTRUCT paint;
    BeginPaint(m_window, &paint);
    EndPaint(m_window, &paint);
    RedrawWindow(m_window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    m_earlyInput.NotePaint();
}

HWND CTwCrashProgressDialog::Create(HWND parent, LPARAM parameter) {
    if (!m_template.Get()) {
        m_template.Begin(L"Preparing file for Support Ticket - Tarnwick", {0, 0, 212, 70}, kDialogStyle | WS_VISIBLE,
                         kFontFace, kFontSize);
        m_template.AddItem({Static, kMessageId, {7, 6, 198, 56}, WS_GROUP, L"Progress message"});
    }
    return CreateModeless(m_template.Get(), parent, parameter);
}

void CTwCrashProgressDialog::SetMessage(const wchar_t* text) {
    if (!m_window)
        return;
    SetDlgItemTextW(m_window, kMessageId, text);
    RedrawWindow(m_window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

bool CTwCrashProgressDialog::ProcessWindowMessage(const WindowMessage& message, LRESULT& result) {
    if (message.id != WM_INITDIALOG)
        return false;
    MarkAndPlace(*this);
    result = TRUE;
    return true;
}
