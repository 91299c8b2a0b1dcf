// The question and progress dialogs, and the templates that they are made from.
#include "strings/crash/TwCrashDialogs.h"

#include <functional>
#include <utility>

#include "strings/TwWindow.h"
#include "tests/support/assert-recorder.h"
#include "tests/support/real-input.h"
#include "tests/support/test.h"

namespace {

constexpr int kMarkerId = 13749;

using User = std::function<void(HWND dialog)>;

// Runs the dialog, and `user` once it is on the screen.
INT_PTR Ask(CTwCrashQuestionDialog& dialog, const User& user) {
    WhenQuestionIsSeen(user);
    return dialog.DoModal(nullptr);
}

// Runs `user` when the question has its controls, and is not yet on the screen.
CKelHolder<HHOOK, UnhookWindowsHookEx> BeforeQuestionShows(const User& user) {
    static User s_user;
    s_user = user;
    const auto afterMessage = [](int code, WPARAM wParam, LPARAM lParam) WINAPI {
        const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (message->message == WM_INITDIALOG)
            s_user(message->hwnd);
        return CallNextHookEx(nullptr, code, wParam, lParam);
    };
    return CKelHolder<HHOOK, UnhookWindowsHookEx>(
        SetWindowsHookExW(WH_CALLWNDPROCRET, afterMessage, nullptr, GetCurrentThreadId()));
}

// Types `key` while the question's text paints, which takes a few ticks, with the question already visible.
void TypeKeyAsTextPaints(HWND question, BYTE key) {
    constexpr DWORD kSlowPainting = 2;
    static WNDPROC s_paint;
    static BYTE s_key;
    s_key = key;
    const WNDPROC paintSlowly = [](HWND text, UINT id, WPARAM wParam, LPARAM lParam) WINAPI {
        if (const BYTE typed = id == WM_PAINT ? std::exchange(s_key, 0) : 0) {
            for (const DWORD start = GetTickCount(); GetTickCount() - start < kSlowPainting;) {
            }
            TypeKey(typed);
        }
        return CallWindowProcW(s_paint, text, id, wParam, lParam);
    };
    s_paint = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(GetWindow(question, GW_CHILD), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(paintSlowly)));
}

void Press(HWND window, WPARAM key) {
    PostMessageW(window, WM_KEYDOWN, key, 0);
}

std::wstring ItemText(HWND dialog, int id) {
    wchar_t text[2000];
    return {text, GetDlgItemTextW(dialog, id, text, std::size(text))};
}

void CheckMarkedAndTopmost(HWND dialog) {
    CHECK(ItemText(dialog, kMarkerId) == L"_Tarnwick_Dialog_1100973_");
    CHECK(GetWindowLongW(GetDlgItem(dialog, kMarkerId), GWL_STYLE) == (WS_CHILD | WS_DISABLED));
    CHECK((GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0);
}

}  // namespace

TEST_CASE("only Yes is a yes, and every answer records the check box") {
    const struct {
        const char* action;
        User user;
        INT_PTR answer;
    } cases[] = {
        {"Yes", [](HWND dialog) { SendMessageW(dialog, WM_COMMAND, IDOK, 0); }, IDOK},
        {"Enter", [](HWND dialog) { Press(dialog, VK_RETURN); }, IDOK},
        {"Escape", [](HWND dialog) { Press(dialog, VK_ESCAPE); }, IDCANCEL},
        {"the close box", [](HWND dialog) { PostMessageW(dialog, WM_CLOSE, 0, 0); }, IDCANCEL},
        {"Enter on the link, then Escape",
         [](HWND dialog) {
             Press(GetDlgItem(dialog, CTwCrashQuestionDialog::kArchiveLinkId), VK_RETURN);
             Press(dialog, VK_ESCAPE);
         },
         IDCANCEL},
    };
    for (const auto& c : cases) {
        CAPTURE(std::string(c.action));
        CTwCrashQuestionDialog dialog(L"C:\\missing\\archive.zip");
        const INT_PTR answer = Ask(dialog, [&](HWND window) {
            CheckMarkedAndTopmost(window);
            CHECK(IsDlgButtonChecked(window, CTwCrashQuestionDialog::kTicketCheckId));
            CheckDlgButton(window, CTwCrashQuestionDialog::kTicketCheckId, BST_UNCHECKED);
            c.user(window);
        });
        CHECK(answer == c.answer);
        CHECK_FALSE(dialog.ShouldOpenTicketPage());
    }
}

