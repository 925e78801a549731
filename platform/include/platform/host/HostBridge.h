#pragma once
// Module host: the bridge to the phone's runtime and its host activity, with a registry of host
// classes (static fields, static methods, instance methods) that a host fills in. Uses core and
// render.
//
// The game reaches the host through named classes and members, as on the phone: a class is
// found by name, its static fields read and its methods called with a list of values; objects
// handed back are references that must be released. A HostObject is one such reference: it is
// released when the HostObject goes away (or by Dispose), so every path out of a caller, an
// error included, gives back what it took. The runtime counts the references still held, which
// lets tests check that nothing leaks. An unknown class or member, or an argument of the wrong
// kind, is a HostError naming it. Main thread only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace tl {

class HostRuntime;
struct HostInstance;

class HostError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A counted reference to a host-side object (a class or an instance); empty when null.
class HostObject {
 public:
  HostObject() = default;
  HostObject(const HostObject& other);  // takes a reference of its own
  HostObject(HostObject&& other) noexcept;
  HostObject& operator=(const HostObject& other);
  HostObject& operator=(HostObject&& other) noexcept;
  ~HostObject();

  bool IsNull() const noexcept { return id_ == 0; }
  explicit operator bool() const noexcept { return id_ != 0; }
  // The host class name ("android.os.Vibrator"); "" for null.
  const std::string& ClassName() const;
  // How the object was made, for logs and recorded calls ("VibrationEffect.createOneShot(50,
  // -1)").
  const std::string& Description() const;
  // Releases the reference now (nothing for null).
  void Dispose() noexcept;

  struct Value;
  // Instance method / static field / static method (the object must be a class for the last
  // two).
  // (Without arguments through the overloads below: a default argument of an incomplete type
  // is refused by some compilers.)
  Value Call(const std::string& method, std::vector<Value> args) const;
  Value Call(const std::string& method) const;
  Value GetStatic(const std::string& field) const;
  Value CallStatic(const std::string& method, std::vector<Value> args) const;
  Value CallStatic(const std::string& method) const;

  // A field stored on an instance by the host (effects keep their parameters so).
  const Value* Field(const std::string& name) const;

 private:
  friend class HostRuntime;
  HostObject(HostRuntime* runtime, std::uint64_t id) : runtime_(runtime), id_(id) {}
  HostInstance& Instance() const;
  HostRuntime* runtime_ = nullptr;
  std::uint64_t id_ = 0;
};

// A value passed to or returned from the host.
struct HostObject::Value {
  using Storage = std::variant<std::monostate, bool, std::int32_t, std::int64_t, float, double,
                               std::string, HostObject>;
  Storage v;

  Value() = default;
  Value(bool b) : v(b) {}                       // NOLINT
  Value(std::int32_t i) : v(i) {}               // NOLINT
  Value(std::int64_t i) : v(i) {}               // NOLINT
  Value(float f) : v(f) {}                      // NOLINT
  Value(double d) : v(d) {}                     // NOLINT
  Value(std::string s) : v(std::move(s)) {}     // NOLINT
  Value(const char* s) : v(std::string(s)) {}   // NOLINT
  Value(HostObject o) : v(std::move(o)) {}      // NOLINT

  bool IsVoid() const { return std::holds_alternative<std::monostate>(v); }
  // The value as the given kind; HostError naming `what` otherwise. Ints widen to 64 bits and
  // floats to double; nothing else converts.
  bool AsBool(const std::string& what) const;
  std::int32_t AsInt(const std::string& what) const;
  std::int64_t AsLong(const std::string& what) const;
  float AsFloat(const std::string& what) const;
  const std::string& AsString(const std::string& what) const;
  HostObject AsObject(const std::string& what) const;
  // For logs: numbers in decimal, strings quoted, objects by description.
  std::string ToString() const;
};
using HostValue = HostObject::Value;
using HostArgs = std::vector<HostValue>;

inline HostObject::Value HostObject::Call(const std::string& method) const {
  return Call(method, HostArgs{});
}
inline HostObject::Value HostObject::CallStatic(const std::string& method) const {
  return CallStatic(method, HostArgs{});
}

// One call that reached the host, as recorded (in order) by the runtime.
struct HostCall {
  std::string className;
  std::string member;
  std::vector<std::string> args;  // HostValue::ToString of each argument
  std::string ToString() const;   // "android.os.Vibrator.vibrate(50)"
};

// What a host class offers. Members are looked up by name only (no overloads by signature: a
// member that takes several forms checks its arguments itself).
struct HostClassDef {
  using Static = std::function<HostValue(HostRuntime&, const HostArgs&)>;
  using Method = std::function<HostValue(HostRuntime&, const HostObject& self, const HostArgs&)>;
  using Getter = std::function<HostValue(HostRuntime&)>;

  std::string name;
  std::map<std::string, Getter> staticFields;
  std::map<std::string, Static> staticMethods;
  std::map<std::string, Method> methods;

  HostClassDef& StaticField(const std::string& field, Getter get);
  HostClassDef& StaticMethod(const std::string& method, Static fn);
  HostClassDef& InstanceMethod(const std::string& method, Method fn);
};

class HostRuntime {
 public:
  HostRuntime();
  ~HostRuntime();
  HostRuntime(const HostRuntime&) = delete;
  HostRuntime& operator=(const HostRuntime&) = delete;

  // The runtime the game talks to: the one installed last, else a built-in headless host
  // (HeadlessHostDevice behind the phone classes).
  static HostRuntime& Current();
  static void Install(std::shared_ptr<HostRuntime> runtime);
  // Back to the built-in headless host (a fresh one).
  static void ResetCurrent();

  // Adds a class or returns the one of that name, for filling in or extending.
  HostClassDef& DefineClass(const std::string& name);
  bool HasClass(const std::string& name) const;

  // A reference to the class; HostError "host class not found: NAME" when there is none.
  HostObject FindClass(const std::string& name);
  // A new instance of a defined class (for the host's own methods to return).
  HostObject NewObject(const std::string& className, std::string description = "");
  void SetField(const HostObject& object, const std::string& name, HostValue value);

  // References held at the moment (classes and instances).
  std::size_t openReferences() const noexcept { return refs_.size(); }
  // Every call made through HostObject, oldest first (kept up to the last 1000).
  const std::vector<HostCall>& calls() const noexcept { return calls_; }
  void ClearCalls() { calls_.clear(); }

  // Things the host keeps alive with the runtime (its device), found again by key.
  void Attach(const std::string& key, std::shared_ptr<void> value) { attached_[key] = std::move(value); }
  void* Attached(const std::string& key) const {
    auto it = attached_.find(key);
    return it == attached_.end() ? nullptr : it->second.get();
  }

 private:
  friend class HostObject;
  std::uint64_t AddRef(std::shared_ptr<HostInstance> instance);
  void Release(std::uint64_t id) noexcept;
  HostInstance& Get(std::uint64_t id);
  void Record(const std::string& className, const std::string& member, const HostArgs& args);

  std::map<std::string, HostClassDef> classes_;
  std::unordered_map<std::uint64_t, std::shared_ptr<HostInstance>> refs_;
  std::uint64_t nextId_ = 1;
  std::vector<HostCall> calls_;
  std::map<std::string, std::shared_ptr<void>> attached_;
};

}  // namespace tl
