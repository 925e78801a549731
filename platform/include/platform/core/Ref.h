#pragma once
// Checked handles to engine objects. A handle points at a small shared control block that the
// object clears when it is destroyed, so a handle to a destroyed object compares equal to null
// and holding a handle never keeps its target alive. Handles are for the main thread only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <type_traits>

namespace tl {

class Object;

// Thrown when a destroyed (or empty) handle is dereferenced.
class MissingReferenceException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace detail {

struct RefBlock {
  Object* ptr = nullptr;
  std::uint32_t count = 1;
};

inline void RetainBlock(RefBlock* b) noexcept {
  if (b) ++b->count;
}
inline void ReleaseBlock(RefBlock* b) noexcept {
  if (b && --b->count == 0) delete b;
}

// Active while Instantiate copies a tree: copies of handles that lead into the template tree
// are redirected to the corresponding copies. A plain variable, like the handles main-thread
// only: every handle copy tests it, and a thread-local one declared here cost a TLS wrapper
// call per copy in other files (whose null check, after the linker's TLS relaxation, read
// stale flags and made the sanitizers report a null load at -O2).
struct CloneMap;
inline CloneMap* activeCloneMap = nullptr;
RefBlock* RemapBlock(RefBlock* b) noexcept;

inline RefBlock* CopyBlock(RefBlock* b) noexcept {
  if (activeCloneMap) [[unlikely]]
    b = RemapBlock(b);
  RetainBlock(b);
  return b;
}

inline RefBlock* BlockOf(const Object* o) noexcept;  // defined in Object.h
[[noreturn]] void ThrowMissingReference();

}  // namespace detail

template <class T>
class Ref {
 public:
  using element_type = T;

  Ref() noexcept = default;
  Ref(std::nullptr_t) noexcept {}  // NOLINT: null-comparable like a pointer
  Ref(T* p) noexcept : block_(p ? detail::BlockOf(p) : nullptr) {  // NOLINT
    detail::RetainBlock(block_);
  }
  Ref(const Ref& o) noexcept : block_(detail::CopyBlock(o.block_)) {}
  Ref(Ref&& o) noexcept : block_(o.block_) { o.block_ = nullptr; }
  template <class U>
    requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>)
  Ref(const Ref<U>& o) noexcept : block_(detail::CopyBlock(o.block_)) {}  // NOLINT
  template <class U>
    requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>)
  Ref(Ref<U>&& o) noexcept : block_(o.block_) {  // NOLINT
    o.block_ = nullptr;
  }
  ~Ref() { detail::ReleaseBlock(block_); }

  Ref& operator=(const Ref& o) noexcept {
    detail::RefBlock* b = detail::CopyBlock(o.block_);
    detail::ReleaseBlock(block_);
    block_ = b;
    return *this;
  }
  Ref& operator=(Ref&& o) noexcept {
    if (this != &o) {
      detail::ReleaseBlock(block_);
      block_ = o.block_;
      o.block_ = nullptr;
    }
    return *this;
  }
  Ref& operator=(std::nullptr_t) noexcept {
    detail::ReleaseBlock(block_);
    block_ = nullptr;
    return *this;
  }

  // The target, or nullptr when the handle is empty or the target was destroyed.
  T* Get() const noexcept { return block_ && block_->ptr ? static_cast<T*>(block_->ptr) : nullptr; }
  Object* ObjectPtr() const noexcept { return block_ ? block_->ptr : nullptr; }

  // Dereferencing a destroyed or empty handle throws MissingReferenceException.
  T* operator->() const {
    T* p = Get();
    if (!p) [[unlikely]]
      detail::ThrowMissingReference();
    return p;
  }
  T& operator*() const { return *operator->(); }

  explicit operator bool() const noexcept { return block_ && block_->ptr; }

  friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return !a; }
  template <class U>
  bool operator==(const Ref<U>& o) const noexcept {
    return ObjectPtr() == o.ObjectPtr();
  }
  bool operator==(const T* p) const noexcept { return Get() == p; }

  void Reset() noexcept { *this = nullptr; }
  // Identity of the control block (stable for the handle's lifetime, also after destruction).
  const void* BlockId() const noexcept { return block_; }

 private:
  template <class U>
  friend class Ref;
  detail::RefBlock* block_ = nullptr;
};

template <class T, class U>
Ref<T> DynamicCast(const Ref<U>& r) noexcept {
  return Ref<T>(dynamic_cast<T*>(r.Get()));
}
template <class T, class U>
Ref<T> StaticCast(const Ref<U>& r) noexcept {
  return Ref<T>(static_cast<T*>(r.Get()));
}

}  // namespace tl

// Hashes by control block; remove keys whose target was destroyed before relying on equality.
template <class T>
struct std::hash<tl::Ref<T>> {
  std::size_t operator()(const tl::Ref<T>& r) const noexcept {
    return std::hash<const void*>()(r.BlockId());
  }
};
