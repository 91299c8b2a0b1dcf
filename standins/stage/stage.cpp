// Holds the director for all the stand-in DLLs of a process.
#include "standins/stage/stage.h"

namespace {

StageDirector* g_director;

}  // namespace

void StageSetDirector(StageDirector* director) {
    g_director = director;
}

bool StageStep(const wchar_t* line, IUnknown* subject) {
    return !g_director || g_director->OnStep(line, subject);
}
