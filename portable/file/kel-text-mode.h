// The encodings in which text is read from a stream and written to one.
#pragma once

#include <cstdint>

enum class KelTextMode : int32_t {
    Bytes = 0,       // each byte is the unit of the same value
    Ansi = 1,        // the system's code page
    Utf16 = 2,       // little-endian
    Utf16Bom = 3,    // little-endian, written with a byte-order mark
    Utf16Big = 4,    // big-endian; for reading only
    Utf8 = 5,        // written with a byte-order mark
    Detect = 6,      // by the byte-order mark, and Bytes without one; for reading only
    WideMemory = 7,  // the units of a string in memory; for reading only
};
