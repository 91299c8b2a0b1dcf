// Auto-config scripts in the real JScript engine.
#include "portable/http/proxy/kel-pac-evaluator.h"

#include <objbase.h>

#include <optional>

#include "tests/support/on-another-thread.h"
#include "tests/support/test.h"

namespace {

// The script's answer, or the error.
CKelString Evaluate(const CKelStringA& script) {
    CKelPacEvaluator evaluator;
    CKelStringA answer;
    CKelString error;
    // FindProxy runs only if Load succeeded, so the error is that of the step that failed.
    const bool done = evaluator.Load(script, error) && evaluator.FindProxy("h.test", "http://h.test/p", answer, error);
    return done ? CKelString(answer) : error;
}

CKelString ValueOf(const CKelStringA& expression) {
    // String joins an array with commas, so one expression can check several calls. A syntax error
    // in the expression does not become 'thrown', since it fails the load.
    return Evaluate("function FindProxyForURL(url, host) { try { return String(" + expression +
                    "); } catch (e) { return 'thrown'; } }");
}

}  // namespace

TEST_CASE("the script gets the URL and the host, and the functions answer it") {
    // dnsDomainIs finds 'b.' in the middle of 'a.b.d' but tells '.D' from '.d'. SUN to SAT and SAT
    // to FRI both cover the whole week, so those rows hold on any day. Adding 1 to the three
    // levels of 'a.b.c.d' gives 4 only if they come as a number, since text would give 31.
    const struct {
        const char* expression;
        const wchar_t* value;
    } cases[] = {
        {"url + ' ' + host", L"http://h.test/p h.test"},
        {"[isPlainHostName('a'), isPlainHostName('a.b'), isPlainHostName(15)]", L"true,false,true"},
        {"[dnsDomainIs('a.b.d', 'b.'), dnsDomainIs('a.b.d', '.D'), dnsDomainIs('d', 'a.d')]", L"true,false,false"},
        {"[localHostOrDomainIs('a', 'x.y'), localHostOrDomainIs('A.b', 'a.B'), localHostOrDomainIs('a.b', 'a.c')]",
         L"true,true,false"},
        {"[dnsResolve('localhost'), dnsResolve('127.1.2.3'), isResolvable('localhost')]", L"127.0.0.1,127.1.2.3,true"},
        {"[dnsResolve('0:0:0:0:0:0:0:0001'), isResolvable('0:0:0:0:0:0:0:0001')]", L"false,false"},
        {"[isInNet('127.1.2.3', '127.0.0.0', '255.0.0.0'), isInNet('127.1.2.3', '127.0.0.0', '255.255.0.0')]",
         L"true,false"},
        {"[isInNet('localhost', '127.0.0.1', '255.255.255.255'), isInNet('127.0.0.1', 'x', '0.0.0.0')]", L"true,false"},
        {"dnsDomainLevels('a.b.c.d') + 1", L"4"},
        {"[shExpMatch(url, '*.test/*'), shExpMatch('*', url)]", L"true,false"},
        {"shExpMatch(new Array(200).join('a') + 'z', 'a*z')", L"true"},
        {"typeof dateRange(1, 'JAN', 2, 'FEB') + typeof timeRange()", L"undefinedundefined"},
        {"[weekdayRange('SUN', 'SAT'), weekdayRange('SAT', 'FRI', 'GMT'), weekdayRange('mon')]", L"true,true,false"},
        {"weekdayRange('MON', 'XYZ')", L"thrown"},
        {"dnsDomainIs('a')", L"thrown"},
        {"isPlainHostName('a', 'b')", L"thrown"},
        {"isPlainHostName(null)", L"thrown"},
        {"ISPLAINHOSTNAME('a')", L"thrown"},
    };
    for (const auto& c : cases) {
        INFO(std::string(c.expression));
        CHECK(ValueOf(c.expression) == c.value);
    }
}

