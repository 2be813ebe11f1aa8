// Documents a map names beside itself: tileset files and object templates
// are found, opened, loaded and refused in the same way.
#pragma once

#include <string>

#include "mapmodel.h"
#include "tmxdocument.h"

// Loads the document at path (a file the map names, already resolved) and
// records it among the files read. Null after one of the messages
// "<what> is not a regular file", "<what> cannot be opened: <reason>" and
// "<what> is not XML: <Mini-XML's diagnostic, or "the file is empty">".
DocumentHandle loadNamedDocument(ConverterState& state, const std::string& path, const char* what);
