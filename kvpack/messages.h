// kvpack's messages: each is one line on the standard error stream.
#pragma once

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void reportMessage(const char* format, ...);
