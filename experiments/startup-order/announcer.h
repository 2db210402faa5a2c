#pragma once

// Writes lines to standard output; its construction announces itself.
class Log {
public:
    // Writes "log built".
    Log();
    // Writes the text as one line.
    void line(const char* text);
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
