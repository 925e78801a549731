// The engine's world: object registry, activation and lifecycle, destruction, scene loads.
#include <algorithm>
#include <stdexcept>

#include "EngineImpl.h"
#include "platform/core/Debug.h"

namespace tl::detail {

// The Transform is the first component, owned by components_; transform_ is a plain pointer to it.
// The object itself is held by raw pointer in the registry and deleted in DestroyGameObjectNow.
GameObject* EngineAccess::NewGameObject(std::string name) {
  auto* go = new GameObject(std::move(name));
  auto t = std::make_unique<Transform>();
  t->gameObject_ = go;
  t->typeInfo_ = &ComponentTypeInfoFor<Transform>();
  go->transform_ = t.get();
  go->components_.push_back(std::move(t));
  RegisterObject(go);
  return go;
}

void EngineAccess::RegisterObject(GameObject* go) {
  auto& e = E();
  // Remembering the slot lets destruction clear the registry entry without a search.
  go->sceneIndex_ = static_cast<int>(e.objects.size());
  e.objects.push_back(go);
  ++e.liveObjects;
}

void EngineAccess::AttachComponent(GameObject* go, std::unique_ptr<Component> c,
                                   const ComponentTypeInfo* info) {
  Component* raw = c.get();
  raw->gameObject_ = go;
  raw->typeInfo_ = info;
  go->components_.push_back(std::move(c));
  // Owner and type info are set by now, as Awake may rely on them. On an inactive object Awake is
  // put off until RefreshActive activates it.
  if (go->activeInHierarchy_) {
    if (auto* m = detail::ComponentCast<MonoBehaviour>(raw)) ActivateBehaviour(m);
  }
}

// Bit l of the phase mask selects list l, so mask 5 enters lists 0 and 2. An index of 0 or more
// means already listed, which makes repeated calls harmless.
void EngineAccess::AddToLists(MonoBehaviour* m) {
  auto& e = E();
  unsigned mask = m->typeInfo_ ? m->typeInfo_->phaseMask : 0u;
  for (int l = 0; l < kListCount; ++l) {
    if (!(mask & (1u << l)) || m->core_.listIndex[l] >= 0) continue;
    m->core_.listIndex[l] = static_cast<std::int32_t>(e.lists[l].size());
    e.lists[l].push_back(m);
  }
}

void EngineAccess::RemoveFromLists(MonoBehaviour* m) {
  auto& e = E();
  for (int l = 0; l < kListCount; ++l) {
    std::int32_t i = m->core_.listIndex[l];
    if (i < 0) continue;
    // The slot is nulled, not erased, so a loop over the list keeps its position and the other
    // stored indices stay right; CompactList closes the gaps later.
    e.lists[l][static_cast<std::size_t>(i)] = nullptr;
    m->core_.listIndex[l] = -1;
    e.listDirty[l] = true;
  }
}

void EngineAccess::CompactList(int list) {
  auto& e = E();
  // A loop is running over this list, and moving entries would make it skip some. The dirty flag
  // stays set for a later attempt.
  if (e.listDepth[list] > 0) return;
  auto& v = e.lists[list];
  std::size_t w = 0;
  for (MonoBehaviour* m : v) {
    if (!m) continue;
    m->core_.listIndex[list] = static_cast<std::int32_t>(w);
    v[w++] = m;
  }
  v.resize(w);
  e.listDirty[list] = false;
}

void EngineAccess::BecomeLive(MonoBehaviour* m) {
  auto& c = m->core_;
  if (c.live || c.destroyed) return;
  // Set before OnEnable, so a nested call returns early and a disable from inside the callback is
  // noticed.
  c.live = true;
  Ref<MonoBehaviour> guard(m);
  Guard(m, "OnEnable", [&] { m->OnEnable(); });
  // OnEnable may have destroyed or disabled the behaviour; then it must not reach the lists or the
  // start queue.
  if (!guard || !c.live) return;
  if (c.started) {
    // A behaviour that has started goes straight back to its phase lists; otherwise it is queued
    // for its start, once, however often it is toggled before then.
    AddToLists(m);
  } else if (!c.startQueued) {
    c.startQueued = true;
    E().startQueue.emplace_back(m);
  }
}

void EngineAccess::BecomeNotLive(MonoBehaviour* m) {
  auto& c = m->core_;
  if (!c.live) return;
  c.live = false;
  // Leaves the lists before OnDisable runs, so even a callback that throws or destroys objects
  // finds it unlisted.
  RemoveFromLists(m);
  Guard(m, "OnDisable", [&] { m->OnDisable(); });
}

void EngineAccess::ActivateBehaviour(MonoBehaviour* m) {
  Ref<MonoBehaviour> guard(m);
  if (m->core_.destroyed) return;
  if (!m->core_.awoken) {
    // Awake runs once, also for a disabled behaviour on an active object. Setting the flag first
    // stops a nested activation from running it again.
    m->core_.awoken = true;
    Guard(m, "Awake", [&] { m->Awake(); });
    if (!guard) return;
  }
  // Checked after Awake, which may itself have disabled the behaviour or deactivated the object.
  if (m->enabled_ && m->gameObject_ && m->gameObject_->activeInHierarchy_) BecomeLive(m);
}

void EngineAccess::SetBehaviourEnabled(Behaviour* b, bool value) {
  if (b->enabled_ == value) return;
  b->enabled_ = value;
  auto* m = detail::ComponentCast<MonoBehaviour>(b);
  if (!m || !m->gameObject_ || !m->gameObject_->activeInHierarchy_ || m->core_.destroyed) return;
  if (value) {
    ActivateBehaviour(m);
  } else {
    // Disabling a behaviour leaves its tasks running; deactivating its game object stops them, in
    // RefreshActive.
    BecomeNotLive(m);
  }
}

// Emits parents before their children. RefreshActive depends on that order, and
// DestroyGameObjectNow reverses it to free leaves first.
void EngineAccess::CollectTree(GameObject* root, std::vector<GameObject*>& out) {
  out.push_back(root);
  for (Transform* child : root->transform_->children_) CollectTree(child->gameObject_, out);
}

// Recomputes activeInHierarchy below `go` and runs the transitions: flags first for the whole
// subtree, then the callbacks, so that every callback sees the final state.
void EngineAccess::RefreshActive(GameObject* go) {
  std::vector<GameObject*> tree;
  CollectTree(go, tree);
  std::vector<std::pair<Ref<GameObject>, bool>> changed;
  for (GameObject* g : tree) {
    Transform* p = g->transform_->parent_;
    // The parent's flag is already up to date here, because the parent comes earlier in the tree.
    bool now = g->activeSelf_ && (!p || p->gameObject_->activeInHierarchy_);
    if (now != g->activeInHierarchy_) {
      g->activeInHierarchy_ = now;
      changed.emplace_back(Ref<GameObject>(g), now);
    }
  }
  for (auto& [ref, now] : changed) {
    GameObject* g = ref.Get();
    // An earlier callback may have destroyed the object or toggled it back; the nested refresh has
    // then handled it.
    if (!g || g->activeInHierarchy_ != now) continue;
    std::vector<Ref<MonoBehaviour>> behaviours;
    for (auto& c : g->components_)
      if (auto* m = detail::ComponentCast<MonoBehaviour>(c.get())) behaviours.emplace_back(m);
    for (auto& mref : behaviours) {
      MonoBehaviour* m = mref.Get();
      if (!m || !ref || g->activeInHierarchy_ != now) continue;
      if (now) {
        ActivateBehaviour(m);
      } else {
        // Tasks stop before OnDisable, so none started earlier outlives the deactivation.
        StopAllTasks(m);
        BecomeNotLive(m);
      }
    }
  }
}

void EngineAccess::Reparent(Transform* t, Transform* parent, int index) {
  t->MarkChanged();
  ++Transform::HierarchyEpoch();
  if (t->parent_) {
    auto& sib = t->parent_->children_;
    sib.erase(std::find(sib.begin(), sib.end(), t));
  }
  t->parent_ = parent;
  if (parent) {
    auto& sib = parent->children_;
    // A negative index or one past the end appends.
    if (index < 0 || index >= static_cast<int>(sib.size()))
      sib.push_back(t);
    else
      sib.insert(sib.begin() + index, t);
    // The new parent has to know that colliders on these layers now sit below it.
    if (t->colliderLayers_ != 0) parent->MarkHoldsColliders(t->colliderLayers_);
  }
}

// ---- Destruction ----

void EngineAccess::DestroyNow(Object* o) {
  if (!o) return;
  if (auto* go = dynamic_cast<GameObject*>(o)) {
    DestroyGameObjectNow(go);
  } else if (auto* c = dynamic_cast<Component*>(o)) {
    DestroyComponentNow(c);
  } else {
    auto& assets = E().assets;
    auto it = std::find_if(assets.begin(), assets.end(), [o](auto& p) { return p.get() == o; });
    if (it != assets.end()) {
      // Taken out of the vector first, so the object's destructor runs when the list no longer
      // contains it.
      std::unique_ptr<Object> doomed = std::move(*it);
      assets.erase(it);
    }
  }
}

void EngineAccess::DestroyComponentNow(Component* c) {
  if (dynamic_cast<Transform*>(c)) {
    Debug::LogError("Can't destroy the Transform component of '" + c->name() +
                    "'; destroy the game object instead");
    return;
  }
  Ref<Component> guard(c);
  if (auto* m = detail::ComponentCast<MonoBehaviour>(c)) {
    if (m->core_.destroyed) return;
    // Set before any callback, so that a destroy request from OnDisable or OnDestroy returns early
    // instead of recursing.
    m->core_.destroyed = true;
    StopAllTasks(m);
    BecomeNotLive(m);
    // OnDestroy is paired with Awake: a behaviour that never woke gets neither.
    if (m->core_.awoken && guard) Guard(m, "OnDestroy", [&] { m->OnDestroy(); });
    if (!guard) return;
  }
  GameObject* go = c->gameObject_;
  if (!go) return;
  auto& comps = go->components_;
  auto it = std::find_if(comps.begin(), comps.end(), [c](auto& p) { return p.get() == c; });
  if (it != comps.end()) {
    std::unique_ptr<Component> doomed = std::move(*it);
    comps.erase(it);
  }
}

// Works in passes over the subtree: disable everything, call OnDestroy, detach, then free.
// Callbacks may destroy further objects, so the first two passes go through references and recheck
// them.
void EngineAccess::DestroyGameObjectNow(GameObject* root) {
  if (root->destroying_) return;
  std::vector<GameObject*> tree;
  CollectTree(root, tree);
  std::vector<Ref<GameObject>> refs(tree.begin(), tree.end());
  // Marks the whole subtree up front, so a nested request for one of its members returns at once.
  for (GameObject* g : tree) g->destroying_ = true;

  // OnDisable and task stops, then OnDestroy, parents before children.
  for (auto& ref : refs) {
    if (!ref) continue;
    std::vector<Ref<MonoBehaviour>> behaviours;
    for (auto& c : ref->components_)
      if (auto* m = detail::ComponentCast<MonoBehaviour>(c.get())) behaviours.emplace_back(m);
    for (auto& m : behaviours) {
      if (!m) continue;
      StopAllTasks(m.Get());
      BecomeNotLive(m.Get());
    }
  }
  for (auto& ref : refs) {
    if (!ref) continue;
    std::vector<Ref<MonoBehaviour>> behaviours;
    for (auto& c : ref->components_)
      if (auto* m = detail::ComponentCast<MonoBehaviour>(c.get())) behaviours.emplace_back(m);
    for (auto& m : behaviours) {
      if (!m || m->core_.destroyed) continue;
      m->core_.destroyed = true;
      StopAllTasks(m.Get());  // tasks started from OnDisable
      if (m->core_.awoken) Guard(m.Get(), "OnDestroy", [&] { m->OnDestroy(); });
    }
  }

  GameObject* r = refs.front().Get();
  if (!r) return;  // freed by a callback
  // Only the top needs detaching from a surviving parent; links inside the subtree are cleared as
  // it is freed.
  if (r->transform_->parent_) Reparent(r->transform_, nullptr);
  // Free the whole subtree as it is now (children added by callbacks included), leaves first.
  tree.clear();
  CollectTree(r, tree);
  auto& e = E();
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    GameObject* g = *it;
    // Objects that callbacks added to the subtree get no OnDisable or OnDestroy; their tasks and
    // list entries must still go before the memory does.
    for (auto& c : g->components_)
      if (auto* m = detail::ComponentCast<MonoBehaviour>(c.get())) {
        StopAllTasks(m);
        RemoveFromLists(m);
        m->core_.live = false;
        m->core_.destroyed = true;
      }
    if (g->sceneIndex_ >= 0 && static_cast<std::size_t>(g->sceneIndex_) < e.objects.size() &&
        e.objects[static_cast<std::size_t>(g->sceneIndex_)] == g) {
      // Nulled in place, so loops over the registry and the sceneIndex_ of other objects stay
      // valid.
      e.objects[static_cast<std::size_t>(g->sceneIndex_)] = nullptr;
      ++e.deadSlots;
      --e.liveObjects;
    }
    g->transform_->children_.clear();
    g->transform_->parent_ = nullptr;
    delete g;
  }
}

