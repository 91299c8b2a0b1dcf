// What the sources of the JSON module share: the assertion stem and the escape letters.
#pragma once

namespace detail {

inline constexpr char kJsonStem[] = "kel-json";

struct JsonEscape {
    wchar_t letter;
    wchar_t unit;
};

inline constexpr JsonEscape kJsonEscapes[] = {
    {L'"', L'"'},  {L'/', L'/'},  {L'\\', L'\\'}, {L'b', L'\b'},
    {L'f', L'\f'}, {L'n', L'\n'}, {L'r', L'\r'},  {L't', L'\t'},
};

}  // namespace detail
