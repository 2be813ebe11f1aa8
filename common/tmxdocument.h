// Loading the editor's documents: the TMX map and the TSX files of its
// external tilesets are loaded the same way. Every element's character data
// becomes text nodes, except inside property elements, whose content is
// kept whole (line breaks and spaces as written, entities decoded), since
// the editor stores a multi-line property value there.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <mxml.h>

#include "filehandle.h"
#include "readfile.h"

// The type Mini-XML gives the character data of an element's children:
// opaque (kept whole) inside a property element and a text object's text
// element, text elsewhere.
mxml_type_t documentChildType(mxml_node_t* parent);

// Loads a whole document; null when the file is empty or Mini-XML rejects
// it, in which case Mini-XML has written its own diagnostic to stderr.
mxml_node_t* loadDocumentFile(std::FILE* file);
mxml_node_t* loadDocumentString(const char* text);

// As loadDocumentFile, but Mini-XML's diagnostic, if any, is handed back in
// diagnostic instead of being printed, so the caller can name it in its own
// one-line message.
mxml_node_t* loadDocumentFileQuietly(std::FILE* file, std::string& diagnostic);

// Releases a loaded document: the loader's root and every node beside it (a
// document without an XML declaration can have several top-level nodes).
void deleteDocument(mxml_node_t* root);

struct DocumentDeleter {
    void operator()(mxml_node_t* root) const { deleteDocument(root); }
};
// A loaded document, released with everything beside its root.
using DocumentHandle = std::unique_ptr<mxml_node_t, DocumentDeleter>;

// Why a file a document names could not be used.
enum class FileProblem { none, cannotOpen, notRegular, notPng };

// Opens path for reading when it is a regular file and records it among
// the files the conversion read; otherwise problem says why, with the error
// number in error for a file that cannot be opened.
FileHandle openDocumentFile(std::vector<ReadFile>& filesRead, const std::string& path, FileProblem& problem,
                            int& error);

// A path written in a document, taken relative to the folder of that
// document (directory as directoryOf gives it); an absolute path stands.
std::string resolvePath(const std::string& directory, const char* path);

// path relative to the folder directory, "/"-separated, as the editor
// writes the files a map names: both made absolute from currentDirectory
// when they are relative, "." and ".." taken away by their spelling alone
// (symbolic links are not followed), then ".." for each folder of
// directory that path does not share.
std::string relativePath(const std::string& currentDirectory, const std::string& directory,
                         const std::string& path);

// The first element named name at the top level of a loaded document: the
// root itself, a node beside it, or a child of a declaration (an XML
// declaration holds everything after it as its children). Null if none.
mxml_node_t* findTopLevelElement(mxml_node_t* root, const char* name);

// The text content of an element as written: its text and CDATA children
// joined; empty when it holds another element.
std::string elementText(mxml_node_t* element);
