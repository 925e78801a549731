/*
 * Stands in for a host platform whose classes are looked up by name and whose methods are
 * registered functions. A HostRuntime holds the class definitions and a table of numbered
 * references to instances, a HostObject is a handle that owns one such number, and a HostValue
 * carries arguments and results. A call goes from the handle through the table to the instance's
 * class, is logged, and then runs the function found under that name. Handles keep a plain pointer
 * to their runtime, so they have to be gone before it is.
 */
#include "platform/host/HostBridge.h"

#include <charconv>

#include "platform/host/PhoneHost.h"

namespace tl {

// The state behind one or more references. cls points into the runtime's class table, and isClass
// marks a reference to the class itself, on which instance methods are refused.
struct HostInstance {
  const HostClassDef* cls = nullptr;
  bool isClass = false;
  std::string description;
  std::map<std::string, HostValue> fields;
};

namespace {
// ClassName and Description return references, so a null handle needs a string that outlives the
// call.
const std::string kEmpty;
constexpr std::size_t kMaxCalls = 1000;

// The numbers follow the order of the alternatives in HostValue::Storage, so a change there has to
// be made here as well.
std::string KindOf(const HostValue::Storage& v) {
  switch (v.index()) {
    case 0: return "nothing";
    case 1: return "a bool";
    case 2: return "an int";
    case 3: return "a long";
    case 4: return "a float";
    case 5: return "a double";
    case 6: return "a string";
    default: return "an object";
  }
}

[[noreturn]] void WrongKind(const std::string& what, const char* want, const HostValue::Storage& v) {
  throw HostError(what + ": expected " + want + ", got " + KindOf(v));
}
}  // namespace

// ---- HostObject ----

HostObject::HostObject(const HostObject& other) : runtime_(other.runtime_) {
  // A copy gets a number of its own for the same instance, so each handle releases just what it
  // holds. at() throws if the source's number is no longer in the table.
  if (other.id_) id_ = runtime_->AddRef(runtime_->refs_.at(other.id_));
}
HostObject::HostObject(HostObject&& other) noexcept : runtime_(other.runtime_), id_(other.id_) {
  other.id_ = 0;
}
HostObject& HostObject::operator=(const HostObject& other) {
  if (this != &other) {
    // The new reference is taken before the old one is dropped, so a throw leaves this handle as
    // it was.
    HostObject copy(other);
    *this = std::move(copy);
  }
  return *this;
}
HostObject& HostObject::operator=(HostObject&& other) noexcept {
  if (this != &other) {
    Dispose();
    runtime_ = other.runtime_;
    id_ = other.id_;
    other.id_ = 0;
  }
  return *this;
}
HostObject::~HostObject() { Dispose(); }

void HostObject::Dispose() noexcept {
  if (id_ && runtime_) runtime_->Release(id_);
  id_ = 0;
}

HostInstance& HostObject::Instance() const {
  if (!id_) throw HostError("call on a null host object");
  return runtime_->Get(id_);
}

const std::string& HostObject::ClassName() const {
  return id_ ? Instance().cls->name : kEmpty;
}
const std::string& HostObject::Description() const {
  return id_ ? Instance().description : kEmpty;
}

HostValue HostObject::Call(const std::string& method, std::vector<HostValue> args) const {
  HostInstance& inst = Instance();
  // Logged before the lookup, so a call to an unknown method shows up in the log too.
  runtime_->Record(inst.cls->name, method, args);
  auto it = inst.cls->methods.find(method);
  if (inst.isClass || it == inst.cls->methods.end())
    throw HostError("host method not found: " + inst.cls->name + "." + method);
  return it->second(*runtime_, *this, args);
}

// Works on instances as well as class references, since isClass is not consulted. The read is
// logged without arguments and so prints like a call, with empty parentheses.
HostValue HostObject::GetStatic(const std::string& field) const {
  HostInstance& inst = Instance();
  runtime_->Record(inst.cls->name, field, {});
  auto it = inst.cls->staticFields.find(field);
  if (it == inst.cls->staticFields.end())
    throw HostError("host static field not found: " + inst.cls->name + "." + field);
  return it->second(*runtime_);
}

HostValue HostObject::CallStatic(const std::string& method, std::vector<HostValue> args) const {
  HostInstance& inst = Instance();
  runtime_->Record(inst.cls->name, method, args);
  auto it = inst.cls->staticMethods.find(method);
  if (it == inst.cls->staticMethods.end())
    throw HostError("host static method not found: " + inst.cls->name + "." + method);
  return it->second(*runtime_, args);
}

// Null means the field is not set, while a null handle throws. The pointer leads into the instance
// and is good only as long as the instance and that field exist.
const HostValue* HostObject::Field(const std::string& name) const {
  HostInstance& inst = Instance();
  auto it = inst.fields.find(name);
  return it == inst.fields.end() ? nullptr : &it->second;
}

// ---- HostValue ----

bool HostValue::AsBool(const std::string& what) const {
  if (auto* b = std::get_if<bool>(&v)) return *b;
  WrongKind(what, "a bool", v);
}
std::int32_t HostValue::AsInt(const std::string& what) const {
  if (auto* i = std::get_if<std::int32_t>(&v)) return *i;
  WrongKind(what, "an int", v);
}
// An int widens without loss, so 40 stored as an int reads as the long 40. AsInt does not accept
// the reverse.
std::int64_t HostValue::AsLong(const std::string& what) const {
  if (auto* l = std::get_if<std::int64_t>(&v)) return *l;
  if (auto* i = std::get_if<std::int32_t>(&v)) return *i;
  WrongKind(what, "a long", v);
}
float HostValue::AsFloat(const std::string& what) const {
  if (auto* f = std::get_if<float>(&v)) return *f;
  if (auto* d = std::get_if<double>(&v)) return static_cast<float>(*d);
  WrongKind(what, "a float", v);
}
const std::string& HostValue::AsString(const std::string& what) const {
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  WrongKind(what, "a string", v);
}
HostObject HostValue::AsObject(const std::string& what) const {
  if (auto* o = std::get_if<HostObject>(&v)) return *o;
  WrongKind(what, "an object", v);
}

std::string HostValue::ToString() const {
  return std::visit(
      [](const auto& x) -> std::string {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, std::monostate>) {
          return "void";
        } else if constexpr (std::is_same_v<X, bool>) {
          return x ? "true" : "false";
        } else if constexpr (std::is_same_v<X, std::string>) {
          return "\"" + x + "\"";
        } else if constexpr (std::is_same_v<X, HostObject>) {
          if (x.IsNull()) return "null";
          return x.Description().empty() ? x.ClassName() : x.Description();
        } else {
          // 32 characters hold the longest text to_chars gives for these number types. It writes
          // no terminator, so the string ends at r.ptr.
          char buf[32];
          auto r = std::to_chars(buf, buf + sizeof buf, x);
          return std::string(buf, r.ptr);
        }
      },
      v);
}

