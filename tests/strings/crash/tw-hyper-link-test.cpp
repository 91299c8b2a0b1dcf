// The link control, judged by what it draws.
#include "strings/crash/TwHyperLink.h"

#include <commctrl.h>

#include <optional>

#include "tests/support/built-file.h"
#include "tests/support/scratch-registry.h"
#include "tests/support/test-window.h"
#include "tests/support/test.h"

namespace {

constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kPurple = 0x800080;
constexpr wchar_t kSettingsKey[] = L"Software\\Microsoft\\Internet Explorer\\Settings";
const LPARAM kOnLink = MAKELPARAM(3, 3);
const LPARAM kBesideLink = MAKELPARAM(280, 3);

// A control of 300 by 40 pixels with a short label.
struct Link {
    explicit Link(const std::wstring& target = L"C:\\missing\\archive.zip", DWORD style = 0)
        : control(WS_CHILD | WS_VISIBLE | style, parent, L"Static", L"label") {
        REQUIRE(link->SubclassWindow(control));
        link->Init();
        REQUIRE(link->SetHyperLink(target.c_str()));
    }

    // The colour of the first line that runs unbroken for 16 pixels from `left`: the underline.
    COLORREF Underline(int left = 0) const {
        const CKelGdiHandle<HBITMAP> bitmap(CreateBitmap(300, 40, 1, 32, nullptr));
        const CKelHolder<HDC, DeleteDC> dc(CreateCompatibleDC(nullptr));
        SelectObject(dc, bitmap);
        SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.Get()), 0);
        const COLORREF background = GetPixel(dc, 299, 39);
        for (int y = 0; y < 40; ++y) {
            const COLORREF colour = GetPixel(dc, left + 1, y);
            int run = 1;
            while (run < 16 && GetPixel(dc, left + 1 + run, y) == colour)
                ++run;
            if (run == 16 && colour != background)
                return colour;
        }
        return CLR_INVALID;
    }

    void Click(LPARAM down, LPARAM up) const {
        SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, down);
        SendMessageW(control, WM_LBUTTONUP, 0, up);
        SetFocus(nullptr);
    }

    HWND ToolTip() const {
        HWND tip = nullptr;
        do {
            tip = FindWindowExW(nullptr, tip, TOOLTIPS_CLASSW, nullptr);
        } while (tip && GetWindow(tip, GW_OWNER) != parent.Get());
        return tip;
    }

    TestWindow parent;
    TestWindow control;
    std::optional<CTwHyperLink> link{std::in_place};
};

}  // namespace

TEST_CASE("the link takes the browser's anchor colour when that is well formed") {
    const ScratchRegistry registry;
    const struct {
        const wchar_t* stored;
        COLORREF colour;
    } cases[] = {
        {L"0,128,0", 0x008000},   {L"255,100,200", 0xC864FF}, {L"257,2,3", 0x030201},
        {L"0,128", kBlue},        {L"0,128,", kBlue},         {L"", kBlue},
        {L"255,100,2000", kBlue},
    };
    for (const auto& c : cases) {
        CAPTURE(c.stored);
        registry.SetString(kSettingsKey, L"Anchor Color", c.stored);
        CHECK(Link().Underline() == c.colour);
    }
    registry.Set(kSettingsKey, L"Anchor Color", REG_BINARY, L"1,2,3", sizeof L"1,2,3");
    CHECK(Link().Underline() == kBlue);
}

TEST_CASE("the link follows its control's alignment, and is grey when disabled") {
    const ScratchRegistry registry;
    CHECK(Link(L"target", SS_RIGHT).Underline(280) == kBlue);
    const Link centred(L"target", SS_CENTER);
    CHECK(centred.Underline() == CLR_INVALID);
    EnableWindow(centred.control, FALSE);
    CHECK(centred.Underline(142) == GetSysColor(COLOR_GRAYTEXT));
}

TEST_CASE("a whole click on the text, Enter or the space bar opens the target and marks it visited") {
    const ScratchRegistry registry;
    const std::wstring program = BuiltFile(L"exit-with.exe");
    const Link clicked(program);
    clicked.Click(kBesideLink, kOnLink);
    clicked.Click(kOnLink, kBesideLink);
    SendMessageW(clicked.control, WM_CHAR, L'x', 0);
    CHECK(clicked.Underline() == kBlue);
    clicked.Click(kOnLink, kOnLink);
    CHECK(clicked.Underline() == kPurple);

    for (const wchar_t key : {L'\r', L' '}) {
        const Link typed(program);
        SendMessageW(typed.control, WM_CHAR, key, 0);
        CHECK(typed.Underline() == kPurple);
    }

    const Link broken;
    broken.Click(kOnLink, kOnLink);
    CHECK(broken.Underline() == kBlue);
}

TEST_CASE("the tooltip shows the latest target, and goes with the object") {
    Link link(L"the target");
    const HWND tip = link.ToolTip();
    REQUIRE(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0) == 1);
    wchar_t text[80] = {};
    TOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.lpszText = text;
    SendMessageW(tip, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&tool));
    CHECK(CKelString(text) == L"the target");
    link.link.reset();
    CHECK_FALSE(IsWindow(tip));
}
