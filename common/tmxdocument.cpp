#include "tmxdocument.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "inputfile.h"

mxml_type_t documentChildType(mxml_node_t* parent)
{
    const char* name = mxmlGetElement(parent);
    // A property's value and a text object's text keep their white space as
    // written.
    return name && (std::strcmp(name, "property") == 0 || std::strcmp(name, "text") == 0) ? MXML_OPAQUE
                                                                                          : MXML_TEXT;
}

namespace {

// Mini-XML reports through one process-wide callback; a quiet load keeps
// the first diagnostic here.
std::string* capturedDiagnostic = nullptr;

void captureDiagnostic(const char* message)
{
    if (!capturedDiagnostic || !capturedDiagnostic->empty() || !message)
        return;
    // The diagnostic quotes the document (a comment's text, say), which may
    // hold line breaks; it stands inside a one-line message.
    for (const char* p = message; *p; ++p)
        capturedDiagnostic->push_back(static_cast<unsigned char>(*p) < 0x20 ? ' ' : *p);
}

bool isDeclaration(mxml_node_t* node)
{
    const char* name = mxmlGetElement(node);
    return name && (name[0] == '?' || name[0] == '!');
}

mxml_node_t* findAmong(mxml_node_t* node, const char* name, int depth)
{
    for (; node; node = mxmlGetNextSibling(node)) {
        const char* elementName = mxmlGetElement(node);
        if (elementName && std::strcmp(elementName, name) == 0)
            return node;
        // A few nested declarations at most; never follow a deep chain.
        if (depth < 8 && isDeclaration(node)) {
            if (mxml_node_t* found = findAmong(mxmlGetFirstChild(node), name, depth + 1))
                return found;
        }
    }
    return nullptr;
}

}  // namespace

mxml_node_t* loadDocumentFile(std::FILE* file)
{
    return mxmlLoadFile(nullptr, file, documentChildType);
}

mxml_node_t* loadDocumentString(const char* text)
{
    return mxmlLoadString(nullptr, text, documentChildType);
}

mxml_node_t* loadDocumentFileQuietly(std::FILE* file, std::string& diagnostic)
{
    diagnostic.clear();
    capturedDiagnostic = &diagnostic;
    mxmlSetErrorCallback(captureDiagnostic);
    mxml_node_t* root = mxmlLoadFile(nullptr, file, documentChildType);
    // Back to Mini-XML's own printing on stderr.
    mxmlSetErrorCallback(nullptr);
    capturedDiagnostic = nullptr;
    return root;
}

void deleteDocument(mxml_node_t* root)
{
    while (root) {
        mxml_node_t* next = mxmlGetNextSibling(root);
        mxmlDelete(root);
        root = next;
    }
}

FileHandle openDocumentFile(std::vector<ReadFile>& filesRead, const std::string& path, FileProblem& problem,
                            int& error)
{
    struct stat info;
    FileHandle file;
    problem = FileProblem::none;
    switch (openRegularFile(path.c_str(), file, info)) {
    case OpenResult::opened:
        recordReadFile(filesRead, path, info);
        break;
    case OpenResult::notRegular:
        error = 0;
        problem = FileProblem::notRegular;
        break;
    case OpenResult::failed:
        error = errno;
        problem = FileProblem::cannotOpen;
        break;
    }
    return file;
}

std::string resolvePath(const std::string& directory, const char* path)
{
    return path[0] == '/' ? std::string(path) : directory + path;
}

namespace {

// The folders and the name of an absolute path, "." taken away and ".."
// taking away the one before it (at the root, nothing).
std::vector<std::string> pathSegments(const std::string& path)
{
    std::vector<std::string> segments;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string segment = path.substr(start, end - start);
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    return segments;
}

}  // namespace

std::string relativePath(const std::string& currentDirectory, const std::string& directory,
                         const std::string& path)
{
    const auto absolute = [&currentDirectory](const std::string& p) {
        return !p.empty() && p[0] == '/' ? p : currentDirectory + "/" + p;
    };
    const std::vector<std::string> from = pathSegments(absolute(directory));
    const std::vector<std::string> to = pathSegments(absolute(path));
    size_t shared = 0;
    while (shared < from.size() && shared < to.size() && from[shared] == to[shared])
        ++shared;
    std::string relative;
    for (size_t i = shared; i < from.size(); ++i)
        relative += "../";
    for (size_t i = shared; i < to.size(); ++i) {
        relative += to[i];
        if (i + 1 < to.size())
            relative += '/';
    }
    return relative;
}

mxml_node_t* findTopLevelElement(mxml_node_t* root, const char* name)
{
    return findAmong(root, name, 0);
}

std::string elementText(mxml_node_t* element)
{
    std::string text;
    for (mxml_node_t* child = mxmlGetFirstChild(element); child; child = mxmlGetNextSibling(child)) {
        // An element inside (the nested properties of a class-typed
        // property) leaves only indentation as text: no value.
        const char* name = mxmlGetElement(child);
        if (name && name[0] != '!' && name[0] != '?')
            return std::string();
        const char* part = mxmlGetType(child) == MXML_OPAQUE ? mxmlGetOpaque(child) : mxmlGetCDATA(child);
        if (part)
            text += part;
    }
    return text;
}
