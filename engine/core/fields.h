#pragma once
// Serialised fields: how each field type loads from JSON, saves to JSON and copies in a clone.
// A component declares its fields once in `static void describe(engine::TypeBuilder<Self>& t)`
// with SERIALIZED(member) and its named operations with OPERATION(member).
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/object.h"

namespace engine {

// Context of loading one file: error reporting with the file and the path, and references that
// resolve once the whole tree exists.
class LoadContext {
public:
    explicit LoadContext(std::string file) : file_(std::move(file)) {}
    const std::string& file() const { return file_; }
    // Where in the file we are, e.g. "Car/Model: CarBehavior._Model".
    std::string where;
    void error(const std::string& message);
    int errorCount() const { return errors_; }

    // Finds an object by a path of names in the file being loaded.
    std::function<SceneObject*(std::string_view path)> lookup;
    // Queues a reference for resolution after the tree is built.
    void defer(std::function<void(LoadContext&)> resolve, std::string where);
    void resolveAll();

private:
    std::string file_;
    int errors_ = 0;
    std::vector<std::pair<std::function<void(LoadContext&)>, std::string>> pending_;
};

// Context of saving a tree: paths of referenced objects relative to the saved root.
class SaveContext {
public:
    // Returns false when `target` lies outside what is saved.
    std::function<bool(const SceneObject& target, std::string& path)> pathOf;
    std::string where;
    void warn(const std::string& message);
};

// Context of cloning a tree: maps every object and component of the source tree to its copy.
class CloneContext {
public:
    SceneObject* twin(SceneObject* source) const { return source && source->cloneTwin_ ? source->cloneTwin_ : source; }
    Component* twin(Component* source) const { return source && source->cloneTwin_ ? source->cloneTwin_ : source; }
};

template <class R>
struct RecordField {
    std::string name;
    void (*load)(R& self, const Json& value, LoadContext& ctx);
    void (*save)(const R& self, Json& out, SaveContext& ctx);
    void (*copy)(R& dst, const R& src, CloneContext& ctx);
};

template <class V, class Enable = void>
struct FieldCodec;

template <class T>
concept Codable = requires(T& v, const Json& j, LoadContext& l, SaveContext& s, CloneContext& c) {
    FieldCodec<T>::load(v, j, l);
    { FieldCodec<T>::save(v, s) } -> std::convertible_to<Json>;
    FieldCodec<T>::copy(v, v, c);
};

// Builds the field and operation tables of component class T.
template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}
    template <auto M>
    void field(const char* name, double min = -std::numeric_limits<double>::infinity(),
               double max = std::numeric_limits<double>::infinity()) {
        using Owner = typename MemberTraits<decltype(M)>::Owner;
        using V = typename MemberTraits<decltype(M)>::Value;
        static_assert(Codable<V>, "no FieldCodec for this field type");
        info_.fields.push_back(FieldInfo{
            name,
            [](Component& self, const Json& j, LoadContext& ctx) {
                FieldCodec<V>::load(static_cast<Owner&>(self).*M, j, ctx);
            },
            [](const Component& self, Json& out, SaveContext& ctx) {
                out = FieldCodec<V>::save(static_cast<const Owner&>(self).*M, ctx);
            },
            [](Component& dst, const Component& src, CloneContext& ctx) {
                FieldCodec<V>::copy(static_cast<Owner&>(dst).*M, static_cast<const Owner&>(src).*M, ctx);
            },
            min, max});
    }
    template <auto M>
    void operation(const char* name) {
        using Owner = typename MemberTraits<decltype(M)>::Owner;
        info_.operations.push_back(OperationInfo{name, [](Component& self) { (static_cast<Owner&>(self).*M)(); }});
    }

private:
    TypeInfo& info_;
};

// Builds the field table of a plain record type R (a struct serialised inside a component).
template <class R>
class RecordBuilder {
public:
    explicit RecordBuilder(std::vector<RecordField<R>>& fields) : fields_(fields) {}
    template <auto M>
    void field(const char* name) {
        using V = typename MemberTraits<decltype(M)>::Value;
        static_assert(Codable<V>, "no FieldCodec for this field type");
        fields_.push_back(RecordField<R>{
            name, [](R& self, const Json& j, LoadContext& ctx) { FieldCodec<V>::load(self.*M, j, ctx); },
            [](const R& self, Json& out, SaveContext& ctx) { out = FieldCodec<V>::save(self.*M, ctx); },
            [](R& dst, const R& src, CloneContext& ctx) { FieldCodec<V>::copy(dst.*M, src.*M, ctx); }});
    }

private:
    std::vector<RecordField<R>>& fields_;
};

