// Builds an extended dialog template in memory.
#include "strings/crash/TwDialogTemplate.h"

#include <cstring>

#include "portable/text/kel-char.h"

namespace {

constexpr size_t kGrowthStep = 1024;
constexpr WORD kOrdinalFollows = 0xFFFF;
constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

#pragma pack(push, 2)
struct DialogHead {
    WORD version = 1;
    WORD signature = 0xFFFF;
    DWORD helpId = 0;
    DWORD extendedStyle = 0;
    DWORD style;
    WORD itemCount = 0;
    TwDialogBounds bounds;
    WORD menu = 0;
    WORD windowClass = 0;
};

struct FontHead {
    WORD pointSize;
    WORD weight = 0;
    BYTE italic = 0;
    BYTE characterSet = 0;
};

struct ItemHead {
    DWORD helpId = 0;
    DWORD extendedStyle = 0;
    DWORD style;
    TwDialogBounds bounds;
    DWORD id;
    WORD classMark = kOrdinalFollows;
    TwControlClass controlClass;
};
#pragma pack(pop)

static_assert(sizeof(DialogHead) == 30 && sizeof(FontHead) == 6 && sizeof(ItemHead) == 28);

}  // namespace

void CTwDialogTemplate::Begin(const wchar_t* title, TwDialogBounds bounds, DWORD style, const wchar_t* fontFace,
                              WORD pointSize) {
    Release();
    Grow(sizeof(DialogHead));
    AppendRecord(DialogHead{.style = style | DS_SETFONT, .bounds = bounds});
    AppendText(title);
    AppendRecord(FontHead{.pointSize = pointSize});
    AppendText(fontFace);
}

void CTwDialogTemplate::AddItem(const TwDialogItem& item) {
    if (m_size % sizeof(DWORD) != 0)
        AppendRecord(WORD{0});
    AppendRecord(ItemHead{
        .style = item.style | kChildStyle, .bounds = item.bounds, .id = item.id, .controlClass = item.controlClass});
    AppendText(item.text);
    AppendRecord(WORD{0});  // no creation data
    if (m_start)
        ++reinterpret_cast<DialogHead*>(m_start)->itemCount;
}

void CTwDialogTemplate::Release() {
    if (std::exchange(m_start, nullptr))
        GlobalUnlock(m_block);
    m_block.Free();
    m_size = 0;
    m_capacity = 0;
}

// After a failure there is no block, and the rest of the template is dropped.
void CTwDialogTemplate::Append(const void* bytes, size_t count) {
    if (m_start && count > m_capacity - m_size)
        Grow(count);
    if (!m_start)
        return;
    std::memcpy(m_start + m_size, bytes, count);
    m_size += count;
}

void CTwDialogTemplate::AppendText(const wchar_t* text) {
    Append(KelOrEmpty(text), (lstrlenW(text) + 1) * sizeof(wchar_t));
}

void CTwDialogTemplate::Grow(size_t count) {
    constexpr UINT kFlags = GMEM_MOVEABLE | GMEM_ZEROINIT;
    m_capacity += (count / kGrowthStep + 1) * kGrowthStep;
    if (std::exchange(m_start, nullptr))
        GlobalUnlock(m_block);
    if (const HGLOBAL grown = m_block ? GlobalReAlloc(m_block, m_capacity, kFlags) : GlobalAlloc(kFlags, m_capacity)) {
        (void)m_block.Detach();  // the call has consumed it
        m_block.Attach(grown);
        m_start = static_cast<BYTE*>(GlobalLock(grown));
    }
    if (!m_start)
        Release();
}
