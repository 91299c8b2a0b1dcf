// The mark by which the product's dialogs are recognised.
#pragma once

#include <windows.h>

// Adds the hidden marker child. A window that does not exist or is marked already is a fatal assertion.
void TwAddDialogMarker(HWND dialog);