template <class T, class Base>
TypeInfo buildTypeInfo(const char* name) {
    TypeInfo info;
    info.name = name;
    info.base = &Base::staticType();
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        info.create = []() -> Component* { return new T(); };
    if constexpr (requires(TypeBuilder<T>& b) { T::describe(b); }) {
        TypeBuilder<T> builder(info);
        T::describe(builder);
    }
    info.hasFixedUpdate = !std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>;
    info.hasUpdate = !std::is_same_v<decltype(&T::update), void (Component::*)()>;
    info.hasLateUpdate = !std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>;
    if constexpr (requires { T::kRunsInEditMode; }) info.runsInEditMode = T::kRunsInEditMode;
    return info;
}

// ---- codecs ----

void reportTypeMismatch(LoadContext& ctx, const char* expected, const Json& got);

template <>
struct FieldCodec<bool> {
    static void load(bool& v, const Json& j, LoadContext& ctx) {
        if (j.is_boolean()) v = j.get<bool>();
        else if (j.is_number()) v = j.get<double>() != 0;
        else reportTypeMismatch(ctx, "a boolean", j);
    }
    static Json save(const bool& v, SaveContext&) { return v; }
    static void copy(bool& d, const bool& s, CloneContext&) { d = s; }
};

// Numbers that do not fit the field (1e300 for a float, 2.5 or 1e10 for an int) are refused
// rather than converted: the conversion would be undefined or give a non-finite value.
template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_arithmetic_v<V> && !std::is_same_v<V, bool>>> {
    static void load(V& v, const Json& j, LoadContext& ctx) {
        if (!j.is_number()) return reportTypeMismatch(ctx, "a number", j);
        if constexpr (std::is_integral_v<V>) {
            if (j.is_number_unsigned()) {
                auto u = j.get<std::uint64_t>();
                if (u <= std::uint64_t(std::numeric_limits<V>::max())) return void(v = V(u));
            } else if (j.is_number_integer()) {
                auto i = j.get<std::int64_t>();
                if (std::is_signed_v<V> ? i >= std::int64_t(std::numeric_limits<V>::min()) &&
                                              i <= std::int64_t(std::numeric_limits<V>::max())
                                        : i >= 0)
                    return void(v = V(i));
            }
            reportTypeMismatch(ctx, "a whole number that fits the field", j);
        } else {
            double d = j.get<double>();
            if (std::isfinite(d) && std::fabs(d) <= double(std::numeric_limits<V>::max())) return void(v = V(d));
            reportTypeMismatch(ctx, "a finite number that fits the field", j);
        }
    }
    static Json save(const V& v, SaveContext&) { return v; }
    static void copy(V& d, const V& s, CloneContext&) { d = s; }
};

template <>
struct FieldCodec<std::string> {
    static void load(std::string& v, const Json& j, LoadContext& ctx) {
        if (j.is_string()) v = j.get<std::string>();
        else reportTypeMismatch(ctx, "a string", j);
    }
    static Json save(const std::string& v, SaveContext&) { return v; }
    static void copy(std::string& d, const std::string& s, CloneContext&) { d = s; }
};

// Names of an enumeration's values; specialise to save enums by name.
template <class E>
struct EnumNames;

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void load(E& v, const Json& j, LoadContext& ctx) {
        if (j.is_number_integer()) {
            v = E(j.get<int>());
            return;
        }
        if constexpr (requires { EnumNames<E>::names(); }) {
            if (j.is_string()) {
                for (auto& [value, name] : EnumNames<E>::names())
                    if (j.get<std::string>() == name) {
                        v = E(value);
                        return;
                    }
                ctx.error("unknown value name '" + j.get<std::string>() + "'");
                return;
            }
        }
        reportTypeMismatch(ctx, "an enumeration value", j);
    }
    static Json save(const E& v, SaveContext&) {
        if constexpr (requires { EnumNames<E>::names(); }) {
            for (auto& [value, name] : EnumNames<E>::names())
                if (value == int(v)) return name;
        }
        return int(v);
    }
    static void copy(E& d, const E& s, CloneContext&) { d = s; }
};

