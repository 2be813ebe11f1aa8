// The custom property types of an editor project (a .tiled-project file,
// given with --project): its classes with their members' default values,
// with which mapbake fills in what a map leaves out, as the editor's own
// export does when it resolves types and properties. The map saves only
// the members an author changed; the defaults live in the project alone.
#pragma once

#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "propertytext.h"
#include "readfile.h"

// One class of the project.
struct ClassType {
    std::string name;
    // Meant for objects: an object whose type names the class gets its
    // members. The editor lists that in "useAs"; a project without the list
    // (Tiled 1.8 writes none) has every class meant for objects.
    bool forObjects = false;
    // Every member with its default value, in the project's order; a member
    // that is a class holds its class's members in turn, with the defaults
    // the member's own value gives laid over them.
    std::vector<PropertyText> defaults;
};

struct ProjectTypes {
    ReadFile file;  // the project file, by the path given on the command line
    std::vector<ClassType> classes;
    std::unordered_map<std::string, size_t> classByName;
    // The names the defaults point to; a deque keeps them where they are.
    std::deque<std::string> names;
};

// How many members the classes of one project may hold together, those of
// their nested classes counted each time they stand in another class. Every
// class property of a map can become that many entries.
constexpr size_t kMaxProjectMembers = 262144;

// Reads the "propertyTypes" of the project file at path into types. False
// after its one-line message when the file cannot be read, is not JSON or
// does not hold custom types in the editor's form.
bool loadProjectTypes(const std::string& path, ProjectTypes& types);

// A class property as the project resolves it: its members as saved, laid
// over the defaults of the class its "propertytype" names, in the class's
// member order, members the class does not know after them. Classes nested
// in it are resolved likewise, by the defaults of the class they stand in
// or, where that has none, by their own type's.
void resolveClassProperty(const ProjectTypes& types, PropertyText& property);

// resolveClassProperty for each class property of a list.
void resolveProperties(const ProjectTypes& types, std::vector<PropertyText>& properties);

// An object's properties as the project resolves them: its class properties
// resolved, and, when its type (null for none) names a class meant for
// objects, that class's members that the object does not set after its own
// properties, with their defaults. A class property the object sets over
// one of those members is laid over the member's defaults.
void resolveObjectProperties(const ProjectTypes& types, const char* objectType,
                             std::vector<PropertyText>& properties);

// The properties of under in their order, each with the value of the
// property of over that has the same name, then the other properties of
// over in their order. Where both are classes, the members of over's class
// are laid over those of under's in the same way, nested classes too;
// otherwise over's property replaces under's whole. With types, every class
// property that comes from over alone is resolved by its own type
// (resolveClassProperty). This is how a template instance's properties
// stand over its template's, and how a map's stand over a project's
// defaults.
std::vector<PropertyText> overlaidProperties(std::vector<PropertyText> under,
                                             const std::vector<PropertyText>& over,
                                             const ProjectTypes* types);
