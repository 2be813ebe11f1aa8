// Writing an archive's files out under a directory.
#pragma once

// Extracts every file of the archive at archivePath under directory (made
// when it does not exist yet). Returns false, after one line on the
// standard error stream per fault, when the archive cannot be read, is
// damaged, or names a path that would leave the directory; then nothing is
// written. A failure while writing removes everything this run made.
bool extractArchive(const char* directory, const char* archivePath);
