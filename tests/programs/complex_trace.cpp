// A tracing implementation of Complex for testing the unchanged driver module. Each of the nine
// operations that the driver calls reports itself on standard error, with the objects it touches
// and the number of bytes of standard output still waiting in the buffer when the call began:
// 0 at every call after a finished line proves that the line was flushed before the call.
// Calls that the operations make among themselves are not reported.
#include <complex/complex.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <sstream>
#include <string>

#include <stdio_ext.h>

namespace {

// Standard output is fully buffered whatever it is connected to, so unflushed text stays visible.
const int fullyBuffered = std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);

std::map<const Complex*, int> ids;
int nextId = 1;
int depth = 0;

// Gives a newly built object the next number.
void name(const Complex* object) {
    ids[object] = nextId++;
}

// Returns the object's number as "#N".
std::string id(const Complex* object) {
    return "#" + std::to_string(ids.at(object));
}

// Marks one running operation; only the outermost ones report themselves.
class Call {
public:
    Call() : outermost(depth == 0), pending(__fpending(stdout)) { ++depth; }
    ~Call() { --depth; }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    Call(Call&&) = delete;
    Call& operator=(Call&&) = delete;

    // Writes the report line of the call, if it is an outermost one.
    void report(const std::string& what) const {
        if (outermost) {
            std::fprintf(stderr, "%s [pending %zu]\n", what.c_str(), pending);
        }
    }

private:
    bool outermost;
    std::size_t pending;
};

// Returns the number as the shortest text that reads back to it.
std::string number(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

} // namespace

Complex::Complex() : real(0.0), imag(0.0) {
    const Call call;
    name(this);
    call.report("Complex() -> " + id(this));
}

Complex::Complex(double re) : real(re), imag(0.0) {
    const Call call;
    name(this);
    call.report("Complex(" + number(re) + ") -> " + id(this));
}

Complex::Complex(double re, double im) : real(re), imag(im) {
    const Call call;
    name(this);
    call.report("Complex(" + number(re) + ", " + number(im) + ") -> " + id(this));
}

Complex::Complex(const Complex& other) : real(other.real), imag(other.imag) {
    const Call call;
    name(this);
    call.report("Complex(" + id(&other) + ") -> " + id(this));
}

Complex& Complex::operator=(const Complex& other) {
    const Call call;
    real = other.real;
    imag = other.imag;
    call.report(id(this) + " = " + id(&other));
    return *this;
}

Complex& Complex::operator+=(const Complex& other) {
    const Call call;
    real += other.real;
    imag += other.imag;
    call.report(id(this) + " += " + id(&other));
    return *this;
}

Complex::~Complex() {
    const Call call;
    call.report("~" + id(this));
    ids.erase(this);
}

Complex operator+(const Complex& lhs, const Complex& rhs) {
    const Call call;
    call.report(id(&lhs) + " + " + id(&rhs));
    return {lhs.real + rhs.real, lhs.imag + rhs.imag};
}

std::ostream& operator<<(std::ostream& out, const Complex& value) {
    const Call call;
    call.report("print " + id(&value) + (fullyBuffered == 0 ? "" : " (stdout not fully buffered)"));
    return out << '(' << value.real << ',' << value.imag << ')';
}
