#pragma once
// Checks that keep names and paths handed to the sharing code inside the data directory.
#include <string>
#include <string_view>

namespace tl::presentation {

// A file name without any directory part: not empty, no '/' or '\\', not "." or "..", no NUL.
bool IsPlainFileName(std::string_view name);
// Whether `path` (resolved, links followed as far as they exist) lies inside the private data
// directory.
bool IsInsideDataDirectory(const std::string& path);

}  // namespace tl::presentation
