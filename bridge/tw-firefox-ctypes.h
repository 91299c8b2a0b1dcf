// The dispatcher behind the export `tw`.
#pragma once

#include "bridge/tw-value.h"

// Runs the command that argv[0] names, and returns whether it succeeded. `result` may be null unless the command
// needs it; when it is not, it is cleared first, in a malformed call too. A malformed call is a fatal assertion, and
// ends in CKelAssertException* before the command does anything.
bool TwDispatchCtypesCommand(int argc, Value* argv, Value* result);