std::string HostCall::ToString() const {
  std::string s = className + "." + member + "(";
  for (std::size_t i = 0; i < args.size(); ++i) s += (i ? ", " : "") + args[i];
  return s + ")";
}

// ---- HostClassDef ----

HostClassDef& HostClassDef::StaticField(const std::string& field, Getter get) {
  staticFields[field] = std::move(get);
  return *this;
}
HostClassDef& HostClassDef::StaticMethod(const std::string& method, Static fn) {
  staticMethods[method] = std::move(fn);
  return *this;
}
HostClassDef& HostClassDef::InstanceMethod(const std::string& method, Method fn) {
  methods[method] = std::move(fn);
  return *this;
}

// ---- HostRuntime ----

HostRuntime::HostRuntime() = default;
HostRuntime::~HostRuntime() = default;

namespace {
std::shared_ptr<HostRuntime>& CurrentSlot() {
  static std::shared_ptr<HostRuntime> current;
  return current;
}
}  // namespace

// The first use builds a phone host on a headless device unless Install came earlier. After
// ResetCurrent, or Install with null, the next call builds a fresh one.
HostRuntime& HostRuntime::Current() {
  auto& slot = CurrentSlot();
  if (!slot) slot = PhoneHost::Make(std::make_shared<HeadlessHostDevice>());
  return *slot;
}
void HostRuntime::Install(std::shared_ptr<HostRuntime> runtime) { CurrentSlot() = std::move(runtime); }
void HostRuntime::ResetCurrent() { CurrentSlot().reset(); }

// A name that is already defined yields the same definition, so later calls add members to it or
// replace those of the same name.
HostClassDef& HostRuntime::DefineClass(const std::string& name) {
  HostClassDef& def = classes_[name];
  def.name = name;
  return def;
}
bool HostRuntime::HasClass(const std::string& name) const { return classes_.count(name) != 0; }

HostObject HostRuntime::FindClass(const std::string& name) {
  auto it = classes_.find(name);
  if (it == classes_.end()) throw HostError("host class not found: " + name);
  auto inst = std::make_shared<HostInstance>();
  inst->cls = &it->second;
  inst->isClass = true;
  inst->description = name;
  return HostObject(this, AddRef(std::move(inst)));
}

HostObject HostRuntime::NewObject(const std::string& className, std::string description) {
  auto it = classes_.find(className);
  if (it == classes_.end()) throw HostError("host class not found: " + className);
  auto inst = std::make_shared<HostInstance>();
  inst->cls = &it->second;
  inst->description = description.empty() ? className : std::move(description);
  return HostObject(this, AddRef(std::move(inst)));
}

void HostRuntime::SetField(const HostObject& object, const std::string& name, HostValue value) {
  object.Instance().fields[name] = std::move(value);
}

// Numbers go up and are not reused, so a stale one fails in Get instead of reaching another
// object.
std::uint64_t HostRuntime::AddRef(std::shared_ptr<HostInstance> instance) {
  std::uint64_t id = nextId_++;
  refs_.emplace(id, std::move(instance));
  return id;
}
void HostRuntime::Release(std::uint64_t id) noexcept {
  // The instance may hold references of its own in its fields: move it out before it goes.
  auto it = refs_.find(id);
  if (it == refs_.end()) return;
  std::shared_ptr<HostInstance> inst = std::move(it->second);
  // inst dies after the erase, at the end of the function, so the Release calls made by handles in
  // its fields find the table in a settled state.
  refs_.erase(it);
}
HostInstance& HostRuntime::Get(std::uint64_t id) {
  auto it = refs_.find(id);
  if (it == refs_.end()) throw HostError("host reference already released");
  return *it->second;
}

void HostRuntime::Record(const std::string& className, const std::string& member,
                         const HostArgs& args) {
  // A full log drops its oldest half in one go: at 1000 entries the first 500 leave, and this call
  // becomes entry 501.
  if (calls_.size() >= kMaxCalls) calls_.erase(calls_.begin(), calls_.begin() + kMaxCalls / 2);
  HostCall call{className, member, {}};
  call.args.reserve(args.size());
  // Arguments are kept as text, so the log holds no references that would keep instances alive.
  for (const auto& a : args) call.args.push_back(a.ToString());
  calls_.push_back(std::move(call));
}

}  // namespace tl
