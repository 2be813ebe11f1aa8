#include "mapmodel.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "diagnostics.h"
#include "dirlist.h"
#include "tmxdocument.h"
#include "tmxelement.h"

void initConverterState(ConverterState& state, const std::string& inputPath)
{
    // The workers and the options belong to the run, not to the document.
    WorkPool* workers = state.workers;
    const bool tilesetNames = state.tilesetNames;
    const bool splitMixedLayers = state.splitMixedLayers;
    const bool strict = state.strict;
    state = ConverterState();
    state.workers = workers;
    state.tilesetNames = tilesetNames;
    state.splitMixedLayers = splitMixedLayers;
    state.strict = strict;
    state.inputPath = inputPath;
    state.inputDirectory = directoryOf(inputPath);
    state.header[kMagicWord] = kMapMagic;
}

CellRect unitedRect(const CellRect& a, const CellRect& b)
{
    if (isEmptyRect(a))
        return b;
    if (isEmptyRect(b))
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

int32_t addRef(ConverterState& state, const char* key, const char* value)
{
    const int32_t index = static_cast<int32_t>(state.refs.size());
    PropertyRef ref{kTerminatorWord, kTerminatorWord};
    if (key && value) {
        const size_t keyLength = std::strlen(key);
        const size_t valueLength = std::strlen(value);
        ref.keyOffset = static_cast<uint32_t>(state.poolBytes.size());
        state.poolBytes.insert(state.poolBytes.end(), key, key + keyLength + 1);
        ref.valueOffset = static_cast<uint32_t>(state.poolBytes.size());
        state.poolBytes.insert(state.poolBytes.end(), value, value + valueLength + 1);
    }
    state.refs.push_back(ref);
    return index;
}

void appendRef(ConverterState& state, const char* key, const char* value, PropertyList& list)
{
    list.indices.push_back(addRef(state, key, value));
}

void collectProperties(mxml_node_t* propertiesElement, std::vector<PropertyText>& properties)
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
        if (const char* value = attributeOf(child, "value"))
            property.value = value;
        else
            property.value = elementText(child);
        properties.push_back(std::move(property));
    }
}

void appendProperties(ConverterState& state, const std::vector<PropertyText>& properties, PropertyList& list)
{
    for (const PropertyText& property : properties)
        appendRef(state, property.name, property.value.c_str(), list);
}

void readProperties(ConverterState& state, mxml_node_t* propertiesElement, PropertyList& list)
{
    std::vector<PropertyText> properties;
    collectProperties(propertiesElement, properties);
    appendProperties(state, properties, list);
}

namespace {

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
    ++state.warningCount;
    va_list args;
    va_start(args, format);
    reportMapLine(state, "warning: ", format, args);
    va_end(args);
}

bool requireNumber(const ConverterState& state, mxml_node_t* element, const char* attribute, const char* what,
                   int32_t& value)
{
    if (numberAttribute(element, attribute, value))
        return true;
    reportMapError(state, "%s has no \"%s\" attribute", what, attribute);
    return false;
}
