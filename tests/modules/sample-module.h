// The classes of sample-module.dll, by the first field of their id.
#pragma once

#include <windows.h>

#include <objbase.h>

enum class SampleClass : unsigned long { Works, Unknown, NullFactory, CreationFails, NullObject };