void EngineAccess::ProcessDestroys() {
  auto& e = E();
  // Delayed destructions that are due join this frame's list.
  if (!e.delayedDestroy.empty()) {
    double now = e.timeClock.value();
    for (auto it = e.delayedDestroy.begin(); it != e.delayedDestroy.end();) {
      // Entries whose target has already died are dropped here, even before they are due.
      if (now + 1e-7 >= it->due || !it->target) {
        if (it->target) e.pendingDestroy.push_back(std::move(it->target));
        it = e.delayedDestroy.erase(it);
      } else {
        ++it;
      }
    }
  }
  ProcessPendingDestroys();
}

void EngineAccess::ProcessPendingDestroys() {
  auto& e = E();
  // Destructions requested by OnDestroy callbacks are applied in the same pass.
  for (int round = 0; round < 64 && !e.pendingDestroy.empty(); ++round) {
    // New requests land in the emptied pendingDestroy rather than in the vector being iterated.
    // After 64 rounds the remainder waits for the next call, which bounds a chain of callbacks
    // that keep destroying.
    std::swap(e.destroyWork, e.pendingDestroy);
    for (auto& ref : e.destroyWork) {
      if (Object* o = ref.Get()) DestroyNow(o);
    }
    e.destroyWork.clear();
  }
}

