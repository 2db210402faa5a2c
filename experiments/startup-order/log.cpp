#include "announcer.h"

#include <cstdio>

Log::Log() {
    std::puts("log built");
}

void Log::line(const char* text) {
    std::puts(text);
}

Log& programLog() {
    static Log theLog;
    return theLog;
}

Announcer::Announcer(const char* name) {
    char text[64];
    std::snprintf(text, sizeof text, "%s built", name);
    programLog().line(text);
}
