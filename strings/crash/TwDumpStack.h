// Puts the failing stack into a minidump that was written from another stack.
#pragma once

#include <windows.h>

// dbghelp saves the stack that the calling thread is on, which after an overflow is a fresh one. Where the thread's
// stack in `dump` lacks the context's stack pointer, this makes it the memory from there upwards.
// `dump` is open for reading and writing. A failure sets the last error.
[[nodiscard]] bool TwAddFailingStack(HANDLE dump, const CONTEXT& context);