void EngineAccess::DestroyAll(bool keepPersistent) {
  auto& e = E();
  // Roots are gathered first because destruction callbacks can change the registry, and held as
  // references because destroying one root may take another with it. The persistent flag is looked
  // at on roots alone, so children share their root's fate.
  std::vector<Ref<GameObject>> roots;
  for (GameObject* go : e.objects)
    if (go && !go->transform_->parent_ && !(keepPersistent && go->persistent_))
      roots.emplace_back(go);
  for (auto& r : roots)
    if (GameObject* go = r.Get()) DestroyGameObjectNow(go);
}

void EngineAccess::ApplySceneLoad(const std::string& name) {
  auto& e = E();
  auto it = e.scenes.find(name);
  if (it == e.scenes.end()) {
    Debug::LogError("Scene '" + name + "' couldn't be loaded because it has not been registered");
    return;
  }
  // Systems are told while the old objects still exist. Persistent roots survive the sweep that
  // follows.
  RunSystems(EnginePhase::SceneUnloading);
  DestroyAll(true);
  e.activeScene = name;
  e.sceneLoaded = true;
  // A copy, so the builder may register a scene under its own name without destroying the function
  // being run.
  auto builder = it->second;
  try {
    builder();
  } catch (const std::exception& ex) {
    // After a failed build the objects made so far stay, and the load still completes with the
    // SceneLoaded phase.
    Debug::LogError("Exception while building scene '" + name + "': " + ex.what());
  }
  RunSystems(EnginePhase::SceneLoaded);
}

