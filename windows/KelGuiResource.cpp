// Holders of user-interface resources, and the library's stock cursors and colours.
#include "windows/KelGuiResource.h"

#include "platform/startup-order.h"

// Defines the stock cursors and colour pairs, and how both kinds of holder let go of what they
// own. The cursors are system ones, given by id and marked shared, so Release does not destroy
// them. Release may be called early, and the destructor calls it again; handles are therefore
// swapped for null before they are destroyed.
CKelGuiResource g_curHand TW_STARTUP(Cursors)(IDC_HAND, true);
CKelGuiResource g_curSizeWE TW_STARTUP(Cursors)(IDC_SIZEWE, true);
CKelGuiResource g_curSizeNS TW_STARTUP(Cursors)(IDC_SIZENS, true);

CKelColorPair g_clrWindow TW_STARTUP(Colours)(GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_WINDOW));
CKelColorPair g_clrButton TW_STARTUP(Colours)(GetSysColor(COLOR_BTNTEXT), GetSysColor(COLOR_BTNFACE));
CKelColorPair g_clrBlackOnWhite TW_STARTUP(Colours)(RGB(0, 0, 0), RGB(255, 255, 255));
CKelColorPair g_clrBlackOnGray TW_STARTUP(Colours)(RGB(0, 0, 0), RGB(128, 128, 128));
CKelColorPair g_clrDefaultOnWindow TW_STARTUP(Colours)(CKelColorPair::kDefault, GetSysColor(COLOR_WINDOW));
CKelColorPair g_clrGrayText TW_STARTUP(Colours)(CKelColorPair::kDefault, GetSysColor(COLOR_GRAYTEXT));

CKelGuiResource::CKelGuiResource(const wchar_t* resource, bool shared)
    : m_isId(IS_INTRESOURCE(resource)),
      m_id(m_isId ? LOWORD(resource) : 0),
      m_name(m_isId ? nullptr : resource),
      m_shared(shared) {}

void CKelGuiResource::Release() {
    // An id's handles are freed only once loaded. A named resource's handles are freed even
    // without m_loaded, unless they are borrowed.
    if (std::exchange(m_loaded, false) || (!m_isId && !m_borrowed)) {
        if (HGDIOBJ object = std::exchange(m_object, nullptr))
            DeleteObject(object);
        if (HICON icon = std::exchange(m_icon, nullptr))
            DestroyIcon(icon);
        if (HCURSOR cursor = std::exchange(m_cursor, nullptr); cursor && !m_shared)
            DestroyCursor(cursor);
    }
    m_secondObject.Free();
}

void CKelColorPair::Release() {
    m_brush.Free();
    CKelGuiResource* resource = std::exchange(m_resource, nullptr);
    // The pointer is dropped in either case, but the resource is deleted only if this pair owns
    // it.
    if (std::exchange(m_ownsResource, false))
        delete resource;
}
