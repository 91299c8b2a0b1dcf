// The one instance of the proxy settings.
#include "platform/startup-order.h"
#include "portable/http/proxy/kel-http-proxy.h"

CKelHttpProxySettings g_HttpProxySettings TW_STARTUP(HttpProxySettings);
