// The ready states of a page.
#pragma once

#include "portable/text/kel-string.h"

// In the order in which a loading page passes them.
enum class TwReadyState : int {
    None = 0,
    Unknown = 1,
    Uninitialized = 2,
    Initial = 3,
    Loading = 4,
    Loaded = 5,
    Interactive = 6,
    Complete = 7,
};

// Case counts. The empty text is None.
TwReadyState TwReadyStateToNumber(const CKelString& text);

// What a document answers: `text` as it is spelled when, in any case, it names a state but Initial; else "initial".
CKelString TwDocumentReadyState(const CKelString& text);
