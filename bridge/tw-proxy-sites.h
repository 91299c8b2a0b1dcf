// The assertion sites of the proxy and of its callbacks and values.
#pragma once

inline constexpr char kProxyStem[] = "tw-firefox-proxy";

enum ProxySite {
    kValueWithoutTruth = 70,
    kCallbackWithoutFunction = 110,
    kEmptyBrowserEntry = 400,
    kCannotCreateBrowser = 440,
    kFrameOfUnknownBrowser = 520,
    kBrowserWithoutTopFrame = 560,
    kScriptError = 900,
};