void EngineAccess::Shutdown() {
  auto& e = E();
  // Raised first: from here on LoadScene and StartTask refuse, so callbacks cannot begin new work
  // of that kind.
  e.shuttingDown = true;
  e.pendingScene.reset();
  // OnDestroy callbacks may create objects: repeat until the world is empty.
  for (int round = 0; round < 16 && e.liveObjects > 0; ++round) DestroyAll(false);
  // Assets go after the objects, whose OnDestroy callbacks may still use them.
  e.assets.clear();
  // Tasks whose owners are gone were stopped with them; drop whatever is left.
  for (auto& st : e.taskSlots)
    if (st && st->root) StopTask(st.get());
  e.pendingDestroy.clear();
  e.delayedDestroy.clear();
  e.startQueue.clear();
}

// Reaches awoken behaviours on active objects, disabled ones included. They are collected before
// the first call, so objects created by a callback are not notified and destroyed ones are
// skipped.
void EngineAccess::BroadcastPause(bool paused) {
  auto& e = E();
  std::vector<Ref<MonoBehaviour>> all;
  for (GameObject* go : e.objects) {
    if (!go || !go->activeInHierarchy_) continue;
    for (auto& c : go->components_)
      if (auto* m = detail::ComponentCast<MonoBehaviour>(c.get()))
        if (m->core_.awoken && !m->core_.destroyed) all.emplace_back(m);
  }
  for (auto& m : all)
    if (m) Guard(m.Get(), "OnApplicationPause", [&] { m->OnApplicationPause(paused); });
}

// Collects the receivers in the same way as BroadcastPause before calling them.
void EngineAccess::BroadcastQuit() {
  auto& e = E();
  std::vector<Ref<MonoBehaviour>> all;
  for (GameObject* go : e.objects) {
    if (!go || !go->activeInHierarchy_) continue;
    for (auto& c : go->components_)
      if (auto* m = detail::ComponentCast<MonoBehaviour>(c.get()))
        if (m->core_.awoken && !m->core_.destroyed) all.emplace_back(m);
  }
  for (auto& m : all)
    if (m) Guard(m.Get(), "OnApplicationQuit", [&] { m->OnApplicationQuit(); });
}

void VisitSceneComponents(bool includeInactive, const std::function<bool(Component*)>& visit) {
  auto& e = EngineAccess::E();
  // Indexed with the size read again at each step, since visit may add objects and so reallocate
  // the vector. Returning false from visit ends the whole walk.
  for (std::size_t i = 0; i < e.objects.size(); ++i) {
    GameObject* go = e.objects[i];
    if (!go || EngineAccess::IsDestroying(go)) continue;
    if (!includeInactive && !go->activeInHierarchy()) continue;
    const auto& comps = EngineAccess::Components(go);
    for (std::size_t k = 0; k < comps.size(); ++k) {
      if (!visit(comps[k].get())) return;
    }
  }
}

}  // namespace tl::detail
