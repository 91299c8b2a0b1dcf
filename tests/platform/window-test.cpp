// The window and dialog classes: what an exception does, and what is left when an object goes.
#include "platform/window.h"

#include <optional>

#include "platform/dialog.h"
#include "tests/support/test-window.h"
#include "tests/support/test.h"

namespace {

// Answers WM_APP with its number, and throws on WM_GETTEXTLENGTH and on an initialisation with a parameter.
template <class Base>
class Probe : public Base {
public:
    explicit Probe(LRESULT number = 1) : m_number(number) {}
    int finalMessages = 0;

private:
    bool ProcessWindowMessage(const WindowMessage& message, LRESULT& result) override {
        if (message.id == WM_GETTEXTLENGTH || (message.id == WM_INITDIALOG && message.lParam))
            throw 1;
        result = m_number;
        return message.id == WM_APP;
    }
    void OnFinalMessage() noexcept override { ++finalMessages; }

    LRESULT m_number;
};

constexpr struct alignas(4) {
    DLGTEMPLATE head{WS_POPUP, 0, 0, 0, 0, 50, 50};
    WORD menuClassAndTitle[3] = {};
} kEmptyDialog;

}  // namespace

TEST_CASE("subclasses come off in any order, and a handler's exception leaves the message to the window") {
    const TestWindow window(WS_POPUP, nullptr, L"Static", L"text");
    const LONG_PTR original = GetWindowLongPtrW(window, GWLP_WNDPROC);
    std::optional<Probe<CSubclassedWindow>> lower(1);
    std::optional<Probe<CSubclassedWindow>> upper(2);
    CHECK_FALSE(lower->SubclassWindow(nullptr));
    REQUIRE(lower->SubclassWindow(window));
    REQUIRE(upper->SubclassWindow(window));
    CHECK(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0) == 4);
    lower.reset();
    CHECK(SendMessageW(window, WM_APP, 0, 0) == 2);
    upper.reset();
    CHECK(GetWindowLongPtrW(window, GWLP_WNDPROC) == original);
}

TEST_CASE("an object lets go of a window that is destroyed") {
    Probe<CSubclassedWindow> subclass;
    REQUIRE(subclass.SubclassWindow(TestWindow()));
    CHECK_FALSE(subclass.GetHandle());
    CHECK(subclass.finalMessages == 1);

    Probe<CDialogWindow> dialog;
    DestroyWindow(dialog.CreateModeless(&kEmptyDialog.head, nullptr, 0));
    CHECK_FALSE(dialog.GetHandle());
    CHECK(dialog.finalMessages == 1);
}

TEST_CASE("a modeless dialog answers through its object, and goes with it") {
    std::optional<Probe<CDialogWindow>> dialog(7);
    const HWND window = dialog->CreateModeless(&kEmptyDialog.head, nullptr, 0);
    CHECK(SendMessageW(window, WM_APP, 0, 0) == 7);
    dialog.reset();
    CHECK_FALSE(IsWindow(window));
}

TEST_CASE("a modal dialog fails when a handler throws or there is no template") {
    Probe<CDialogWindow> dialog;
    CHECK(dialog.RunModal(&kEmptyDialog.head, nullptr, 1) == -1);
    CHECK_FALSE(dialog.GetHandle());
    const INT_PTR answer = dialog.RunModal(nullptr, nullptr, 0);
    CHECK(GetLastError() == ERROR_OUTOFMEMORY);
    CHECK(answer == -1);
}

TEST_CASE("a window is centred over its owner, but never off the screen") {
    const TestWindow owner(WS_POPUP | WS_VISIBLE);
    const TestWindow window(WS_POPUP, owner);
    Probe<CSubclassedWindow> probe;
    REQUIRE(probe.SubclassWindow(window));
    const struct {
        POINT owner;
        POINT placed;
    } cases[] = {{{100, 100}, {150, 180}}, {{-200, -150}, {0, 0}}};
    for (const auto& c : cases) {
        MoveWindow(owner, c.owner.x, c.owner.y, 400, 200, FALSE);
        probe.CenterWindow();
        RECT placed;
        GetWindowRect(window, &placed);
        CHECK(placed.left == c.placed.x);
        CHECK(placed.top == c.placed.y);
    }
}
