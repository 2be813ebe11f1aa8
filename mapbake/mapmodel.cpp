/*
 * Stores the key/value properties of a map and reports its errors. A properties element is first
 * collected into a tree of PropertyText, then resolved against the project's types if there are
 * any, and finally flattened into refs whose strings lie in one shared pool. The pool and the ref
 * table belong to the ConverterState and grow at the end, so a list's refs stay consecutive only
 * while no other owner appends between them. Failing readers print their message through
 * reportMapError and return false, leaving the caller to stop.
 */
#include "mapmodel.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "decimaltext.h"
#include "diagnostics.h"
#include "dirlist.h"
#include "linetext.h"
#include "projecttypes.h"
#include "tmxdocument.h"
#include "tmxelement.h"

// Assigning a fresh ConverterState drops every layer, ref, pooled string and warning count of the
// previous document at once. The inputPath argument must not be state's own inputPath, which that
// assignment empties before the argument is copied.
void initConverterState(ConverterState& state, const std::string& inputPath)
{
    // The workers and the options belong to the run, not to the document.
    const ConversionOptions options = state.options;
    state = ConverterState();
    state.options = options;
    state.inputPath = inputPath;
    state.inputDirectory = directoryOf(inputPath);
    state.header[kMagicWord] = kMapMagic;
}