TEST_CASE("only input that is made once the question is on the screen counts") {
    static constexpr int kLink = CTwCrashQuestionDialog::kArchiveLinkId;
    constexpr DWORD kLongAgo = 60000;
    const User nothing = [](HWND) {};
    const User enter = [](HWND) { TypeKey(VK_RETURN); };
    const User space = [](HWND) { TypeKey(VK_SPACE); };
    const User holdEnter = [](HWND) { HoldKey(VK_RETURN); };
    const User clickYes = [](HWND dialog) { Click(GetDlgItem(dialog, IDOK)); };
    const User spaceOnYes = [](HWND) { TypeKey(VK_TAB), TypeKey(VK_SPACE); };
    const struct {
        const char* action;
        User before;
        User after;
        INT_PTR answer = IDCANCEL;
        bool ticked = true;
    } cases[] = {
        {"early Enter", enter, nothing},
        {"early Space on the box", space, nothing},
        {"early Space on Yes", spaceOnYes, nothing},
        {"Enter while the text paints", [](HWND dialog) { TypeKeyAsTextPaints(dialog, VK_RETURN); }, nothing},
        {"an early click on Yes", nothing, [](HWND dialog) { Click(GetDlgItem(dialog, IDOK), kLongAgo); }},
        {"an early click on the link", nothing, [](HWND dialog) { Click(GetDlgItem(dialog, kLink), kLongAgo); }},
        {"an early press on Yes let go late", nothing,
         [](HWND dialog) { Click(GetDlgItem(dialog, IDOK), kLongAgo, kLongAgo); }},
        {"an early press on the link let go late", nothing,
         [](HWND dialog) { Click(GetDlgItem(dialog, kLink), kLongAgo, kLongAgo); }},
        {"Enter held from before", holdEnter, enter},
        {"Space held from before", [](HWND) { HoldKey(VK_SPACE); }, space},
        {"Enter held from before, let go and pressed anew", holdEnter,
         [](HWND) { ReleaseKey(VK_RETURN), TypeKey(VK_RETURN); }, IDOK},
        {"early and late Enter", enter, enter, IDOK},
        {"late Space on the box", nothing, space, IDCANCEL, false},
        {"late Space on Yes", nothing, spaceOnYes, IDOK},
        {"a late click on Yes", nothing, clickYes, IDOK},
    };
    const CKelHolder<HWND, DestroyWindow> page(OpenFocusedWindow());
    for (const auto& c : cases) {
        CAPTURE(std::string(c.action));
        SetForegroundWindow(page);
        const auto hook = BeforeQuestionShows(c.before);
        CTwCrashQuestionDialog dialog(L"C:\\missing\\archive.zip");
        bool seen = false;
        const INT_PTR answer = Ask(dialog, [&](HWND question) {
            seen = true;
            c.after(question);
            WhenQuestionIsSeen([](HWND unanswered) {
                // A click on the link gives it the focus.
                CHECK(GetDlgCtrlID(GetFocus()) != kLink);
                PostMessageW(unanswered, WM_COMMAND, IDCANCEL, 0);
            });
        });
        CHECK(seen);
        CHECK(answer == c.answer);
        CHECK(dialog.ShouldOpenTicketPage() == c.ticked);
    }
}

TEST_CASE("a host that quits during the question has not said yes") {
    CTwCrashQuestionDialog dialog(L"archive.zip");
    CHECK(Ask(dialog, [](HWND) { PostQuitMessage(0); }) == IDCANCEL);
    MSG quit;
    CHECK(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_CASE("the progress dialog shows its message without a message loop, and is marked only once") {
    CTwCrashProgressDialog dialog;
    dialog.SetMessage(L"no window yet");
    const HWND window = dialog.Create();
    REQUIRE(IsWindowVisible(window));
    CheckMarkedAndTopmost(window);
    dialog.SetMessage(L"Working");
    CHECK(ItemText(window, CTwCrashProgressDialog::kMessageId) == L"Working");
    CHECK_FALSE(GetUpdateRect(window, nullptr, FALSE));

    AssertRecorder asserts;
    TwAddDialogMarker(window);
    dialog.DestroyWindow();
    TwAddDialogMarker(window);
    CHECK(asserts.Take() == "TwWindow:1394! TwWindow:1393!");
}

TEST_CASE("a template grows by whole kilobytes, and the system finds its items at every alignment") {
    const std::wstring texts[] = {L"", L"a", std::wstring(1499, L'x'), L"ab"};
    CTwDialogTemplate layout;
    layout.Begin(L"title", {0, 0, 50, 50}, WS_POPUP, L"MS Shell Dlg", 8);
    for (DWORD id = 0; id < std::size(texts); ++id)
        layout.AddItem({TwControlClass::Static, id, {0, 0, 9, 9}, 0, texts[id].c_str()});
    CHECK(layout.GetCapacity() == 4 * 1024);

    const CKelHolder<HWND, DestroyWindow> dialog(CreateDialogIndirectW(nullptr, layout.Get(), nullptr, nullptr));
    for (int id = 0; id < std::ssize(texts); ++id)
        CHECK(ItemText(dialog, id) == texts[id]);
}
