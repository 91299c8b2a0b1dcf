// The guard's record in the thread's chain of exception handlers.
#include "platform/seh-guard.h"

namespace {

constexpr int kJumpBufferWords = 5;

// The system's registration record, followed by what our handler needs. It must lie on the stack.
struct GuardRecord {
    void* previous;
    EXCEPTION_DISPOSITION (*handler)(EXCEPTION_RECORD*, GuardRecord*, CONTEXT*, void*);
    SehFilter filter;
    void* resume[kJumpBufferWords];
};

void* ChainHead() {
    void* head = nullptr;
    asm volatile("movl %%fs:0, %0" : "=r"(head));
    return head;
}

void SetChainHead(void* head) {
    asm volatile("movl %0, %%fs:0" : : "r"(head) : "memory");
}

// Lets the handlers inside `record` clean up and unlinks them. RtlUnwind keeps none of the caller's registers.
void UnwindTo(GuardRecord* record) {
    asm volatile(
        "pushl %%ebp\n\t"
        "pushl $0\n\t"
        "pushl $0\n\t"
        "pushl $1f\n\t"
        "pushl %0\n\t"
        "call _RtlUnwind@16\n"
        "1:\tpopl %%ebp"
        : "+a"(record)
        :
        : "ebx", "ecx", "edx", "esi", "edi", "memory", "cc");
}

EXCEPTION_DISPOSITION OnException(EXCEPTION_RECORD* exception, GuardRecord* record, CONTEXT* context, void*) {
    if (exception->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
        return ExceptionContinueSearch;
    EXCEPTION_POINTERS pointers = {exception, context};
    if (record->filter(exception->ExceptionCode, &pointers) != EXCEPTION_EXECUTE_HANDLER)
        return ExceptionContinueSearch;
    UnwindTo(record);
    __builtin_longjmp(record->resume, 1);
}

// Keeps the record linked for a scope, which a C++ exception may leave too.
class CGuardLink {
public:
    explicit CGuardLink(GuardRecord& record) : m_record(record) { SetChainHead(&record); }
    ~CGuardLink() { SetChainHead(m_record.previous); }
    CGuardLink(const CGuardLink&) = delete;
    CGuardLink& operator=(const CGuardLink&) = delete;

private:
    GuardRecord& m_record;
};

}  // namespace

bool detail::RunGuarded(SehFilter filter, void (*invoke)(const void*), const void* body) {
    GuardRecord record = {ChainHead(), OnException, filter, {}};
    const CGuardLink link(record);
    if (__builtin_setjmp(record.resume))
        return false;
    invoke(body);
    return true;
}
