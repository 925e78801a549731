/*
 * Holds values of any type by string tag in one in-memory map shared by all callers.
 */
#include "persistence/LocalCacheManager.h"

namespace tl {

std::map<std::string, std::any>& LocalCacheManager::dictionary() {
  // Built on first use, so other static initialisers can call in.
  static std::map<std::string, std::any> values;
  return values;
}

bool LocalCacheManager::Exists(const std::string& tag) {
  return dictionary().count(tag) != 0;
}

bool LocalCacheManager::Remove(const std::string& tag) {
  return dictionary().erase(tag) != 0;
}

void LocalCacheManager::Clear() {
  dictionary().clear();
}

}  // namespace tl
