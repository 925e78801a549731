/*
 * Gives objects their identity, type names, copying and destruction. Handles reach an object
 * through a separate block whose pointer is cleared when the object dies, so a stale handle reads
 * as null. The Instantiate overloads all end in CloneTree, which prepares blocks for the copies in
 * advance and publishes them through activeCloneMap while copy constructors run. Destroy only
 * queues a request for the engine to carry out, whereas DestroyImmediate acts at once.
 */
#include "platform/core/Object.h"

#include <cxxabi.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>

#include "EngineImpl.h"

namespace tl {
namespace detail {

// While a tree is being cloned, the block of an object inside it is exchanged for that of its
// copy. Blocks of objects outside the tree, and calls made when no clone is running, get the same
// block back.
RefBlock* RemapBlock(RefBlock* b) noexcept {
  if (!b || !activeCloneMap) return b;
  RefBlock* to = activeCloneMap->Find(b);
  return to ? to : b;
}

void ThrowMissingReference() {
  throw MissingReferenceException("the object of this handle has been destroyed or was never set");
}

// Turns "tl::game::Player" into "game.Player" and "tl::Foo<tl::Bar>" into "Foo<Bar>". If
// demangling fails, the raw type name goes through the same steps.
std::string TypeNameOf(const std::type_info& type) {
  int status = 0;
  char* d = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string s = (status == 0 && d) ? d : type.name();
  std::free(d);
  // Drop our own namespace where a name starts, then write nested names with dots.
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    // The prefix counts only where a name begins: in "my_tl::X" the character before "tl::" is an
    // underscore, so the result is "my_tl.X".
    bool nameStart = i == 0 || !(std::isalnum(static_cast<unsigned char>(s[i - 1])) ||
                                 s[i - 1] == '_' || s[i - 1] == ':');
    if (nameStart && s.compare(i, 4, "tl::") == 0) {
      i += 4;
    } else if (s.compare(i, 23, "(anonymous namespace)::") == 0) {
      i += 23;
    } else if (s.compare(i, 2, "::") == 0) {
      out += '.';
      i += 2;
    } else {
      out += s[i++];
    }
  }
  return out;
}

}  // namespace detail

namespace {
int g_nextInstanceId = 0;
}

Object::Object() : block_(new detail::RefBlock{this, 1}), instanceId_(++g_nextInstanceId) {}

Object::Object(std::string name)
    : name_(std::move(name)), block_(new detail::RefBlock{this, 1}), instanceId_(++g_nextInstanceId) {}

Object::Object(const Object& other) : name_(other.name_), block_(nullptr), instanceId_(++g_nextInstanceId) {
  if (detail::activeCloneMap) {
    detail::RefBlock* to = detail::activeCloneMap->Find(other.block_);
    // Take the block CloneTree prepared, so handles already pointing at it now find this object.
    // If it is already taken, as when the same original is copied twice, the object gets a block
    // of its own below.
    if (to && to->ptr == nullptr) {
      block_ = to;
      block_->ptr = this;
    }
  }
  if (!block_) block_ = new detail::RefBlock{this, 1};
}

Object::~Object() {
  destroyedCount_.fetch_add(1, std::memory_order_relaxed);
  // Cleared before the object gives up its share of the block, so handles that still hold it see
  // null.
  block_->ptr = nullptr;
  detail::ReleaseBlock(block_);
}

std::string Object::TypeName() const {
  static std::unordered_map<std::type_index, std::string> cache;
  std::type_index key(typeid(*this));
  auto it = cache.find(key);
  // Demangling is done once for each dynamic type; later calls only look the name up.
  if (it == cache.end()) it = cache.emplace(key, detail::TypeNameOf(typeid(*this))).first;
  return it->second;
}

std::string Object::ToString() const { return name() + " (" + TypeName() + ")"; }

using detail::EngineAccess;

namespace {
GameObject* CheckOriginal(const Ref<GameObject>& original) {
  GameObject* go = original.Get();
  if (!go) throw std::invalid_argument("The Object you want to instantiate is null.");
  return go;
}
}  // namespace

Ref<GameObject> Object::Instantiate(const Ref<GameObject>& original) {
  return Ref<GameObject>(
      EngineAccess::CloneTree(CheckOriginal(original), nullptr, nullptr, nullptr, false, nullptr));
}

Ref<GameObject> Object::Instantiate(const Ref<GameObject>& original, const Ref<Transform>& parent,
                                    bool instantiateInWorldSpace) {
  return Ref<GameObject>(EngineAccess::CloneTree(CheckOriginal(original), nullptr, nullptr,
                                                 parent.Get(), instantiateInWorldSpace, nullptr));
}

