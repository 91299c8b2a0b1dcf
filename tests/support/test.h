// What every test includes: doctest, able to print the project's texts.
#pragma once

#include <doctest/doctest.h>

#include <ostream>
#include <string>
#include <string_view>

// Units outside ASCII appear as \uXXXX.
std::string Printable(std::wstring_view text);

inline std::string Printable(std::string_view text) {
    return std::string(text);
}

template <class Text>
concept LibraryString = requires(const Text& text) {
    text.GetString();
    text.GetLength();
};

template <LibraryString Text>
struct doctest::StringMaker<Text> {
    static String convert(const Text& text) {
        return Printable(std::basic_string_view(text.GetString(), text.GetLength())).c_str();
    }
};

template <>
struct doctest::StringMaker<std::wstring> {
    static String convert(const std::wstring& text) { return Printable(text).c_str(); }
};

template <>
struct doctest::StringMaker<const wchar_t*> {
    static String convert(const wchar_t* text) { return text ? Printable(text).c_str() : "null"; }
};

template <size_t kSize>
struct doctest::StringMaker<wchar_t[kSize]> : doctest::StringMaker<const wchar_t*> {};