TEST_CASE("a range of days holds today by the script's own calendar") {
    // A range from day a that ends n days later must hold today when today is at most n days after
    // a, counted round the week. On a Monday (1), SAT (6) with n = 2 ends on MON: (1 - 6 + 7) % 7
    // is 2, so it holds, but with n = 1 it does not. The loop starts over if the UTC day changes
    // meanwhile.
    CHECK(Evaluate(R"(
        var names = ['SUN', 'MON', 'TUE', 'WED', 'THU', 'FRI', 'SAT'];
        function FindProxyForURL() {
            do {
                var today = new Date().getUTCDay(), wrong = '';
                for (var a = 0; a < 7; a++) {
                    if (weekdayRange(names[a], 'gmt') != (a == today)) wrong += ' ' + a;
                    for (var n = 0; n < 7; n++)
                        if (weekdayRange(names[a], names[(a + n) % 7], 'GMT') != ((today - a + 7) % 7 <= n))
                            wrong += ' ' + a + '+' + n;
                }
            } while (today != new Date().getUTCDay());
            return 'wrong:' + wrong;
        })") == L"wrong:");
}

TEST_CASE("a script gets no COM object, neither when it is called nor while it loads") {
    CHECK(ValueOf("typeof new ActiveXObject('Scripting.FileSystemObject')") == L"thrown");
    // The script catches its own failure, so it loads, and the later call reports what happened
    // during loading.
    CHECK(Evaluate("var made = 'none'; try { new ActiveXObject('Scripting.Dictionary'); made = 'one'; } catch (e) {}"
                   "function FindProxyForURL() { return made; }") == L"none");
}

TEST_CASE("alert shows a message box under the product's caption") {
    static std::wstring shown;
    const auto onEvent = [](int event, WPARAM window, LPARAM) CALLBACK -> LRESULT {
        if (event == HCBT_ACTIVATE && shown.empty()) {
            wchar_t caption[32] = L"";
            GetWindowTextW(reinterpret_cast<HWND>(window), caption, 32);
            shown = caption;
            // The box is modal, so the test would hang if nothing closed it. Posting the message
            // lets the activation finish first.
            PostMessageW(reinterpret_cast<HWND>(window), WM_CLOSE, 0, 0);
        }
        return 0;
    };
    // The hook sees only this thread's windows, so alert has to show its box on the thread that
    // runs the script.
    const CKelHolder<HHOOK, UnhookWindowsHookEx> hook(
        SetWindowsHookExW(WH_CBT, onEvent, nullptr, GetCurrentThreadId()));
    CHECK(ValueOf("alert(host)") == L"true");
    CHECK(shown == L"Brevalon");
}

TEST_CASE("failures carry the engine's result, and other values become text") {
    CHECK(Evaluate("function Other() {}") == L"cannot init: err=80020006");
    // Only the leading 8, from the top bit that marks a failed HRESULT, is compared, not the
    // engine's exact code.
    CHECK(Evaluate("function FindProxyForURL( {").Left(18) == L"cannot init: err=8");
    CHECK(Evaluate("function FindProxyForURL() { missing(); }").Left(23) == L"cannot translate: err=8");
    CHECK(Evaluate("function FindProxyForURL() { return 42; }") == L"42");
    CHECK(Evaluate("function FindProxyForURL() { return null; }") == L"");

    CKelPacEvaluator evaluator;
    CKelStringA answer;
    CKelString error;
    CHECK(evaluator.Load("function FindProxyForURL() {}", error));
    // A failed load also drops the script loaded before, so the next call finds none instead of
    // running the old one.
    CHECK_FALSE(evaluator.Load("", error));
    CHECK_FALSE(evaluator.FindProxy("h", "http://h/", answer, error));
    CHECK(error == L"not initialized");
}

TEST_CASE("a script runs on any thread and leaves its COM state as it was") {
    for (const auto model :
         std::initializer_list<std::optional<COINIT>>{{}, COINIT_APARTMENTTHREADED, COINIT_MULTITHREADED}) {
        CKelString value;
        HRESULT afterwards = E_FAIL;
        OnAnotherThread([&] {
            if (model)
                CoInitializeEx(nullptr, *model);
            value = ValueOf("host");
            // This call is a probe: S_FALSE means that the thread still has its own initialization
            // of the same model, S_OK that it had none. Either result counts as an initialization,
            // so the probe needs a CoUninitialize of its own.
            afterwards = CoInitializeEx(nullptr, model.value_or(COINIT_MULTITHREADED));
            CoUninitialize();
            if (model)
                CoUninitialize();
        });
        CHECK(value == L"h.test");
        CHECK(afterwards == (model ? S_FALSE : S_OK));
    }
}
