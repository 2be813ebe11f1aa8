#include "mapmodel.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "tmxdocument.h"
#include "tmxelement.h"

void initConverterState(ConverterState& state, const std::string& inputPath)
{
    // The workers belong to the run, not to the document.
    WorkPool* workers = state.workers;
    state = ConverterState();
    state.workers = workers;
    state.inputPath = inputPath;
    state.inputDirectory = directoryOf(inputPath);
    state.header[kMagicWord] = kMapMagic;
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

void readProperties(ConverterState& state, mxml_node_t* propertiesElement, PropertyList& list)
{
    for (mxml_node_t* child = mxmlGetFirstChild(propertiesElement); child;
         child = mxmlGetNextSibling(child)) {
        if (!isElementNamed(child, "property"))
            continue;
        // The editor writes a value that holds a line break as the
        // element's content instead of a "value" attribute; a property
        // with neither has the empty value.
        if (const char* value = attributeOf(child, "value"))
            appendRef(state, attributeOf(child, "name"), value, list);
        else
            appendRef(state, attributeOf(child, "name"), elementText(child).c_str(), list);
    }
}

void reportMapError(const ConverterState& state, const char* format, ...)
{
    std::fprintf(stderr, "%s: ", state.inputPath.c_str());
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

bool requireNumber(const ConverterState& state, mxml_node_t* element, const char* attribute,
                   const char* what, int32_t& value)
{
    if (numberAttribute(element, attribute, value))
        return true;
    reportMapError(state, "%s has no \"%s\" attribute", what, attribute);
    return false;
}
