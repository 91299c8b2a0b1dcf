// Tells the product's own failures from those of the browser and of other guests in it.
#pragma once

#include <windows.h>

// Sets `found` when one of the failing stack's first frames lies in a module of the product.
// False when the stack cannot be walked. A thread that may not wait while another uses dbghelp finds nothing.
[[nodiscard]] bool TwIsOwnModuleOnStack(EXCEPTION_POINTERS* pointers, bool& found);
