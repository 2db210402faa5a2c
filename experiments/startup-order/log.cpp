/*
 * Builds the shared log on first use, so its line precedes that of whichever announcer comes
 * first.
 */
#include "announcer.h"

Log::Log(std::FILE* stream) : out(stream) {
    line("log built");
}

void Log::line(const std::string& text) {
    std::fputs((text + "\n").c_str(), out);
}

Log& programLog() {
    static Log theLog(stdout);
    return theLog;
}

Announcer::Announcer(const char* name) {
    programLog().line(std::string(name) + " built");
}