template <int N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
    using V = glm::vec<N, float, glm::defaultp>;
    static void load(V& v, const Json& j, LoadContext& ctx) {
        if (!j.is_array() || j.size() != size_t(N)) return reportTypeMismatch(ctx, "an array of numbers", j);
        V loaded = v;
        for (int i = 0; i < N; ++i) {
            const Json& e = j[size_t(i)];
            if (!e.is_number() || !std::isfinite(e.get<double>()) || std::fabs(e.get<double>()) > 1e30)
                return reportTypeMismatch(ctx, "an array of finite numbers", j);
            loaded[i] = e.get<float>();
        }
        v = loaded;
    }
    static Json save(const V& v, SaveContext&) {
        Json a = Json::array();
        for (int i = 0; i < N; ++i) a.push_back(v[i]);
        return a;
    }
    static void copy(V& d, const V& s, CloneContext&) { d = s; }
};

// Rotations load from three Euler angles in degrees or four quaternion numbers [x, y, z, w];
// they save as the quaternion so that a round trip is exact.
template <>
struct FieldCodec<Quat> {
    static void load(Quat& v, const Json& j, LoadContext& ctx);
    static Json save(const Quat& v, SaveContext&) { return Json::array({v.x, v.y, v.z, v.w}); }
    static void copy(Quat& d, const Quat& s, CloneContext&) { d = s; }
};

// Lists in templates hold a few dozen entries; a file with millions would stall the load.
constexpr size_t kMaxFieldElements = 4096;

template <class V>
struct FieldCodec<std::vector<V>> {
    static void load(std::vector<V>& v, const Json& j, LoadContext& ctx) {
        if (!j.is_array()) return reportTypeMismatch(ctx, "an array", j);
        if (j.size() > kMaxFieldElements)
            return ctx.error("an array of " + std::to_string(j.size()) + " elements; at most " +
                             std::to_string(kMaxFieldElements) + " are allowed");
        v.clear();
        v.resize(j.size());  // sized before loading so deferred references keep stable slots
        std::string base = ctx.where;
        for (size_t i = 0; i < j.size(); ++i) {
            ctx.where = base + "[" + std::to_string(i) + "]";
            FieldCodec<V>::load(v[i], j[i], ctx);
        }
        ctx.where = base;
    }
    static Json save(const std::vector<V>& v, SaveContext& ctx) {
        Json a = Json::array();
        for (const auto& e : v) a.push_back(FieldCodec<V>::save(e, ctx));
        return a;
    }
    static void copy(std::vector<V>& d, const std::vector<V>& s, CloneContext& ctx) {
        d.resize(s.size());
        for (size_t i = 0; i < s.size(); ++i) FieldCodec<V>::copy(d[i], s[i], ctx);
    }
};

// A field that never changes once loaded (animation clips, state machines): copies share one
// value, so the clones of a template read the same memory instead of a copy each. Loading builds
// a new value and leaves the other holders alone. Saves and loads like T; T holds no references.
template <class T>
class Shared {
public:
    const T& get() const { return data_ ? *data_ : none(); }
    void set(T value) { data_ = std::make_shared<const T>(std::move(value)); }
    // True when both hold the same value (not merely equal ones).
    bool sharesWith(const Shared& other) const { return data_ && data_ == other.data_; }

private:
    static const T& none() {
        static const T empty{};
        return empty;
    }
    std::shared_ptr<const T> data_;
};

template <class T>
struct FieldCodec<Shared<T>> {
    static void load(Shared<T>& v, const Json& j, LoadContext& ctx) {
        T value = v.get();  // a refused value leaves the field as it was
        FieldCodec<T>::load(value, j, ctx);
        v.set(std::move(value));
    }
    static Json save(const Shared<T>& v, SaveContext& ctx) { return FieldCodec<T>::save(v.get(), ctx); }
    static void copy(Shared<T>& d, const Shared<T>& s, CloneContext&) { d = s; }
};

