#include "views.h"

// Stand-in until the map file view exists.
void inspectMapFile(ByteView, const ViewOptions&, std::FILE*, FormatReport& report)
{
    addViolation(report, 0, "map files cannot be inspected yet");
}
