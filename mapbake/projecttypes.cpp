/*
 * Reads the custom classes of a project's JSON and fills in the defaults that a map's properties
 * leave out. loadProjectTypes parses the file, readTypes checks the list and collects the classes,
 * and expandClass builds each class's complete defaults, nested classes first. The resolve
 * functions then only lay a map's values over those finished defaults, with overlaidProperties
 * doing the merging. Names in the results point into the ProjectTypes, so it must outlive the
 * properties resolved with it.
 */
#include "projecttypes.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "diagnostics.h"
#include "inputfile.h"
#include "linetext.h"

using nlohmann::json;

namespace {

// "<project>: the project holds no custom types in the editor's form: <what>".
__attribute__((format(printf, 2, 3))) void refuseShape(const std::string& path, const char* format, ...)
{
    // The detail is formatted first and then passed on as an argument, so a percent sign in a
    // class name is printed as it is.
    va_list args;
    va_start(args, format);
    const std::string what = formattedText(format, args);
    va_end(args);
    reportMessage("%s: the project holds no custom types in the editor's form: %s\n", path.c_str(),
                  what.c_str());
}

// The text of a default value as the map would hold it: strings as they
// are, true and false, whole numbers without a fraction, other numbers in
// their shortest form; anything else (a missing value) is empty.
std::string valueText(const json& value)
{
    // The type tests run from the specific to the general, and an object, a list or null falls
    // through to the empty text.
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_boolean())
        return value.get<bool>() ? "true" : "false";
    if (value.is_number_integer())
        return value.dump();
    if (value.is_number_float()) {
        // 3.0 becomes "3" and 2.5 stays "2.5". Below 9.0e15 a double holds whole numbers exactly
        // and the cast to long long cannot overflow; larger ones are left to dump.
        const double number = value.get<double>();
        if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9.0e15)
            return std::to_string(static_cast<long long>(number));
        return value.dump();
    }
    return std::string();
}

