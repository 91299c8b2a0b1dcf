// Holders of user-interface resources, and the library's stock cursors and colours.
#pragma once

#include <windows.h>

#include <unknwn.h>

#include "portable/base/kel-base.h"
#include "portable/collections/kel-array.h"
#include "portable/text/kel-string.h"

// A resource, given by id or by name, and the objects made from it. Loading them is left to a derived class.
class CKelGuiResource {
public:
    // `resource` is a name or a MAKEINTRESOURCE id. The cursor of a shared resource is never destroyed.
    CKelGuiResource(const wchar_t* resource, bool shared);
    CKelGuiResource(const CKelGuiResource&) = delete;
    CKelGuiResource& operator=(const CKelGuiResource&) = delete;
    virtual ~CKelGuiResource() { Release(); }

    const wchar_t* GetResource() const { return m_isId ? MAKEINTRESOURCEW(m_id) : m_name.GetString(); }
    void Release();

protected:
    static constexpr int kVariantCount = 9;

    // The three handles are the holder's own once loaded, and for a named resource unless they are borrowed.
    HGDIOBJ m_object = nullptr;
    HICON m_icon = nullptr;
    HCURSOR m_cursor = nullptr;
    bool m_loaded = false;
    bool m_borrowed = false;

    CKelComPtr<IUnknown> m_picture;
    CKelArray<BYTE> m_data;
    CKelHolder<void*, std::free> m_buffer;
    CKelGdiHandle<> m_secondObject;
    CKelGdiHandle<> m_variantObjects[kVariantCount];
    CKelAutoPtr<CKelGuiResource> m_variants[kVariantCount];

private:
    const bool m_isId;
    const WORD m_id;
    const CKelString m_name;
    const bool m_shared;
};

// A text colour with its background.
class CKelColorPair {
public:
    static constexpr COLORREF kDefault = 0xFFFFFFFF;

    CKelColorPair(COLORREF text, COLORREF background) : m_text(text), m_background(background) {}
    CKelColorPair(const CKelColorPair&) = delete;
    CKelColorPair& operator=(const CKelColorPair&) = delete;
    ~CKelColorPair() { Release(); }

    COLORREF GetText() const { return m_text; }
    COLORREF GetBackground() const { return m_background; }
    void Release();

protected:
    CKelGdiHandle<HBRUSH> m_brush;
    CKelGuiResource* m_resource = nullptr;
    bool m_ownsResource = false;

private:
    COLORREF m_text;
    COLORREF m_background;
};

extern CKelGuiResource g_curHand;
extern CKelGuiResource g_curSizeWE;
extern CKelGuiResource g_curSizeNS;

// System colours are those of the moment when the module was loaded.
extern CKelColorPair g_clrWindow;
extern CKelColorPair g_clrButton;
extern CKelColorPair g_clrBlackOnWhite;
extern CKelColorPair g_clrBlackOnGray;
extern CKelColorPair g_clrDefaultOnWindow;
extern CKelColorPair g_clrGrayText;
