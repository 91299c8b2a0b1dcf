// Shell expressions, against a table and against the standard library's regular expressions.
#include "portable/http/proxy/kel-pac-pattern.h"

#include <regex>
#include <string>
#include <vector>

#include "tests/support/test.h"

TEST_CASE("every short pattern answers as the regular expression that it stands for") {
    const std::pair<std::string, std::string> elements[] = {
        {"", ""}, {"a", "a"}, {".", "\\."}, {"*", ".*"}, {"?", "."}, {"^.", "(\\.|$)"}, {"^?", "[^.]?"}, {"^*", "[^.]"},
    };
    std::vector<std::string> texts = {""};
    for (size_t i = 0; texts[i].size() < 3; ++i) {
        for (const char byte : {'a', 'A', '.'})
            texts.push_back(texts[i] + byte);
    }
    std::string wrong;
    for (const auto& a : elements) {
        for (const auto& b : elements) {
            for (const auto& c : elements) {
                const std::string pattern = a.first + b.first + c.first;
                const std::regex expected(a.second + b.second + c.second);
                for (const std::string& text : texts) {
                    if (KelShellExpressionMatches(text, pattern) != std::regex_match(text, expected))
                        wrong += " '" + text + "' by '" + pattern + "'";
                }
            }
        }
    }
    CHECK(wrong == "");
}

TEST_CASE("bad and oversized input matches nothing, and many stars still come to an end") {
    CHECK_FALSE(KelShellExpressionMatches("a", "^a"));
    CHECK_FALSE(KelShellExpressionMatches("^", "*^"));
    CHECK(KelShellExpressionMatches(std::string(2083, 'a'), std::string(2082, '*')));
    CHECK_FALSE(KelShellExpressionMatches(std::string(2084, 'a'), "*"));
    CHECK_FALSE(KelShellExpressionMatches("a", std::string(2083, '*')));

    std::string pattern;
    for (int i = 0; i < 600; ++i)
        pattern += "*a^?";
    CHECK_FALSE(KelShellExpressionMatches(std::string(2000, 'a'), pattern + "b"));
}
