// The guard's record in the thread's chain of exception handlers.
#include "platform/seh-guard.h"

#include "platform/runtime-hooks.h"

namespace {

constexpr int kJumpBufferWords = 5;
constexpr SIZE_T kFreshStackBytes = 1 << 20;
// A C++ exception of Microsoft's compiler on its way to a handler of the host, which is no failure.
constexpr DWORD kForeignCppException = 0xE06D7363;

// The system's registration record, followed by what our handler needs. It must lie on the stack.
struct GuardRecord {
    void* previous;
    EXCEPTION_DISPOSITION (*handler)(EXCEPTION_RECORD*, GuardRecord*, CONTEXT*, void*);
    SehFilter filter;
    void* resume[kJumpBufferWords];
};

struct CleanupRecord {
    void* previous;
    EXCEPTION_DISPOSITION (*handler)(EXCEPTION_RECORD*, CleanupRecord*, CONTEXT*, void*);
    detail::ErasedCall cleanup;
};

void* ChainHead() {
    void* head = nullptr;
    asm volatile("movl %%fs:0, %0" : "=r"(head));
    return head;
}

// The system header's GetCurrentFiber trips this compiler's bounds warning.
void* CurrentFiber() {
    void* fiber = nullptr;
    asm volatile("movl %%fs:0x10, %0" : "=r"(fiber));
    return fiber;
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

struct Hearing {
    SehFilter filter;
    EXCEPTION_POINTERS pointers;
    bool handled = false;
    void* failingFiber = nullptr;
};

void Hear(Hearing& hearing) {
    const DWORD code = hearing.pointers.ExceptionRecord->ExceptionCode;
    hearing.handled = hearing.filter(code, &hearing.pointers) == EXCEPTION_EXECUTE_HANDLER;
    const SehTranslator translator = GetSehTranslator();
    if (!hearing.handled && translator && code != kForeignCppException)
        translator(code, &hearing.pointers);
}

void WINAPI HearOnFiber(void* parameter) {
    auto& hearing = *static_cast<Hearing*>(parameter);
    Hear(hearing);
    SwitchToFiber(hearing.failingFiber);
}

// About one page of the thread's own stack is left. Without a fresh one the exception goes on unheard.
void HearOnFreshStack(Hearing& hearing) {
    void* const converted = ConvertThreadToFiber(nullptr);
    if (!converted && GetLastError() != ERROR_ALREADY_FIBER)
        return;
    hearing.failingFiber = converted ? converted : CurrentFiber();
    if (void* const fiber = CreateFiber(kFreshStackBytes, HearOnFiber, &hearing)) {
        SwitchToFiber(fiber);
        DeleteFiber(fiber);
    }
    if (converted)
        ConvertFiberToThread();
}

bool IsUnwinding(const EXCEPTION_RECORD& exception) {
    return exception.ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND);
}

EXCEPTION_DISPOSITION OnException(EXCEPTION_RECORD* exception, GuardRecord* record, CONTEXT* context, void*) {
    if (IsUnwinding(*exception))
        return ExceptionContinueSearch;
    Hearing hearing = {record->filter, {exception, context}};
    if (exception->ExceptionCode == EXCEPTION_STACK_OVERFLOW)
        HearOnFreshStack(hearing);
    else
        Hear(hearing);
    if (!hearing.handled)
        return ExceptionContinueSearch;
    UnwindTo(record);
    __builtin_longjmp(record->resume, 1);
}

EXCEPTION_DISPOSITION CleanUpOnUnwind(EXCEPTION_RECORD* exception, CleanupRecord* record, CONTEXT*, void*) {
    if (IsUnwinding(*exception))
        record->cleanup();
    return ExceptionContinueSearch;
}

// Keeps the record linked for a scope, which a C++ exception may leave too.
template <class Record>
class CGuardLink {
public:
    explicit CGuardLink(Record& record) : m_record(record) { SetChainHead(&record); }
    ~CGuardLink() { SetChainHead(m_record.previous); }
    CGuardLink(const CGuardLink&) = delete;
    CGuardLink& operator=(const CGuardLink&) = delete;

private:
    Record& m_record;
};

}  // namespace

bool detail::RunGuarded(SehFilter filter, ErasedCall body) {
    GuardRecord record = {ChainHead(), OnException, filter, {}};
    const CGuardLink link(record);
    if (__builtin_setjmp(record.resume))
        return false;
    body();
    return true;
}

void detail::RunWithCleanup(ErasedCall body, ErasedCall cleanup) {
    CleanupRecord record = {ChainHead(), CleanUpOnUnwind, cleanup};
    const CGuardLink link(record);
    body();
}
