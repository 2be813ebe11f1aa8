/*
 * Opens and then parses a document, turning a failure of either step into one map error that
 * starts with the caller's description, so a caller need only test the handle for null.
 */
#include "nameddocument.h"

#include <cstring>

DocumentHandle loadNamedDocument(ConverterState& state, const std::string& path, const char* what)
{
    FileProblem problem = FileProblem::none;
    int error = 0;
    FileHandle file = openDocumentFile(state.filesRead, path, problem, error);
    if (!file) {
        if (problem == FileProblem::notRegular)
            reportMapError(state, "%s is not a regular file", what);
        else
            reportMapError(state, "%s cannot be opened: %s", what, std::strerror(error));
        return DocumentHandle();
    }
    std::string diagnostic;
    DocumentHandle root(loadDocumentFileQuietly(file.get(), diagnostic));
    // A null root with an empty diagnostic is taken as an empty file, since the parser had nothing
    // to complain about.
    if (!root)
        reportMapError(state, "%s is not XML: %s", what,
                       diagnostic.empty() ? "the file is empty" : diagnostic.c_str());
    return root;
}
