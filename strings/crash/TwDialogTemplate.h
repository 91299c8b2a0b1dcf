// Builds an extended dialog template in memory, for the module carries no dialog resources.
#pragma once

#include <windows.h>

#include <cstddef>

#include "portable/base/kel-base.h"

// In dialog units.
struct TwDialogBounds {
    short x;
    short y;
    short cx;
    short cy;
};

// The atoms of the system's classes.
enum class TwControlClass : WORD { Button = 0x0080, Static = 0x0082 };

struct TwDialogItem {
    TwControlClass controlClass;
    DWORD id;
    TwDialogBounds bounds;
    DWORD style;  // besides that of a visible, clipped child
    const wchar_t* text;
};

class CTwDialogTemplate {
public:
    CTwDialogTemplate() = default;
    CTwDialogTemplate(const CTwDialogTemplate&) = delete;
    CTwDialogTemplate& operator=(const CTwDialogTemplate&) = delete;
    ~CTwDialogTemplate() { Release(); }

    // Starts afresh with a dialog that has no items.
    void Begin(const wchar_t* title, TwDialogBounds bounds, DWORD style, const wchar_t* fontFace, WORD pointSize);
    void AddItem(const TwDialogItem& item);

    // Null before Begin and when memory ran out on the way. Valid until the next change.
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(m_start); }
    size_t GetCapacity() const { return m_capacity; }
    void Release();

private:
    void Append(const void* bytes, size_t count);
    void AppendText(const wchar_t* text);
    template <class Record>
    void AppendRecord(const Record& record) {
        Append(&record, sizeof record);
    }
    void Grow(size_t count);

    CKelHolder<HGLOBAL, GlobalFree> m_block;
    BYTE* m_start = nullptr;  // the block, locked
    size_t m_size = 0;
    size_t m_capacity = 0;
};
