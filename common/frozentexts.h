// Messages that scripts, build logs and games already match byte for byte.
// Each one is a contract: keep it exactly as it is, odd wording, missing
// spaces and all; do not "fix" it.
#pragma once

// mapbake's banner runs straight into its usage line, with no line break
// after the year: that is how the tool has always printed it.
constexpr char kMapbakeUsage[] = "wimbel-mapbake v.0.1b - TMX to map file converter, "
                                 "(c) the wimbel developers 2013Usage: %s <TMX file> [Output WMAP]\n";
constexpr char kTMXInvalidEmpty[] = "TMX %s is invalid (empty)\n";
constexpr char kNotATMX[] = "%s is not a TMX\n";
constexpr char kRefCount[] = "%i refs\n";
constexpr char kBase64NoMemory[] = "base64Decode(): Unable to malloc(%zu)\n";

// kvpack and dirpack.
constexpr char kPackerUsage[] = "Usage: %s <source directory> <output filename>\n";
constexpr char kUnableToOpenTarget[] = "Error: Unable to open target %s (wb+)\n";
constexpr char kUnableToOpenDirectory[] = "Unable to open directory %s\n";
// dirpack prints it for every kind of entry, section or not.
constexpr char kUnableToOpenSection[] = "Unable to open section %s\n";
constexpr char kNoUsableData[] = "No usable data, found, aborting...\n";
constexpr char kWroteSection[] = "Wrote section %s\n";
constexpr char kDeflateInitFailed[] = "deflateInit() failed\n";
constexpr char kMallocFailed[] = "Malloc(%lld) failed\n";
constexpr char kDeflateFailed[] = "deflate() failed\n";

constexpr char kSpritebuildUsage[] = "Usage: %s <input> <output>\n";

// posebox prints its usage line on the standard output stream.
constexpr char kPoseboxUsage[] = "Usage: %s <sprite> <direction>\n";
constexpr char kPoseboxInitFailed[] = "libWimbel failed to init\n";
constexpr char kPoseboxUnableToOpenSprite[] = "Unable to open sprite %s\n";
