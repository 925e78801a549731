#pragma once
// Every live object of a class, kept by the class itself: a component type that is looked for
// every frame (cameras, canvases, scroll rects, labels) derives from LiveList<T> so that finding them needs no
// walk over the whole scene. Copies join the list too; the order is creation order.
#include <algorithm>
#include <vector>

namespace tl::detail {

template <class T>
class LiveList {
 public:
  // Appends the live objects to `out`, in creation order.
  static void Collect(std::vector<T*>& out) {
    for (LiveList* m : Members()) out.push_back(static_cast<T*>(m));
  }
  // The first live object, in creation order, for which `pred` is true; null if none.
  template <class Pred>
  static T* First(Pred pred) {
    for (LiveList* m : Members())
      if (pred(static_cast<T*>(m))) return static_cast<T*>(m);
    return nullptr;
  }

 protected:
  LiveList() { Members().push_back(this); }
  LiveList(const LiveList&) { Members().push_back(this); }
  LiveList& operator=(const LiveList&) { return *this; }
  ~LiveList() {
    auto& m = Members();
    auto it = std::find(m.rbegin(), m.rend(), this);
    if (it != m.rend()) m.erase(std::next(it).base());
  }

 private:
  // Never destroyed: objects may outlive the statics of the program.
  static std::vector<LiveList*>& Members() {
    static auto* members = new std::vector<LiveList*>;
    return *members;
  }
};

}  // namespace tl::detail
