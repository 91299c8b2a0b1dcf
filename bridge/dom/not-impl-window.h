// E_NOTIMPL for every member of the window's interfaces; a class overrides those that it emulates.
#pragma once

#include <windows.h>

#include <mshtml.h>

#include "platform/com-object.h"

template <class Base>
class IHTMLFramesCollection2_NotImpl : public Base {
public:
    COM_NOT_IMPLEMENTED(item, VARIANT*, VARIANT*)
    COM_NOT_IMPLEMENTED(get_length, LONG*)
};

template <class Base>
class IHTMLWindow2_NotImpl : public Base {
public:
    COM_NOT_IMPLEMENTED(get_frames, IHTMLFramesCollection2**)
    COM_NOT_IMPLEMENTED(put_defaultStatus, BSTR)
    COM_NOT_IMPLEMENTED(get_defaultStatus, BSTR*)
    COM_NOT_IMPLEMENTED(put_status, BSTR)
    COM_NOT_IMPLEMENTED(get_status, BSTR*)
    COM_NOT_IMPLEMENTED(setTimeout, BSTR, LONG, VARIANT*, LONG*)
    COM_NOT_IMPLEMENTED(clearTimeout, LONG)
    COM_NOT_IMPLEMENTED(alert, BSTR)
    COM_NOT_IMPLEMENTED(confirm, BSTR, VARIANT_BOOL*)
    COM_NOT_IMPLEMENTED(prompt, BSTR, BSTR, VARIANT*)
    COM_NOT_IMPLEMENTED(get_Image, IHTMLImageElementFactory**)
    COM_NOT_IMPLEMENTED(get_location, IHTMLLocation**)
    COM_NOT_IMPLEMENTED(get_history, IOmHistory**)
    COM_NOT_IMPLEMENTED(close)
    COM_NOT_IMPLEMENTED(put_opener, VARIANT)
    COM_NOT_IMPLEMENTED(get_opener, VARIANT*)
    COM_NOT_IMPLEMENTED(get_navigator, IOmNavigator**)
    COM_NOT_IMPLEMENTED(put_name, BSTR)
    COM_NOT_IMPLEMENTED(get_name, BSTR*)
    COM_NOT_IMPLEMENTED(get_parent, IHTMLWindow2**)
    COM_NOT_IMPLEMENTED(open, BSTR, BSTR, BSTR, VARIANT_BOOL, IHTMLWindow2**)
    COM_NOT_IMPLEMENTED(get_self, IHTMLWindow2**)
    COM_NOT_IMPLEMENTED(get_top, IHTMLWindow2**)
    COM_NOT_IMPLEMENTED(get_window, IHTMLWindow2**)
    COM_NOT_IMPLEMENTED(navigate, BSTR)
    COM_NOT_IMPLEMENTED(put_onfocus, VARIANT)
    COM_NOT_IMPLEMENTED(get_onfocus, VARIANT*)
    COM_NOT_IMPLEMENTED(put_onblur, VARIANT)
    COM_NOT_IMPLEMENTED(get_onblur, VARIANT*)
    COM_NOT_IMPLEMENTED(put_onload, VARIANT)
    COM_NOT_IMPLEMENTED(get_onload, VARIANT*)
    COM_NOT_IMPLEMENTED(put_onbeforeunload, VARIANT)
    COM_NOT_IMPLEMENTED(get_onbeforeunload, VARIANT*)
    COM_NOT_IMPLEMENTED(put_onunload, VARIANT)
    COM_NOT_IMPLEMENTED(get_onunload, VARIANT*)
    COM_NOT_IMPLEMENTED(put_onhelp, VARIANT)
    COM_NOT_IMPLEMENTED(get_onhelp, VARIANT*)
    COM_NOT_IMPLEMENTED(put_onerror, VARIANT)
    COM_NOT_IMPLEMENTED(get_onerror, VARIANT*)
    COM_NOT_IMPLEMENTED(put_onresize, VARIANT)
    COM_NOT_IMPLEMENTED(get_onresize, VARIANT*)
    COM_NOT_IMPLEMENTED(put_onscroll, VARIANT)
    COM_NOT_IMPLEMENTED(get_onscroll, VARIANT*)
    COM_NOT_IMPLEMENTED(get_document, IHTMLDocument2**)
    COM_NOT_IMPLEMENTED(get_event, IHTMLEventObj**)
    COM_NOT_IMPLEMENTED(get__newEnum, IUnknown**)
    COM_NOT_IMPLEMENTED(showModalDialog, BSTR, VARIANT*, VARIANT*, VARIANT*)
    COM_NOT_IMPLEMENTED(showHelp, BSTR, VARIANT, BSTR)
    COM_NOT_IMPLEMENTED(get_screen, IHTMLScreen**)
    COM_NOT_IMPLEMENTED(get_Option, IHTMLOptionElementFactory**)
    COM_NOT_IMPLEMENTED(focus)
    COM_NOT_IMPLEMENTED(get_closed, VARIANT_BOOL*)
    COM_NOT_IMPLEMENTED(blur)
    COM_NOT_IMPLEMENTED(scroll, LONG, LONG)
    COM_NOT_IMPLEMENTED(get_clientInformation, IOmNavigator**)
    COM_NOT_IMPLEMENTED(setInterval, BSTR, LONG, VARIANT*, LONG*)
    COM_NOT_IMPLEMENTED(clearInterval, LONG)
    COM_NOT_IMPLEMENTED(put_offscreenBuffering, VARIANT)
    COM_NOT_IMPLEMENTED(get_offscreenBuffering, VARIANT*)
    COM_NOT_IMPLEMENTED(execScript, BSTR, BSTR, VARIANT*)
    COM_NOT_IMPLEMENTED(toString, BSTR*)
    COM_NOT_IMPLEMENTED(scrollBy, LONG, LONG)
    COM_NOT_IMPLEMENTED(scrollTo, LONG, LONG)
    COM_NOT_IMPLEMENTED(moveTo, LONG, LONG)
    COM_NOT_IMPLEMENTED(moveBy, LONG, LONG)
    COM_NOT_IMPLEMENTED(resizeTo, LONG, LONG)
    COM_NOT_IMPLEMENTED(resizeBy, LONG, LONG)
    COM_NOT_IMPLEMENTED(get_external, IDispatch**)
};
