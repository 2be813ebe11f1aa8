// Mini-XML trees from text, loaded exactly as mapbake loads its documents.
#pragma once

#include <memory>
#include <string>

#include <mxml.h>

#include "convert.h"

using XmlTree = DocumentHandle;

inline XmlTree loadXml(const std::string& text)
{
    return XmlTree(loadDocumentString(text.c_str()));
}

// The first element named name in document order below (and including) top.
inline mxml_node_t* findElement(mxml_node_t* top, const char* name)
{
    return mxmlFindElement(top, top, name, nullptr, nullptr, MXML_DESCEND);
}
