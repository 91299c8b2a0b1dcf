// Starts and stops the add-on in a Firefox that is already running. While one of these works, both return E_FAIL.
#pragma once

#include <windows.h>

struct nsIComponentRegistrar;

// Registers "Firefox\js.manifest" in the folder of `path` and creates the add-on's component once.
// S_OK also when the add-on is there already; E_FAIL without a registrar; E_ABORT for any later failure.
HRESULT TwAttachAddon(const wchar_t* path);
// Tells the add-on to shut down. S_OK whatever Firefox answers.
HRESULT TwDetachAddon();

// S_OK also when there is no factory to remove.
HRESULT TwUnregisterAddonFactory(nsIComponentRegistrar& registrar);
