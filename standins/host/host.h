// The demo's two stories. Each prints a transcript, and throws when a step goes wrong.
#pragma once

#include <filesystem>
#include <string>

// `folder` is an empty one of the story's own.
void TellLoginStory(const std::filesystem::path& folder);
void TellCrashStory(const std::filesystem::path& folder);

void Heading(const wchar_t* text);
void Say(const std::wstring& line);
void Require(bool condition, const char* what);
