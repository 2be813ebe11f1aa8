// One property of a TMX document as it was read, before it becomes refs of
// the property pool: the shape that the map model and the project's custom
// types both work on.
#pragma once

#include <string>
#include <vector>

// One property as the document gives it: its name (null when missing) and
// its value, the "value" attribute or, without one, the element's content.
// A property of type "class" holds members of its own, each a property
// again, in document order; its value stays the (empty) text it has.
struct PropertyText {
    const char* name = nullptr;
    std::string value;
    bool isClass = false;
    const char* propertyType = nullptr;  // "propertytype": the custom type it is of
    std::vector<PropertyText> members;
};

// How deep classes may stand inside one another. Each level lengthens the
// keys of the members below it, so a limit keeps the pool in proportion to
// the document; the editor's own types nest a few levels at most.
constexpr int kMaxClassDepth = 64;
