// What the stand-in XPCOM offers beyond the browser's own.
#pragma once

// The references and strings that were handed out and not yet given back.
extern "C" long StandinXpcomHoldings();
