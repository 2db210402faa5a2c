#pragma once

// Reports output that could not be written, as the standard command-line tools do: once the
// program's last write to standard output is done, a failed write makes it print
// "PROGRAM: write error: REASON" on standard error and end with status 1. REASON is the system's
// error message, or "the output stream failed" where the stream failed without a system error.
//
// Everything here has internal linkage: each module that includes this header defines its own
// copy of all of it and exports none of it.

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <streambuf>

namespace {

// Passes every write and flush through to the stream buffer it wraps, unchanged and unbuffered,
// and remembers the error number of the first one that fails.
class WriteErrorWatch : public std::streambuf {
public:
    // Wraps the stream buffer that does the writing.
    explicit WriteErrorWatch(std::streambuf* destination) : target(destination) {}

    // Tells whether a write or a flush has failed.
    bool failed() const { return sawFailure; }
    // Returns the error number of the first failure, or 0 where none was known.
    int error() const { return firstError; }
    // Records a failure with its error number, unless an earlier one is recorded already.
    void recordFailure(int error) {
        if (!sawFailure) {
            sawFailure = true;
            firstError = error;
        }
    }

protected:
    int_type overflow(int_type ch) override {
        if (traits_type::eq_int_type(ch, traits_type::eof())) {
            return traits_type::not_eof(ch);
        }
        errno = 0;
        const int_type result = target->sputc(traits_type::to_char_type(ch));
        if (traits_type::eq_int_type(result, traits_type::eof())) {
            recordFailure(errno);
        }
        return result;
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override {
        errno = 0;
        const std::streamsize written = target->sputn(text, count);
        if (written != count) {
            recordFailure(errno);
        }
        return written;
    }

    int sync() override {
        errno = 0;
        const int result = target->pubsync();
        if (result != 0) {
            recordFailure(errno);
        }
        return result;
    }

private:
    std::streambuf* target;
    bool sawFailure = false;
    int firstError = 0;
};

// Raw storage for the watch. A byte array alone is aligned for bytes only; the alignas aligns it
// for the watch, which holds pointers.
struct alignas(WriteErrorWatch) WatchStorage {
    std::array<unsigned char, sizeof(WriteErrorWatch)> bytes;
};
static_assert(alignof(WatchStorage) == alignof(WriteErrorWatch), "the watch's storage must be aligned for it");

// The program's name for the message, and the watch, which is never destroyed, so that it
// serves every write up to the very end of the process.
const char* checkedProgram = "";
WatchStorage watchStorage;
WriteErrorWatch* watch = nullptr;

// Flushes standard output; after any failed write, reports it and ends the process with status 1.
void reportWriteErrorAtExit() noexcept {
    std::cout.flush();
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0 || std::cout.fail()) {
        watch->recordFailure(errno);
    }
    if (!watch->failed()) {
        return;
    }
    // A stream can fail with no system error behind it, as when an inserter sets failbit: the
    // stream then writes nothing more, and the reason is the stream itself.
    const char* reason = watch->error() != 0 ? std::strerror(watch->error()) : "the output stream failed";
    std::fprintf(stderr, "%s: write error: %s\n", checkedProgram, reason);
    std::_Exit(EXIT_FAILURE);
}

// Watches standard output from now on and checks it at exit, after every write that runs
// later than this call: a check made before an object is built runs after its destructor.
// Only the first call in a module arms the check; a later one changes nothing, the name
// included, so the module has one watch and makes at most one report.
void checkOutputAtExit(const char* program) {
    if (watch != nullptr) {
        return;
    }
    checkedProgram = program;
    watch = new (watchStorage.bytes.data()) WriteErrorWatch(std::cout.rdbuf());
    std::cout.rdbuf(watch);
    if (std::atexit(reportWriteErrorAtExit) != 0) {
        std::fprintf(stderr, "%s: cannot check standard output at exit\n", program);
        std::_Exit(EXIT_FAILURE);
    }
}

} // namespace
