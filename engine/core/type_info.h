#pragma once
// Run-time type descriptions of components: one table of serialised fields and named operations
// per class, which serves template loading, cloning, saving, scheduled calls and bound handlers.
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Component;
class LoadContext;
class SaveContext;
class CloneContext;
using Json = nlohmann::json;

// One serialised field of a component class.
struct FieldInfo {
    std::string name;
    void (*load)(Component& self, const Json& value, LoadContext& ctx);
    void (*save)(const Component& self, Json& out, SaveContext& ctx);
    void (*copy)(Component& dst, const Component& src, CloneContext& ctx);
    // Numbers a file may give this field (each element of an array field); others are refused
    // on load, naming the file and the field, and the field keeps its value.
    double min = -std::numeric_limits<double>::infinity();
    double max = std::numeric_limits<double>::infinity();
    bool hasRange() const { return min > -std::numeric_limits<double>::infinity() || max < std::numeric_limits<double>::infinity(); }
};

// A callable operation without arguments, addressed by its name.
struct OperationInfo {
    std::string name;
    void (*invoke)(Component& self);
};

// Everything the host knows about one component class.
struct TypeInfo {
    std::string name;
    const TypeInfo* base = nullptr;
    Component* (*create)() = nullptr;  // null for abstract classes
    std::vector<FieldInfo> fields;     // this class's own, base fields live in `base`
    std::vector<OperationInfo> operations;
    bool hasFixedUpdate = false;
    bool hasUpdate = false;
    bool hasLateUpdate = false;
    // Starts and updates while the host is in edit mode (design-time tools); set by a class that
    // declares `static constexpr bool kRunsInEditMode = true;`.
    bool runsInEditMode = false;

    bool isA(const TypeInfo& other) const {
        for (const TypeInfo* t = this; t; t = t->base)
            if (t == &other) return true;
        return false;
    }
    // Looks in this class, then in its bases.
    const OperationInfo* findOperation(std::string_view op) const;
    const FieldInfo* findField(std::string_view field) const;
    // Base fields first, in declared order. Made once and kept (a clone reads it for every
    // component it copies); made again if fields were added since.
    const std::vector<const FieldInfo*>& allFields() const;

private:
    mutable std::vector<const FieldInfo*> allFields_;
    mutable const TypeInfo* allFieldsOf_ = nullptr;  // the table they were made for: a copy makes its own
};

// Registry of component classes by name, for loading templates.
class TypeRegistry {
public:
    static TypeRegistry& instance();
    void add(const TypeInfo& type);
    const TypeInfo* find(std::string_view name) const;
    const std::vector<const TypeInfo*>& all() const { return types_; }

private:
    std::vector<const TypeInfo*> types_;
};

// Registers T (and makes sure its table is built). Call once per class at start-up.
template <class T>
void registerComponent() {
    TypeRegistry::instance().add(T::staticType());
}

}  // namespace engine