// References save as a path of names from the top of the file; null stays null.
template <class T>
struct FieldCodec<Ref<T>> {
    static void load(Ref<T>& v, const Json& j, LoadContext& ctx) {
        v.reset();
        if (j.is_null()) return;
        if (!j.is_string()) return reportTypeMismatch(ctx, "a reference path", j);
        std::string path = j.get<std::string>();
        Ref<T>* slot = &v;
        ctx.defer(
            [slot, path](LoadContext& c) {
                SceneObject* target = c.lookup ? c.lookup(path) : nullptr;
                if (!target) return c.error("reference '" + path + "' does not resolve");
                if constexpr (std::is_same_v<T, SceneObject>) {
                    *slot = Ref<T>(target);
                } else if constexpr (std::is_same_v<T, Node>) {
                    *slot = Ref<T>(&target->node());
                } else {
                    T* c2 = target->getComponent<T>();
                    if (!c2) return c.error("reference '" + path + "' has no " + T::staticType().name);
                    *slot = Ref<T>(c2);
                }
            },
            ctx.where);
    }
    static Json save(const Ref<T>& v, SaveContext& ctx) {
        T* t = v.get();
        if (!t) return nullptr;
        const SceneObject* obj;
        if constexpr (std::is_same_v<T, SceneObject>) obj = t;
        else obj = &t->object();
        std::string path;
        if (!ctx.pathOf || !ctx.pathOf(*obj, path)) {
            ctx.warn("reference to '" + obj->name() + "' outside the saved tree is saved as null");
            return nullptr;
        }
        return path;
    }
    static void copy(Ref<T>& d, const Ref<T>& s, CloneContext& ctx) {
        T* t = s.get();
        if (!t) return d.reset();
        if constexpr (std::is_same_v<T, SceneObject>) d = Ref<T>(ctx.twin(t));
        else if constexpr (std::is_same_v<T, Node>) d = Ref<T>(&ctx.twin(&t->object())->node());
        else d = Ref<T>(static_cast<T*>(ctx.twin(static_cast<Component*>(t))));
    }
};

// Plain records with `static void describe(engine::RecordBuilder<Self>& t)` serialise as objects.
template <class R>
const std::vector<RecordField<R>>& recordFields() {
    static const std::vector<RecordField<R>> fields = [] {
        std::vector<RecordField<R>> f;
        RecordBuilder<R> b(f);
        R::describe(b);
        return f;
    }();
    return fields;
}

// Loads the members of a JSON object into a record's fields; unknown members are errors.
template <class R>
void loadRecordFields(R& v, const Json& j, LoadContext& ctx) {
    std::string base = ctx.where;
    for (auto& [key, value] : j.items()) {
        bool known = false;
        for (auto& f : recordFields<R>())
            if (f.name == key) {
                ctx.where = base + "." + key;
                f.load(v, value, ctx);
                known = true;
            }
        ctx.where = base;
        if (!known) ctx.error("unknown field '" + key + "'");
    }
}

template <class R>
struct FieldCodec<R, std::enable_if_t<std::is_class_v<R> && requires(RecordBuilder<R>& b) { R::describe(b); }>> {
    static void load(R& v, const Json& j, LoadContext& ctx) {
        if (!j.is_object()) return reportTypeMismatch(ctx, "an object", j);
        loadRecordFields(v, j, ctx);
    }
    static Json save(const R& v, SaveContext& ctx) {
        Json o = Json::object();
        for (auto& f : recordFields<R>()) f.save(v, o[f.name], ctx);
        return o;
    }
    static void copy(R& d, const R& s, CloneContext& ctx) {
        for (auto& f : recordFields<R>()) f.copy(d, s, ctx);
    }
};

}  // namespace engine

// Inside a component class body: names the class, its base, and builds its type table.
#define ENGINE_COMPONENT(Class, Base)                                                          \
public:                                                                                        \
    using Self = Class;                                                                        \
    using Super = Base;                                                                        \
    static const ::engine::TypeInfo& staticType() {                                            \
        static const ::engine::TypeInfo info = ::engine::buildTypeInfo<Class, Base>(#Class);    \
        return info;                                                                           \
    }                                                                                          \
    const ::engine::TypeInfo& type() const override { return staticType(); }                  \
                                                                                               \
private:

// Inside a record struct: names it for SERIALIZED.
#define ENGINE_RECORD(Record) using Self = Record

// In describe(): declares a serialised field / a named operation, named as the member.
#define SERIALIZED(member) t.template field<&Self::member>(#member)
// A serialised numeric field (or array of numbers) whose loaded values must lie in [lo, hi].
#define SERIALIZED_RANGE(member, lo, hi) t.template field<&Self::member>(#member, lo, hi)
#define OPERATION(member) t.template operation<&Self::member>(#member)
