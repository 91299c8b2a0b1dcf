// The ready states of a page.
#include "bridge/dom/ready-state.h"

namespace {

constexpr wchar_t kInitial[] = L"initial";

constexpr struct {
    const wchar_t* text;
    TwReadyState state;
} kStates[] = {
    {L"uninitialized", TwReadyState::Uninitialized},
    {kInitial, TwReadyState::Initial},
    {L"loading", TwReadyState::Loading},
    {L"loaded", TwReadyState::Loaded},
    {L"interactive", TwReadyState::Interactive},
    {L"complete", TwReadyState::Complete},
};

}  // namespace

TwReadyState TwReadyStateToNumber(const CKelString& text) {
    for (const auto& known : kStates) {
        if (text == known.text)
            return known.state;
    }
    return text.IsEmpty() ? TwReadyState::None : TwReadyState::Unknown;
}

CKelString TwDocumentReadyState(const CKelString& text) {
    for (const auto& known : kStates) {
        if (known.state != TwReadyState::Initial && text.CompareNoCase(known.text) == 0)
            return text;
    }
    return kInitial;
}