Ref<GameObject> Object::Instantiate(const Ref<GameObject>& original, Vector3 position,
                                    Quaternion rotation) {
  return Ref<GameObject>(EngineAccess::CloneTree(CheckOriginal(original), &position, &rotation,
                                                 nullptr, true, nullptr));
}

Ref<GameObject> Object::Instantiate(const Ref<GameObject>& original, Vector3 position,
                                    Quaternion rotation, const Ref<Transform>& parent) {
  return Ref<GameObject>(EngineAccess::CloneTree(CheckOriginal(original), &position, &rotation,
                                                 parent.Get(), true, nullptr));
}

Ref<Component> Object::InstantiateComponent(const Ref<Component>& original, const Vector3* position,
                                            const Quaternion* rotation,
                                            const Ref<Transform>* parent, bool worldSpace) {
  Component* c = original.Get();
  if (!c || !c->gameObjectPtr()) throw std::invalid_argument("The Object you want to instantiate is null.");
  GameObject* go = c->gameObjectPtr();
  // Components are copied in order, so the index on the original also finds the counterpart:
  // component 2 of the source is component 2 of the copy.
  std::size_t index = 0;
  for (; index < go->componentCount(); ++index)
    if (go->GetComponentAt(index).Get() == c) break;
  GameObject* copy = EngineAccess::CloneTree(go, position, rotation, parent ? parent->Get() : nullptr,
                                             worldSpace, nullptr);
  Ref<GameObject> ref(copy);
  // Code run while the copy was activated may have destroyed it or removed components, so check
  // again before indexing.
  if (!ref || index >= ref->componentCount()) return {};
  return ref->GetComponentAt(index);
}

void Object::Destroy(const Ref<Object>& obj, float delaySeconds) {
  if (!obj) return;
  auto& e = EngineAccess::E();
  if (e.shuttingDown) return;
  // The delay counts on the scaled game clock: at a timeScale of 0.5, a delay of 2 s takes about 4
  // s of real time. Zero and negative delays go to the queue for prompt destruction.
  if (delaySeconds > 0.0f) {
    e.delayedDestroy.push_back({e.timeClock.value() + static_cast<double>(delaySeconds), obj});
  } else {
    e.pendingDestroy.push_back(obj);
  }
}

void Object::DestroyImmediate(const Ref<Object>& obj) {
  if (Object* o = obj.Get()) EngineAccess::DestroyNow(o);
}

void Object::DontDestroyOnLoad(const Ref<Object>& obj) {
  Object* o = obj.Get();
  if (!o) return;
  GameObject* go = dynamic_cast<GameObject*>(o);
  if (!go)
    if (auto* c = dynamic_cast<Component*>(o)) go = c->gameObjectPtr();
  if (!go) return;  // engine assets survive scene loads anyway
  Transform* t = go->transformPtr();
  while (t->parentPtr()) t = t->parentPtr();
  // IsPersistent looks only at the root, so marking any object of a tree keeps the whole tree.
  EngineAccess::MarkPersistent(t->gameObjectPtr());
}

// The engine takes ownership, so an asset does not outlive the engine instance that adopted it.
void Object::AdoptAsset(std::unique_ptr<Object> obj) { EngineAccess::E().assets.push_back(std::move(obj)); }

