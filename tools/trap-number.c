// qemu leaves the trap number of a signal's context at -1, and Wine needs it to tell one fault from another.
// Linked into the emulated runner's loader, this fills the number in before Wine's handler runs.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <ucontext.h>

enum Trap {
    kUnknown = -1,
    kDivide = 0,
    kDebug = 1,
    kBreakpoint = 3,
    kInvalidOpcode = 6,
    kProtection = 13,
    kPageFault = 14,
    kFloatingPoint = 16,
};

typedef void Handler(int, siginfo_t*, void*);
typedef int Sigaction(int, const struct sigaction*, struct sigaction*);

static Handler* handlers[NSIG];

static enum Trap TrapOf(int signal, int code) {
    switch (signal) {
    case SIGSEGV:
        return code == SI_KERNEL ? kProtection : kPageFault;
    case SIGBUS:
        return kPageFault;
    case SIGILL:
        return kInvalidOpcode;
    case SIGFPE:
        return code == FPE_INTDIV ? kDivide : kFloatingPoint;
    case SIGTRAP:
        return code == SI_KERNEL ? kBreakpoint : kDebug;
    default:
        return kUnknown;
    }
}

static void FillTrapAndForward(int signal, siginfo_t* info, void* context) {
    greg_t* trap = &((ucontext_t*)context)->uc_mcontext.gregs[REG_TRAPNO];
    if (*trap == kUnknown)
        *trap = TrapOf(signal, info->si_code);
    handlers[signal](signal, info, context);
}

int sigaction(int signal, const struct sigaction* action, struct sigaction* previous) {
    Sigaction* next = (Sigaction*)dlsym(RTLD_NEXT, "sigaction");
    if (!action || !(action->sa_flags & SA_SIGINFO) || TrapOf(signal, 0) == kUnknown)
        return next(signal, action, previous);
    struct sigaction wrapped = *action;
    handlers[signal] = action->sa_sigaction;
    wrapped.sa_sigaction = FillTrapAndForward;
    return next(signal, &wrapped, previous);
}
