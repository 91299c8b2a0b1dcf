// The stream over a block of memory.
#include "portable/file/kel-stream.h"

#include <algorithm>
#include <cstring>

#include "portable/base/kel-result.h"
#include "portable/trace/kel-assert.h"

namespace {

constexpr char kStem[] = "kel-file";
enum Site { kReadWithoutData = 4892, kWriteToMemory = 4919, kSeekWithoutData = 4948, kBadOrigin = 4966 };

constexpr wchar_t kNoData[] = L"reading not initialized";

}  // namespace

void CKelMemoryStream::SetData(const void* data, int32_t size) {
    // An empty block may have no address, and is data all the same.
    m_begin = m_position = static_cast<const uint8_t*>(size > 0 ? data : "");
    m_end = m_begin + std::max(size, 0);
}

bool CKelMemoryStream::Read(void* buffer, int32_t count, int32_t& countRead, CKelString& text) {
    countRead = 0;
    if (!KelExpect(m_begin != nullptr, kStem, kReadWithoutData))
        return KelFail(text, kNoData);
    if (IsEof())
        return false;
    countRead = std::clamp<int32_t>(count, 0, m_end - m_position);
    if (buffer)
        std::memcpy(buffer, m_position, countRead);
    m_position += countRead;
    return true;
}

bool CKelMemoryStream::Write(const void*, int32_t, CKelString&) {
    return KelRequire(false, kStem, kWriteToMemory);
}

bool CKelMemoryStream::Seek(int32_t offset, KelSeekOrigin origin, CKelString& text) {
    if (!KelExpect(m_begin != nullptr, kStem, kSeekWithoutData))
        return KelFail(text, kNoData);
    int64_t target;
    switch (origin) {
    case KelSeekOrigin::Start:
        target = offset;
        break;
    case KelSeekOrigin::Current:
        target = Tell() + offset;
        break;
    case KelSeekOrigin::End:
        target = GetSize() - offset;
        break;
    default:
        return KelRequire(false, kStem, kBadOrigin);
    }
    m_position = m_begin + std::clamp<int64_t>(target, 0, GetSize());
    return Tell() == target;
}