CellRect unitedRect(const CellRect& a, const CellRect& b)
{
    // An empty rectangle still has coordinates, which must not take part in the minimum and
    // maximum. Uniting the default 0,0,0,0 with 16,16,32,32 gives 16,16,32,32; without this test
    // the result would reach back to 0,0.
    if (isEmptyRect(a))
        return b;
    if (isEmptyRect(b))
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// Key and value must not point into poolBytes, because the insertions can move its storage.
int32_t addRef(ConverterState& state, const char* key, const char* value)
{
    const int32_t index = static_cast<int32_t>(state.refs.size());
    // Both words start as the terminator and are overwritten together or not at all, so one
    // missing text never leaves a half-filled pair.
    PropertyRef ref{kTerminatorWord, kTerminatorWord};
    if (key && value) {
        const size_t keyLength = std::strlen(key);
        const size_t valueLength = std::strlen(value);
        ref.keyOffset = static_cast<uint32_t>(state.poolBytes.size());
        // The closing NUL is copied too. In an empty pool, "NAME" with "a" puts the key at 0 and
        // the value at 5, and leaves 7 bytes; an empty value still takes one byte.
        state.poolBytes.insert(state.poolBytes.end(), key, key + keyLength + 1);
        ref.valueOffset = static_cast<uint32_t>(state.poolBytes.size());
        state.poolBytes.insert(state.poolBytes.end(), value, value + valueLength + 1);
    }
    state.refs.push_back(ref);
    return index;
}

// Since only a list's first index reaches the map file, finish one list, terminator included,
// before appending to another.
void appendRef(ConverterState& state, const char* key, const char* value, PropertyList& list)
{
    list.indices.push_back(addRef(state, key, value));
}

// The index must be that of a real entry: it is not checked, and -1, the mark for no ref, would
// reach outside the table. The key's offset stays as it was.
void replaceRefValue(ConverterState& state, int32_t index, const std::string& value)
{
    PropertyRef& ref = state.refs[static_cast<size_t>(index)];
    ref.valueOffset = static_cast<uint32_t>(state.poolBytes.size());
    state.poolBytes.insert(state.poolBytes.end(), value.c_str(), value.c_str() + value.size() + 1);
}

namespace {

// The properties of one properties element, depth classes deep below the
// property named outermost (none at depth 0).
bool collectAtDepth(const ConverterState& state, mxml_node_t* propertiesElement, int depth,
                    const char* outermost, std::vector<PropertyText>& properties)
{
    for (mxml_node_t* child = mxmlGetFirstChild(propertiesElement); child;
         child = mxmlGetNextSibling(child)) {
        if (!isElementNamed(child, "property"))
            continue;
        // The editor writes a value that holds a line break as the
        // element's content instead of a "value" attribute; a property
        // with neither has the empty value.
        PropertyText property;
        property.name = attributeOf(child, "name");
        // An attribute that is present but empty still wins over the element's content; only a
        // missing one falls back to it.
        if (const char* value = attributeOf(child, "value"))
            property.value = value;
        else
            property.value = elementText(child);
        property.propertyType = attributeOf(child, "propertytype");
        const char* type = attributeOf(child, "type");
        property.isClass = type && std::strcmp(type, "class") == 0;
        for (mxml_node_t* inner = property.isClass ? mxmlGetFirstChild(child) : nullptr; inner;
             inner = mxmlGetNextSibling(inner)) {
            if (!isElementNamed(inner, "properties"))
                continue;
            // Fixed at depth 0 and passed down unchanged, so the message below names the property
            // a user finds at the top level, not a member deep inside it.
            const char* top = depth == 0 ? property.name : outermost;
            // Tested before descending, which bounds the recursion. With a limit of 2, depths 0, 1
            // and 2 are read, and a properties element inside a class at depth 2 is refused.
            if (depth == kMaxClassDepth) {
                reportMapError(state, "property \"%s\" holds classes nested more than %d deep",
                               escapedText(top ? top : "").c_str(), kMaxClassDepth);
                return false;
            }
            if (!collectAtDepth(state, inner, depth + 1, top, property.members))
                return false;
        }
        properties.push_back(std::move(property));
    }
    return true;
}

// One property and its members, below the class whose key is prefix (null
// for none; a class without a name passes null on as well).
void appendProperty(ConverterState& state, const PropertyText& property, const std::string* prefix,
                    bool inClass, PropertyList& list)
{
    std::string key;
    // inClass tells a top-level property from a member of a nameless class, as both come with a
    // null prefix. Without it, such a member would be stored under its bare name as if it stood at
    // the top level.
    const bool named = property.name && (!inClass || prefix);
    if (named)
        key = inClass ? *prefix + "." + property.name : std::string(property.name);
    appendRef(state, named ? key.c_str() : nullptr, property.value.c_str(), list);
    // Members follow their class directly, depth first, which keeps the whole class in one run of
    // refs.
    for (const PropertyText& member : property.members)
        appendProperty(state, member, named ? &key : nullptr, true, list);
}

}  // namespace

bool collectProperties(const ConverterState& state, mxml_node_t* propertiesElement,
                       std::vector<PropertyText>& properties)
{
    return collectAtDepth(state, propertiesElement, 0, nullptr, properties);
}

void appendProperties(ConverterState& state, const std::vector<PropertyText>& properties, PropertyList& list)
{
    for (const PropertyText& property : properties)
        appendProperty(state, property, nullptr, false, list);
}

// The result keeps the order of under, with values from over, and then adds what only over has.
// Under a=1, b=2 and over b=3, c=4 give a=1, b=3, c=4.
std::vector<PropertyText> overlaidProperties(std::vector<PropertyText> under,
                                             const std::vector<PropertyText>& over, const ProjectTypes* types)
{
    std::unordered_map<std::string, size_t> overByName;
    for (size_t i = 0; i < over.size(); ++i) {
        // emplace keeps the first of several properties with the same name; the later ones stay
        // unused and are appended at the end.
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
        // Two classes are merged member by member, so members that over leaves out keep their
        // values from under. The type changes only if over names one.
        if (property.isClass && instead.isClass) {
            property.value = instead.value;
            if (instead.propertyType)
                property.propertyType = instead.propertyType;
            property.members = overlaidProperties(std::move(property.members), instead.members, types);
            continue;
        }
        // Here at least one side is no class, so there are no members to merge and over's property
        // replaces the other whole. A class that arrives this way has not been filled from under,
        // hence its resolving by type.
        property = instead;
        if (types && property.isClass)
            resolveClassProperty(*types, property);
    }
    for (size_t i = 0; i < over.size(); ++i) {
        // What is left are names that under lacks, repeated names and properties without a name,
        // which never match.
        if (used[i])
            continue;
        under.push_back(over[i]);
        if (types && under.back().isClass)
            resolveClassProperty(*types, under.back());
    }
    return under;
}

// Counts direct children only: a class with three members counts as 1 here, though
// appendProperties makes four refs of it.
size_t propertyCount(mxml_node_t* propertiesElement)
{
    size_t count = 0;
    for (mxml_node_t* child = mxmlGetFirstChild(propertiesElement); child; child = mxmlGetNextSibling(child))
        count += isElementNamed(child, "property") ? size_t{1} : size_t{0};
    return count;
}

size_t elementPropertyCount(mxml_node_t* element)
{
    size_t count = 0;
    for (mxml_node_t* child = mxmlGetFirstChild(element); child; child = mxmlGetNextSibling(child)) {
        if (isElementNamed(child, "properties"))
            count += propertyCount(child);
    }
    return count;
}

bool readProperties(ConverterState& state, mxml_node_t* propertiesElement, PropertyList& list)
{
    std::vector<PropertyText> properties;
    if (!collectProperties(state, propertiesElement, properties))
        return false;
    // Must come before appending, since members become refs of their own there and could not be
    // slipped into the run afterwards.
    if (state.options.project)
        resolveProperties(*state.options.project, properties);
    appendProperties(state, properties, list);
    // Checked after each properties element, so a document far too large is stopped early instead
    // of at the end of the walk.
    if (propertiesFitMapFile(state))
        return true;
    reportTooLargeForMapFile(state);
    return false;
}

namespace {

// The 0 tells the compiler that the arguments come as a va_list, so it checks the format string
// alone.
__attribute__((format(printf, 3, 0))) void reportMapLine(const ConverterState& state, const char* kind,
                                                         const char* format, va_list args)
{
    const std::string text = formattedText(format, args);
    reportMessage("%s: %s%s\n", state.inputPath.c_str(), kind, text.c_str());
}

}  // namespace

void reportMapError(const ConverterState& state, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    reportMapLine(state, "", format, args);
    va_end(args);
}

void reportMapWarning(const ConverterState& state, const char* format, ...)
{
    // warningCount is mutable, so code that holds the state as const can still warn and be
    // counted.
    ++state.warningCount;
    va_list args;
    va_start(args, format);
    reportMapLine(state, "warning: ", format, args);
    va_end(args);
}

bool propertiesFitMapFile(const ConverterState& state)
{
    // The ref limit is divided rather than the count multiplied, so nothing can overflow. At 8
    // bytes a ref, 268435455 refs still fit.
    return state.poolBytes.size() <= INT32_MAX && state.refs.size() <= INT32_MAX / kRefEntrySize;
}

void reportTooLargeForMapFile(const ConverterState& state)
{
    reportMapError(state, "the map has more properties, objects or layers than a map file can hold");
}

// what opens the message: "the map" with attribute "width" reads: the map has no "width"
// attribute.
bool requireNumber(const ConverterState& state, mxml_node_t* element, const char* attribute, const char* what,
                   int32_t& value)
{
    if (numberAttribute(element, attribute, value))
        return true;
    reportMapError(state, "%s has no \"%s\" attribute", what, attribute);
    return false;
}

// A missing attribute succeeds with the fallback and present false, which lets a caller tell it
// from one that spells out the same number. Text that is not a number fails with present true, and
// value is then not to be used.
bool readDecimalAttribute(const ConverterState& state, mxml_node_t* element, const char* attribute,
                          const char* what, double fallback, double& value, bool& present)
{
    const char* text = attributeOf(element, attribute);
    present = text != nullptr;
    value = fallback;
    if (!text || parseDecimal(text, value))
        return true;
    reportMapError(state, "%s has a \"%s\" of \"%s\", which is not a number", what, attribute,
                   escapedText(text).c_str());
    return false;
}
