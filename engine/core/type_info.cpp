/*
 * Looks up component classes, their operations and their fields by name. Searches walk from a
 * class up to its bases, so a derived entry hides a base entry of the same name, while allFields
 * lists the base entries first.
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
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& f : t->fields)
            if (f.name == field) return &f;
    return nullptr;
}

namespace {
void appendFields(const TypeInfo& t, std::vector<const FieldInfo*>& out) {
    if (t.base) appendFields(*t.base, out);
    for (const auto& f : t.fields) out.push_back(&f);
}
}  // namespace

const std::vector<const FieldInfo*>& TypeInfo::allFields() const {
    size_t count = 0;
    for (const TypeInfo* t = this; t; t = t->base) count += t->fields.size();
    // Another table pointer means this TypeInfo was copied and the cached pointers still lead into
    // the source's fields. Another count means fields were added, which may have moved the vector
    // they point into.
    if (allFieldsOf_ != this || allFields_.size() != count) {
        allFields_.clear();
        appendFields(*this, allFields_);
        allFieldsOf_ = this;
    }
    return allFields_;
}

TypeRegistry& TypeRegistry::instance() {
    static TypeRegistry registry;
    return registry;
}

// The first class registered under a name stays; a repeat is ignored.
void TypeRegistry::add(const TypeInfo& type) {
    if (!find(type.name)) types_.push_back(&type);
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    for (auto* t : types_)
        if (t->name == name) return t;
    return nullptr;
}

}  // namespace engine
