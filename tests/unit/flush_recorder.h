#pragma once

#include <iostream>
#include <streambuf>
#include <string>

// Records what is written to a stream and marks every flush point in the recorded text.
class FlushRecorder : public std::streambuf {
public:
    // The marker that stands in the recorded text wherever the stream was flushed.
    static constexpr const char* flushMark = "{flush}";

    // Returns everything written so far, with a flush mark at every flush point.
    const std::string& text() const { return recorded; }

protected:
    int_type overflow(int_type ch) override {
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            recorded += traits_type::to_char_type(ch);
        }
        return traits_type::not_eof(ch);
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override {
        recorded.append(text, static_cast<std::size_t>(count));
        return count;
    }

    int sync() override {
        recorded += flushMark;
        return 0;
    }

private:
    std::string recorded;
};

// Sends std::cout into a FlushRecorder for as long as the object lives.
class CoutCapture {
public:
    CoutCapture() : previous(std::cout.rdbuf(&recorder)) {}
    ~CoutCapture() { std::cout.rdbuf(previous); }
    CoutCapture(const CoutCapture&) = delete;
    CoutCapture& operator=(const CoutCapture&) = delete;
    CoutCapture(CoutCapture&&) = delete;
    CoutCapture& operator=(CoutCapture&&) = delete;

    // Returns what was written to std::cout since the capture began, with its flush marks.
    const std::string& text() const { return recorder.text(); }

private:
    FlushRecorder recorder;
    std::streambuf* previous;
};
