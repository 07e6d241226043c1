/*
 * Answers lookups by name over the component type tables: a TypeInfo searches along its chain of
 * bases, and TypeRegistry finds whole classes for the template loader.
 */
#include "engine/core/type_info.h"

namespace engine {

const OperationInfo* TypeInfo::findOperation(std::string_view op) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& o : t->operations)
            if (o.name == op) return &o;
    return nullptr;
}

const FieldInfo* TypeInfo::findField(std::string_view field) const {
    // A field of a derived class hides a base field of the same name.
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& f : t->fields)
            if (f.name == field) return &f;
    return nullptr;
}

std::vector<const FieldInfo*> TypeInfo::allFields() const {
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* t = this; t; t = t->base) chain.push_back(t);
    std::vector<const FieldInfo*> out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const auto& f : (*it)->fields) out.push_back(&f);
    return out;
}

TypeRegistry& TypeRegistry::instance() {
    static TypeRegistry registry;
    return registry;
}

void TypeRegistry::add(const TypeInfo& type) {
    // The first type added under a name wins. Only the pointer is stored, so `type` must outlive
    // the registry.
    if (!find(type.name)) types_.push_back(&type);
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    for (auto* t : types_)
        if (t->name == name) return t;
    return nullptr;
}

}  // namespace engine
