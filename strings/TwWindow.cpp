// The mark by which the product's dialogs are recognised.
#include "strings/TwWindow.h"

#include "platform/window.h"
#include "portable/trace/kel-assert.h"

namespace {

constexpr char kStem[] = "TwWindow";
enum Site { kNotAWindow = 1393, kMarkedAlready = 1394, kCannotCreateMarker = 1398 };

constexpr int kMarkerId = 13749;
constexpr wchar_t kMarkerName[] = L"_Tarnwick_Dialog_1100973_";

}  // namespace

void TwAddDialogMarker(HWND dialog) {
    if (!KelRequire(IsWindow(dialog), kStem, kNotAWindow) ||
        !KelRequire(!GetDlgItem(dialog, kMarkerId), kStem, kMarkedAlready))
        return;
    const HWND marker = CreateWindowExW(0, L"Static", kMarkerName, WS_CHILD | WS_DISABLED, 0, 0, 0, 0, dialog,
                                        reinterpret_cast<HMENU>(kMarkerId), CWindowBase::GetModuleInstance(), nullptr);
    KelRequire(marker != nullptr, kStem, kCannotCreateMarker);
}