// Null also when object is no JSON object or name is null, so callers can look into values of any
// kind without testing them first. The result points into the document and lives no longer than
// it.
const json* memberOf(const json& object, const char* name)
{
    if (!object.is_object() || !name)
        return nullptr;
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

// Lays the values of a member's "value" object over a class's defaults,
// nested objects over nested classes; names the class does not have are
// left out, as the editor leaves them.
void applyValues(std::vector<PropertyText>& members, const json& values)
{
    // Walks the class's members rather than the values, which is what drops unknown names. A
    // nested class whose value is not an object keeps its defaults, because memberOf then finds
    // nothing in it.
    for (PropertyText& member : members) {
        const json* value = memberOf(values, member.name);
        if (!value)
            continue;
        if (member.isClass)
            applyValues(member.members, *value);
        else
            member.value = valueText(*value);
    }
}

// Turns the checked "propertyTypes" list into classes, each class's
// defaults made once its member classes' are.
struct Expansion {
    // Both pointers are borrowed from readTypes and are valid only while it runs.
    const std::string* path = nullptr;  // the project's, for messages
    const json* types = nullptr;
    // For a list of an enum and two classes this holds 1 and 2.
    std::vector<size_t> typeOfClass;  // the index in the list of each class
    std::vector<int> depth;           // of each class once made, 0 before
    std::vector<size_t> entries;      // of each class once made: its members, nested ones too
    // True for the classes on the chain now being expanded; meeting one of them again means a
    // loop.
    std::vector<bool> visiting;
    size_t total = 0;  // the entries of the classes made so far
};

void refuseDepth(const Expansion& expansion, const std::string& name)
{
    refuseShape(*expansion.path, "class \"%s\" holds classes nested more than %d deep",
                escapedText(name).c_str(), kMaxClassDepth);
}

// Makes the defaults of class index, level classes deep below the class
// named top where the expansion began. False after its message.
bool expandClass(ProjectTypes& project, Expansion& expansion, size_t index, int level, const std::string& top)
{
    // A class used in several places is expanded once, and later uses copy its finished defaults.
    if (expansion.depth[index] > 0)
        return true;
    // This reference is held across the recursion, so no class may be added to the project while
    // expansion runs.
    ClassType& type = project.classes[index];
    // Stops a chain of classes on its way down, before it can exhaust the
    // stack; what lies below a class made earlier is checked by its depth.
    if (level > kMaxClassDepth) {
        refuseDepth(expansion, top);
        return false;
    }
    // Only short loops get this far: one of kMaxClassDepth classes or more is refused above as
    // nested too deep.
    if (expansion.visiting[index]) {
        refuseShape(*expansion.path, "class \"%s\" contains itself", escapedText(type.name).c_str());
        return false;
    }
    expansion.visiting[index] = true;
    const json& entry = (*expansion.types)[expansion.typeOfClass[index]];
    int depth = 1;
    size_t entries = 0;
    std::vector<PropertyText> defaults;
    if (const json* members = memberOf(entry, "members")) {
        for (const json& member : *members) {
            PropertyText property;
            // The property keeps a bare pointer to this string, so names must be a container that
            // leaves its earlier strings in place as it grows.
            project.names.push_back(memberOf(member, "name")->get<std::string>());
            property.name = project.names.back().c_str();
            property.isClass = memberOf(member, "type")->get<std::string>() == "class";
            const json* value = memberOf(member, "value");
            if (const json* propertyType = memberOf(member, "propertyType")) {
                project.names.push_back(propertyType->get<std::string>());
                property.propertyType = project.names.back().c_str();
            }
            // Enum types and classes missing from the list are not nested. A class member of an
            // unknown class ends up with neither members nor a value.
            const auto known = property.isClass && property.propertyType
                                   ? project.classByName.find(property.propertyType)
                                   : project.classByName.end();
            const bool nested = known != project.classByName.end();
            const size_t inner = nested ? known->second : 0;
            if (nested && !expandClass(project, expansion, inner, level + 1, top))
                return false;
            // Counted before the member's class is copied into it.
            entries += 1 + (nested ? expansion.entries[inner] : 0);
            // The limit bounds memory, as copies multiply: when each class holds two members of
            // the class before it, starting from an empty one, the counts run 2, 6, 14, 30. A
            // class with two plain members and one of a class with three entries counts 1 + 1 + (1
            // + 3) = 6.
            if (expansion.total + entries > kMaxProjectMembers) {
                refuseShape(*expansion.path,
                            "its classes hold more than %zu members with those of their nested classes",
                            kMaxProjectMembers);
                return false;
            }
            if (nested) {
                depth = std::max(depth, expansion.depth[inner] + 1);
                // The copy brings the inner class's own defaults, over which the value this member
                // gives is then laid.
                property.members = project.classes[inner].defaults;
                if (value)
                    applyValues(property.members, *value);
            } else if (!property.isClass && value) {
                property.value = valueText(*value);
            }
            defaults.push_back(std::move(property));
        }
    }
    // Needed besides the level check: a class holding an already made class of depth
    // kMaxClassDepth never goes past level 2, yet its own depth is one too many.
    if (depth > kMaxClassDepth) {
        refuseDepth(expansion, type.name);
        return false;
    }
    expansion.total += entries;
    type.defaults = std::move(defaults);
    // A depth above 0 marks the class as made, so it is set only once the defaults are in place.
    expansion.depth[index] = depth;
    expansion.entries[index] = entries;
    expansion.visiting[index] = false;
    return true;
}

bool isText(const json* value)
{
    return value && value->is_string();
}

// Checks the shape of the document read from path and makes the classes.
// False after its message.
bool readTypes(const std::string& path, const json& document, ProjectTypes& project)
{
    const json* types = memberOf(document, "propertyTypes");
    if (!types || !types->is_array()) {
        refuseShape(path, "it has no \"propertyTypes\" list");
        return false;
    }
    Expansion expansion;
    expansion.path = &path;
    expansion.types = types;
    for (size_t i = 0; i < types->size(); ++i) {
        const json& entry = (*types)[i];
        const json* name = memberOf(entry, "name");
        const json* kind = memberOf(entry, "type");
        if (!isText(name) || !isText(kind)) {
            refuseShape(path, "custom type %zu has no \"name\" or \"type\"", i + 1);
            return false;
        }
        if (kind->get<std::string>() != "class")
            continue;  // enums: their values stand in the map as saved
        ClassType type;
        type.name = name->get<std::string>();
        const json* members = memberOf(entry, "members");
        bool wellFormed = !members || members->is_array();
        for (size_t m = 0; wellFormed && m < members->size(); ++m) {
            const json& member = (*members)[m];
            const json* propertyType = memberOf(member, "propertyType");
            // expandClass reads the name and type of each member without testing them and relies
            // on this check.
            wellFormed = isText(memberOf(member, "name")) && isText(memberOf(member, "type")) &&
                         (!propertyType || propertyType->is_string());
        }
        if (!wellFormed) {
            refuseShape(
                path,
                "class \"%s\" has members that are not a list of members with a \"name\" and a \"type\"",
                escapedText(type.name).c_str());
            return false;
        }
        // A class without "useAs" applies to objects; one whose "useAs" is not a list, or lacks
        // "object", does not.
        type.forObjects = true;
        if (const json* useAs = memberOf(entry, "useAs")) {
            type.forObjects =
                useAs->is_array() && std::find(useAs->begin(), useAs->end(), "object") != useAs->end();
        }
        // Has to come before the push, which moves the name away and changes the size used here as
        // the index. Of two classes with the same name, the first is the one found by name.
        project.classByName.emplace(type.name, project.classes.size());
        project.classes.push_back(std::move(type));
        expansion.typeOfClass.push_back(i);
    }
    // Expansion starts only after the whole list is read, so a member may use a class that stands
    // later in it.
    expansion.depth.assign(project.classes.size(), 0);
    expansion.entries.assign(project.classes.size(), 0);
    expansion.visiting.assign(project.classes.size(), false);
    for (size_t i = 0; i < project.classes.size(); ++i) {
        if (!expandClass(project, expansion, i, 1, project.classes[i].name))
            return false;
    }
    return true;
}

// The whole file at path; false after its message.
bool readProjectText(const std::string& path, std::string& text, ReadFile& file)
{
    FileHandle handle;
    struct stat info {};
    const OpenResult opened = openRegularFile(path.c_str(), handle, info);
    if (opened == OpenResult::notRegular) {
        reportMessage("%s: the project is not a regular file\n", path.c_str());
        return false;
    }
    if (opened == OpenResult::failed) {
        reportMessage("%s: the project cannot be opened: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    if (!readRestOfFile(handle.get(), text)) {
        reportMessage("%s: the project cannot be opened: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    // Filled in only after the whole text has been read; the device and inode identify the file
    // whatever path leads to it.
    file = ReadFile{path, info.st_dev, info.st_ino};
    return true;
}

}  // namespace

bool loadProjectTypes(const std::string& path, ProjectTypes& types)
{
    // Clears what an earlier load left. After a failure types may be partly filled, so callers
    // must not use it then.
    types = ProjectTypes();
    std::string text;
    if (!readProjectText(path, text, types.file))
        return false;
    if (text.empty()) {
        reportMessage("%s: the project is not JSON: %s\n", path.c_str(), "the file is empty");
        return false;
    }
    // The document ends with this function; the classes keep copies of its strings, not pointers
    // into it.
    json document;
    try {
        document = json::parse(text);
    } catch (const json::exception& failure) {
        // What the parser says, without its "[json.exception...] " tag.
        std::string what = failure.what();
        const size_t tagEnd = what.find("] ");
        if (what.rfind("[json.exception.", 0) == 0 && tagEnd != std::string::npos)
            what.erase(0, tagEnd + 2);
        reportMessage("%s: the project is not JSON: %s\n", path.c_str(), escapedText(what).c_str());
        return false;
    }
    return readTypes(path, document, types);
}

// The recursion ends because each step goes one level down the property's own members; the
// defaults laid under them are already complete.
void resolveClassProperty(const ProjectTypes& types, PropertyText& property)
{
    const auto known =
        property.propertyType ? types.classByName.find(property.propertyType) : types.classByName.end();
    // With no known class there is nothing to lay under the property, but its members may still
    // name classes that are known.
    if (known == types.classByName.end()) {
        resolveProperties(types, property.members);
        return;
    }
    property.members = overlaidProperties(types.classes[known->second].defaults, property.members, &types);
}

void resolveProperties(const ProjectTypes& types, std::vector<PropertyText>& properties)
{
    for (PropertyText& property : properties) {
        if (property.isClass)
            resolveClassProperty(types, property);
    }
}

void resolveObjectProperties(const ProjectTypes& types, const char* objectType,
                             std::vector<PropertyText>& properties)
{
    const auto known = objectType ? types.classByName.find(objectType) : types.classByName.end();
    // A class not meant for objects counts as no type at all, so its defaults are not added.
    if (known == types.classByName.end() || !types.classes[known->second].forObjects) {
        resolveProperties(types, properties);
        return;
    }
    const std::vector<PropertyText>& defaults = types.classes[known->second].defaults;
    std::unordered_map<std::string, size_t> defaultByName;
    for (size_t i = 0; i < defaults.size(); ++i)
        defaultByName.emplace(defaults[i].name, i);
    // The object's own properties keep their places and the missing defaults follow in class
    // order: defaults "hp" and "speed" under an object with "speed" and "team" give "speed",
    // "team", "hp".
    std::vector<bool> set(defaults.size(), false);
    for (PropertyText& property : properties) {
        const auto found = property.name ? defaultByName.find(property.name) : defaultByName.end();
        if (found != defaultByName.end())
            set[found->second] = true;
        // The members come from the object class's default, not from the nested class itself, so
        // values the object class sets for its member are kept.
        if (found != defaultByName.end() && property.isClass && defaults[found->second].isClass)
            property.members = overlaidProperties(defaults[found->second].members, property.members, &types);
        else if (property.isClass)
            resolveClassProperty(types, property);
    }
    // Runs after the loop above has ended, since adding to properties would invalidate its
    // iteration.
    for (size_t i = 0; i < defaults.size(); ++i) {
        if (!set[i])
            properties.push_back(defaults[i]);
    }
}

// The result keeps the order of under, followed by what only over has: a, b under b, c gives a, b,
// c. With types, class properties taken from over get their defaults; with null they stay as they
// are, which suits a caller that resolves the merged list afterwards.
std::vector<PropertyText> overlaidProperties(std::vector<PropertyText> under,
                                             const std::vector<PropertyText>& over, const ProjectTypes* types)
{
    std::unordered_map<std::string, size_t> overByName;
    // Of several entries with one name only the first is matched; the others, like those without a
    // name, are added at the end.
    for (size_t i = 0; i < over.size(); ++i) {
        if (over[i].name)
            overByName.emplace(over[i].name, i);
    }
    std::vector<bool> used(over.size(), false);
    for (PropertyText& property : under) {
        const auto found = property.name ? overByName.find(property.name) : overByName.end();
        if (found == overByName.end())
            continue;
        const PropertyText& instead = over[found->second];
        used[found->second] = true;
        // Two classes are merged member by member, so a member set only in under survives. In any
        // other pairing the entry from over replaces the whole property.
        if (property.isClass && instead.isClass) {
            property.value = instead.value;
            if (instead.propertyType)
                property.propertyType = instead.propertyType;
            property.members = overlaidProperties(std::move(property.members), instead.members, types);
            continue;
        }
        property = instead;
        if (types && property.isClass)
            resolveClassProperty(*types, property);
    }
    for (size_t i = 0; i < over.size(); ++i) {
        if (used[i])
            continue;
        under.push_back(over[i]);
        if (types && under.back().isClass)
            resolveClassProperty(*types, under.back());
    }
    return under;
}