namespace detail {

// Copies a tree in stages: check, prepare handle blocks, construct, register, place, activate. No
// copy is registered with the engine until all are constructed, so a constructor that throws
// leaves no half-built tree in the world.
GameObject* EngineAccess::CloneTree(GameObject* original, const Vector3* position,
                                    const Quaternion* rotation, Transform* parent, bool worldSpace,
                                    std::vector<GameObject*>* copies) {
  std::vector<GameObject*> src;
  CollectTree(original, src);
  for (GameObject* g : src)
    for (std::size_t k = 1; k < g->components_.size(); ++k) {
      Component* c = g->components_[k].get();
      if (!c->typeInfo_ || !c->typeInfo_->clone)
        throw std::logic_error(c->TypeName() + " on '" + g->name() +
                               "' cannot be copied: it has no copy constructor");
    }
  const Vector3 worldPos = original->transform_->position();
  const Quaternion worldRot = original->transform_->rotation();

  CloneMap map;
  for (GameObject* g : src) {
    // All blocks must exist before the first copy is made: a component on the root may hold a
    // handle to a child that is constructed later, and the handle can already be pointed at the
    // child's future block.
    map.blocks.emplace_back(g->block_, new RefBlock{nullptr, 1});
    for (auto& c : g->components_) map.blocks.emplace_back(c->block_, new RefBlock{nullptr, 1});
  }
  map.Sort();
  // src is in depth-first order, so a parent is always made before its children; the copy of
  // src[i] is order[i].
  std::vector<std::pair<GameObject*, std::size_t>> indexOf;
  indexOf.reserve(src.size());
  for (std::size_t i = 0; i < src.size(); ++i) indexOf.emplace_back(src[i], i);
  std::sort(indexOf.begin(), indexOf.end());
  std::vector<GameObject*> order;
  auto madeFor = [&indexOf, &order](GameObject* from) {
    // Pairs compare by address first, and the 0 sorts no later than any stored index, so the
    // search lands on the entry itself. If src is A, B, C, the key (B, 0) finds (B, 1), and
    // order[1] is the copy of B.
    auto it = std::lower_bound(indexOf.begin(), indexOf.end(), std::pair<GameObject*, std::size_t>(from, 0));
    return order.at(it->second);
  };
  struct MapScope {
    explicit MapScope(CloneMap* m) : prev(activeCloneMap) { activeCloneMap = m; }
    // Restores the previous map rather than null, so a clone started inside a copy constructor
    // does not end the outer mapping.
    ~MapScope() { activeCloneMap = prev; }
    CloneMap* prev;
  };
  try {
    // The mapping ends with the try block, before registration and activation, so callbacks run
    // later copy their handles unchanged.
    MapScope scope(&map);
    for (GameObject* g : src) {
      auto* ng = new GameObject(*g);
      // Recorded before its components are built, so the cleanup below reaches it if one of their
      // copies throws.
      order.push_back(ng);
      auto t = std::make_unique<Transform>(*g->transform_);
      t->gameObject_ = ng;
      t->typeInfo_ = g->transform_->typeInfo_;
      t->children_.reserve(g->transform_->children_.size());
      ng->transform_ = t.get();
      ng->components_.reserve(g->components_.size());
      ng->components_.push_back(std::move(t));
      for (std::size_t k = 1; k < g->components_.size(); ++k) {
        const Component* c = g->components_[k].get();
        std::unique_ptr<Component> nc(c->typeInfo_->clone(*c));
        nc->gameObject_ = ng;
        nc->typeInfo_ = c->typeInfo_;
        ng->components_.push_back(std::move(nc));
      }
      // The root's original parent is not part of the copied tree, so the root stays unlinked
      // until Reparent.
      if (g != original) {
        Transform* np = madeFor(g->transform_->parent_->gameObject_)->transform_;
        ng->transform_->parent_ = np;
        np->children_.push_back(ng->transform_);
      }
    }
  } catch (...) {
    // Children are deleted before their parents, and each copy's hierarchy links are cut first, so
    // that no destructor follows a link to a copy already gone.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      (*it)->transform_->children_.clear();
      (*it)->transform_->parent_ = nullptr;
      delete *it;
    }
    for (auto& [from, to] : map.blocks)
      if (!to->ptr) ReleaseBlock(to);
    throw;
  }
  // Blocks prepared for objects that a copy constructor did not take (none normally).
  for (auto& [from, to] : map.blocks)
    if (!to->ptr) ReleaseBlock(to);

  for (GameObject* ng : order) RegisterObject(ng);
  GameObject* root = order.front();
  // Only the root's name changes, so paths to objects below it still match.
  root->name_ += "(Clone)";
  Transform* rt = root->transform_;
  // Attach first and place afterwards: the setters take world values, and moving under a parent
  // later could change them.
  if (parent) Reparent(rt, parent);
  // Both pointers are needed; with only one, the pose is chosen as if neither were given. With a
  // parent and worldSpace false, neither branch runs and the pose stays as reparenting left it.
  if (position && rotation) {
    rt->set_position(*position);
    rt->set_rotation(*rotation);
  } else if (!parent || worldSpace) {
    rt->set_position(worldPos);
    rt->set_rotation(worldRot);
  }
  if (copies) *copies = order;
  // Activation comes last, so callbacks find the whole tree built and placed. They may destroy the
  // copy, in which case the handle yields null instead of a dangling pointer.
  Ref<GameObject> guard(root);
  RefreshActive(root);
  return guard.Get();
}

}  // namespace detail
}  // namespace tl
