/*
 * Tests whether a string can serve as a single file name with no path in it.
 */
#include "DataDirectoryPaths.h"

namespace tl::presentation {

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The length 3 is given because the NUL inside the literal would otherwise end the view early.
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace tl::presentation
