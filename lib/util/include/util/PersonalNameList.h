#pragma once
// English given names for random naming.
#include <string>
#include <vector>

namespace tl {

class PersonalNameList {
 public:
  // Exactly 2000 names, made on first use and never changed. 1928 are distinct; the 72 names
  // that occur twice (such as "Ashton", "Addison", "Casey", "Kelly") come up twice as often.
  static const std::vector<std::string>& USNameList();
  // A uniformly chosen entry, drawn with the engine's global generator.
  static const std::string& RandomName();
};

}  // namespace tl
