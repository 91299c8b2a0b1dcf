// E_NOTIMPL for every member of the web browser's interfaces; a class overrides those that it emulates.
#pragma once

#include <windows.h>

#include <exdisp.h>
#include <oleidl.h>

#include "platform/com-object.h"

template <class Base>
class IOleWindow_NotImpl : public Base {
public:
    COM_NOT_IMPLEMENTED(GetWindow, HWND*)
    COM_NOT_IMPLEMENTED(ContextSensitiveHelp, BOOL)
};

template <class Base>
class IWebBrowser2_NotImpl : public Base {
public:
    COM_NOT_IMPLEMENTED(GoBack)
    COM_NOT_IMPLEMENTED(GoForward)
    COM_NOT_IMPLEMENTED(GoHome)
    COM_NOT_IMPLEMENTED(GoSearch)
    COM_NOT_IMPLEMENTED(Navigate, BSTR, VARIANT*, VARIANT*, VARIANT*, VARIANT*)
    COM_NOT_IMPLEMENTED(Refresh)
    COM_NOT_IMPLEMENTED(Refresh2, VARIANT*)
    COM_NOT_IMPLEMENTED(Stop)
    COM_NOT_IMPLEMENTED(get_Application, IDispatch**)
    COM_NOT_IMPLEMENTED(get_Parent, IDispatch**)
    COM_NOT_IMPLEMENTED(get_Container, IDispatch**)
    COM_NOT_IMPLEMENTED(get_Document, IDispatch**)
    COM_NOT_IMPLEMENTED(get_TopLevelContainer, VARIANT_BOOL*)
    COM_NOT_IMPLEMENTED(get_Type, BSTR*)
    COM_NOT_IMPLEMENTED(get_Left, LONG*)
    COM_NOT_IMPLEMENTED(put_Left, LONG)
    COM_NOT_IMPLEMENTED(get_Top, LONG*)
    COM_NOT_IMPLEMENTED(put_Top, LONG)
    COM_NOT_IMPLEMENTED(get_Width, LONG*)
    COM_NOT_IMPLEMENTED(put_Width, LONG)
    COM_NOT_IMPLEMENTED(get_Height, LONG*)
    COM_NOT_IMPLEMENTED(put_Height, LONG)
    COM_NOT_IMPLEMENTED(get_LocationName, BSTR*)
    COM_NOT_IMPLEMENTED(get_LocationURL, BSTR*)
    COM_NOT_IMPLEMENTED(get_Busy, VARIANT_BOOL*)
    COM_NOT_IMPLEMENTED(Quit)
    COM_NOT_IMPLEMENTED(ClientToWindow, int*, int*)
    COM_NOT_IMPLEMENTED(PutProperty, BSTR, VARIANT)
    COM_NOT_IMPLEMENTED(GetProperty, BSTR, VARIANT*)
    COM_NOT_IMPLEMENTED(get_Name, BSTR*)
    COM_NOT_IMPLEMENTED(get_HWND, SHANDLE_PTR*)
    COM_NOT_IMPLEMENTED(get_FullName, BSTR*)
    COM_NOT_IMPLEMENTED(get_Path, BSTR*)
    COM_NOT_IMPLEMENTED(get_Visible, VARIANT_BOOL*)
    COM_NOT_IMPLEMENTED(put_Visible, VARIANT_BOOL)
    COM_NOT_IMPLEMENTED(get_StatusBar, VARIANT_BOOL*)
    COM_NOT_IMPLEMENTED(put_StatusBar, VARIANT_BOOL)
    COM_NOT_IMPLEMENTED(get_StatusText, BSTR*)
    COM_NOT_IMPLEMENTED(put_StatusText, BSTR)
    COM_NOT_IMPLEMENTED(get_ToolBar, int*)
    COM_NOT_IMPLEMENTED(put_ToolBar, int)
    COM_NOT_IMPLEMENTED(get_MenuBar, VARIANT_BOOL*)
    COM_NOT_IMPLEMENTED(put_MenuBar, VARIANT_BOOL)
    COM_NOT_IMPLEMENTED(get_FullScreen, VARIANT_BOOL*)
    COM_NOT_IMPLEMENTED(put_FullScreen, VARIANT_BOOL)
    COM_NOT_IMPLEMENTED(Navigate2, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*)
    COM_NOT_IMPLEMENTED(QueryStatusWB, OLECMDID, OLECMDF*)
    COM_NOT_IMPLEMENTED(ExecWB, OLECMDID, OLECMDEXECOPT, VARIANT*, VARIANT*)
    COM_NOT_IMPLEMENTED(ShowBrowserBar, VARIANT*, VARIANT*, VARIANT*)
    COM_NOT_IMPLEMENTED(get_ReadyState, READYSTATE*)
    COM_NOT_IMPLEMENTED(get_Offline, VARIANT_BOOL*)
    COM_NOT_IMPLEMENTED(put_Offline, VARIANT_BOOL)
    COM_NOT_IMPLEMENTED(get_Silent, VARIANT_BOOL*)
    COM_NOT_IMPLEMENTED(put_Silent, VARIANT_BOOL)
    COM_NOT_IMPLEMENTED(get_RegisterAsBrowser, VARIANT_BOOL*)
    COM_NOT_IMPLEMENTED(put_RegisterAsBrowser, VARIANT_BOOL)
    COM_NOT_IMPLEMENTED(get_RegisterAsDropTarget, VARIANT_BOOL*)
    COM_NOT_IMPLEMENTED(put_RegisterAsDropTarget, VARIANT_BOOL)
    COM_NOT_IMPLEMENTED(get_TheaterMode, VARIANT_BOOL*)
    COM_NOT_IMPLEMENTED(put_TheaterMode, VARIANT_BOOL)
    COM_NOT_IMPLEMENTED(get_AddressBar, VARIANT_BOOL*)
    COM_NOT_IMPLEMENTED(put_AddressBar, VARIANT_BOOL)
    COM_NOT_IMPLEMENTED(get_Resizable, VARIANT_BOOL*)
    COM_NOT_IMPLEMENTED(put_Resizable, VARIANT_BOOL)
};
