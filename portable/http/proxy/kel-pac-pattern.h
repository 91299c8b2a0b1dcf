// The shell expressions of proxy auto-config scripts.
#pragma once

#include <string_view>

// Whether `pattern` matches the whole of `text`; case counts. Takes time in proportion to the product of the lengths.
//     *   any run        ^.  a dot, or the end        ^*  one character but a dot
//     ?   one character  ^?  one character but a dot, or nothing
// Any other use of '^', a text of more than 2083 bytes and a pattern of more than 2082 elements match nothing.
bool KelShellExpressionMatches(std::string_view text, std::string_view pattern);
