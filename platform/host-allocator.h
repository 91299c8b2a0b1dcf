// The browser's allocator, from mozalloc.dll. The module's operator new and delete use it too.
#pragma once

#include <cstddef>

extern "C" {

// Ends the process when memory runs out, as plain `new` therefore does.
void* moz_xmalloc(size_t size);

// Gives null when memory runs out, as `new (std::nothrow)` does.
void* moz_malloc(size_t size);

void moz_free(void* block);
}
