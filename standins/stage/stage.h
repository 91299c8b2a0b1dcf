// How the stand-in DLLs, which come and go with the bridge, tell their host what happens and learn what should fail.
#pragma once

#include <windows.h>

#include <unknwn.h>

#include <string>

class StageDirector {
public:
    // Returns whether the step succeeds. `subject` is the object that the step was given, if any.
    virtual bool OnStep(const wchar_t* line, IUnknown* subject) = 0;
};

extern "C" {
void StageSetDirector(StageDirector* director);
bool StageStep(const wchar_t* line, IUnknown* subject);
}

// Announces a step, and gives the result that it should have.
inline HRESULT Step(const std::wstring& line, IUnknown* subject = nullptr) {
    return StageStep(line.c_str(), subject) ? S_OK : E_FAIL;
}
