// The one place where spritebuild prints its messages: single lines on the
// standard error stream.
#pragma once

void printMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
