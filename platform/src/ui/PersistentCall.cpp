/*
 * Runs actions that are stored as text: a method name, the name or path of a target object and an
 * optional argument. Run looks the method up in a table of built-in actions that Register can
 * extend, finds the target and calls the action on it. An unknown method or a missing target is
 * logged and makes Run return false.
 */
#include "platform/ui/PersistentCall.h"

#include <unordered_map>

#include "platform/core/Debug.h"
#include "platform/core/Transform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace tl {

namespace {
std::unordered_map<std::string, PersistentCalls::Action>& Table() {
  // Built on the first call, so Register works even from static initialisers in other source
  // files.
  static std::unordered_map<std::string, PersistentCalls::Action> table{
      {"SetActive",
       [](GameObject& go, const std::string& a) { go.SetActive(a == "true" || a == "1"); }},
      {"ToggleActive", [](GameObject& go, const std::string&) { go.SetActive(!go.activeSelf()); }},
      {"SetText",
       [](GameObject& go, const std::string& a) {
         if (Ref<Text> t = go.GetComponent<Text>()) t->text = a;
       }},
      {"Press",
       [](GameObject& go, const std::string&) {
         if (Ref<Button> b = go.GetComponent<Button>()) b->Press();
       }},
  };
  return table;
}
}  // namespace

void PersistentCalls::Register(const std::string& method, Action action) {
  // Registering a name again replaces the earlier action, including a built-in one.
  Table()[method] = std::move(action);
}

bool PersistentCalls::IsRegistered(const std::string& method) { return Table().count(method) > 0; }

Ref<GameObject> PersistentCalls::FindTarget(const std::string& target) {
  if (Ref<GameObject> go = GameObject::Find(target)) return go;
  // The second try matches the first path part against root objects and leaves the rest to
  // Transform::Find: "/Menu/Panel/Ok" gives the head "Menu" and then searches for "Panel/Ok" below
  // it.
  std::string_view path = target;
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (path.empty()) return {};
  const std::size_t slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  for (const Ref<Transform>& t : Object::FindObjectsOfType<Transform>(true)) {
    if (t->parentPtr() || t->gameObject()->name() != head) continue;
    if (slash == std::string_view::npos) return t->gameObject();
    // Roots can share a name, so one that lacks the rest of the path does not end the search.
    if (Ref<Transform> found = t->Find(path.substr(slash + 1))) return found->gameObject();
  }
  return {};
}

bool PersistentCalls::Run(const PersistentCall& call, const std::string& eventArgument) {
  auto it = Table().find(call.method);
  if (it == Table().end()) {
    Debug::LogError("Persistent call: unknown action \"" + call.method + "\" on \"" + call.target +
                    "\"");
    return false;
  }
  Ref<GameObject> target = FindTarget(call.target);
  if (!target) {
    Debug::LogError("Persistent call: no object \"" + call.target + "\" for \"" + call.method +
                    "\"");
    return false;
  }
  // Registering from inside the action can change the table, so the call must not depend on the
  // entry.
  Action action = it->second;  // the action may register others
  action(*target, call.argument ? *call.argument : eventArgument);
  // True means that the action was called, not that it had an effect: SetText on an object without
  // a Text also gets here.
  return true;
}

}  // namespace tl
