#pragma once
// The check that keeps designer-set file names inside the data directory.
#include <string>
#include <string_view>

namespace tl::presentation {

// A file name without any directory part: not empty, no '/' or '\\', not "." or "..", no NUL.
bool IsPlainFileName(std::string_view name);

}  // namespace tl::presentation
