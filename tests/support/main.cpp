// The entry of every test executable.
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>

#include <cstdio>

namespace {

unsigned g_casesRun;

struct CaseCounter : doctest::ConsoleReporter {
    using ConsoleReporter::ConsoleReporter;
    void test_case_start(const doctest::TestCaseData& data) override {
        ++g_casesRun;
        ConsoleReporter::test_case_start(data);
    }
};

REGISTER_REPORTER("counting", 1, CaseCounter);

}  // namespace

int main(int argc, char** argv) {
    doctest::Context context(argc, argv);
    context.setOption("reporters", "counting");
    const int status = context.run();
    if (context.shouldExit() || g_casesRun > 0)
        return status;
    // A filter that matches nothing must not look like a pass.
    puts("No test case ran.");
    return 1;
}
