// A dump's parts find each other by their offsets, so new ones are appended and the old offsets pointed at them.
#include "strings/crash/TwDumpStack.h"

#include <dbghelp.h>

namespace {

class CDumpFile {
public:
    explicit CDumpFile(HANDLE file) : m_file(file) {}

    template <class Record>
    bool Read(RVA offset, Record& record) const {
        OVERLAPPED place{};
        place.Offset = offset;
        DWORD count = 0;
        return ReadFile(m_file, &record, sizeof record, &count, &place) && count == sizeof record;
    }

    bool Write(RVA offset, const void* bytes, DWORD size) const {
        OVERLAPPED place{};
        place.Offset = offset;
        DWORD count = 0;
        return WriteFile(m_file, bytes, size, &count, &place) && count == size;
    }

    template <class Record>
    bool Write(RVA offset, const Record& record) const {
        return Write(offset, &record, sizeof record);
    }

    RVA GetEnd() const { return GetFileSize(m_file, nullptr); }

private:
    const HANDLE m_file;
};

// A record of the dump, and where it lies.
template <class Record>
struct Placed : Record {
    RVA offset;
};

template <class Record>
bool Find(const CDumpFile& dump, RVA first, ULONG32 count, Placed<Record>& found, const auto& matches) {
    for (found.offset = first; count > 0; --count, found.offset += sizeof(Record)) {
        if (!dump.Read<Record>(found.offset, found))
            return false;
        if (matches(found))
            return true;
    }
    SetLastError(ERROR_INVALID_DATA);
    return false;
}

bool FindStream(const CDumpFile& dump, MINIDUMP_STREAM_TYPE type, Placed<MINIDUMP_DIRECTORY>& stream) {
    MINIDUMP_HEADER header;
    return dump.Read(0, header) && Find(dump, header.StreamDirectoryRva, header.NumberOfStreams, stream,
                                        [&](const MINIDUMP_DIRECTORY& entry) { return entry.StreamType == type; });
}

// A list is its count and then its records.
bool FindOwnThread(const CDumpFile& dump, Placed<MINIDUMP_THREAD>& thread) {
    Placed<MINIDUMP_DIRECTORY> list;
    ULONG32 count = 0;
    return FindStream(dump, ThreadListStream, list) && dump.Read(list.Location.Rva, count) &&
           Find(dump, list.Location.Rva + sizeof count, count, thread,
                [](const MINIDUMP_THREAD& entry) { return entry.ThreadId == GetCurrentThreadId(); });
}

// The committed pages around a stack pointer end at the stack's base.
bool AppendStack(const CDumpFile& dump, DWORD stackPointer, MINIDUMP_MEMORY_DESCRIPTOR& stack) {
    const auto* top = reinterpret_cast<const BYTE*>(stackPointer);
    MEMORY_BASIC_INFORMATION region;
    if (!VirtualQuery(top, &region, sizeof region))
        return false;
    const ULONG32 size = static_cast<const BYTE*>(region.BaseAddress) + region.RegionSize - top;
    stack = {stackPointer, {size, dump.GetEnd()}};
    return dump.Write(stack.Memory.Rva, top, size);
}

// The list cannot grow where it is.
bool AddToMemoryList(const CDumpFile& dump, const MINIDUMP_MEMORY_DESCRIPTOR& added) {
    Placed<MINIDUMP_DIRECTORY> list;
    ULONG32 count = 0;
    const RVA moved = dump.GetEnd();
    if (!FindStream(dump, MemoryListStream, list) || !dump.Read(list.Location.Rva, count) ||
        !dump.Write(moved, count + 1))
        return false;
    ULONG32 size = sizeof count;
    for (MINIDUMP_MEMORY_DESCRIPTOR range; count > 0; --count, size += sizeof range) {
        if (!dump.Read(list.Location.Rva + size, range) || !dump.Write(moved + size, range))
            return false;
    }
    list.Location = {size + sizeof added, moved};
    return dump.Write(moved + size, added) && dump.Write<MINIDUMP_DIRECTORY>(list.offset, list);
}

}  // namespace

bool TwAddFailingStack(HANDLE dump, const CONTEXT& context) {
    const CDumpFile file(dump);
    Placed<MINIDUMP_THREAD> thread;
    if (!FindOwnThread(file, thread))
        return false;
    if (context.Esp - thread.Stack.StartOfMemoryRange < thread.Stack.Memory.DataSize)
        return true;
    return AppendStack(file, context.Esp, thread.Stack) && AddToMemoryList(file, thread.Stack) &&
           file.Write<MINIDUMP_THREAD>(thread.offset, thread);
}
