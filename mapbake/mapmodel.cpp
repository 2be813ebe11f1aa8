#include "mapmodel.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tmxdocument.h"

void initConverterState(ConverterState& state, const std::string& inputPath)
{
    state = ConverterState();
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

const char* attributeOf(mxml_node_t* element, const char* name)
{
    return mxmlElementGetAttr(element, name);
}

bool numberAttribute(mxml_node_t* element, const char* name, int32_t& value)
{
    const char* text = attributeOf(element, name);
    if (!text)
        return false;
    // atoi's reading (white space, sign, leading digits, 0 without digits),
    // without its undefined behaviour on numbers out of range: those
    // saturate at the 32-bit limits.
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    int64_t number = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        number = number * 10 + (*p - '0');
        if (number > int64_t{INT32_MAX} + 1)
            number = int64_t{INT32_MAX} + 1;
    }
    if (negative)
        number = -number;
    if (number > INT32_MAX)
        number = INT32_MAX;
    value = static_cast<int32_t>(number);
    return true;
}

bool isElementNamed(mxml_node_t* node, const char* name)
{
    const char* elementName = mxmlGetElement(node);
    return elementName && std::strcmp(elementName, name) == 0;
}
