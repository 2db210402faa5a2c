#pragma once

#include <cstdio>
#include <string>

// Writes lines to a C stream; its construction announces itself.
class Log {
public:
    // Writes "log built" to the stream, which the log then writes to.
    explicit Log(std::FILE* stream);
    // Writes the text as one line.
    void line(const std::string& text);

private:
    std::FILE* out;
};

// Returns the program's log, a function-local static built when control first reaches it.
Log& programLog();

// A static object that announces its construction, so that a run shows the order in which the
// start-up of the program builds the objects of its files.
class Announcer {
public:
    // Writes "NAME built" through the program's log.
    explicit Announcer(const char* name);
};
