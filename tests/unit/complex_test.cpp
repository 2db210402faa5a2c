#include <complex/complex.h>

#include <gtest/gtest.h>

#include <array>
#include <complex>
#include <iomanip>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// Returns what a stream set up by the preparation prints for the value.
template <class Value, class Prepare> std::string printed(const Value& value, Prepare prepare) {
    std::ostringstream out;
    prepare(out);
    out << value;
    return out.str();
}

// Returns what a stream with its default settings prints for the value.
std::string text(const Complex& value) {
    return printed(value, [](std::ostream& /*out*/) {});
}

TEST(SampleComplex, PrintsTheSameTextAsStdComplex) {
    struct Case {
        double re;
        double im;
    };
    const std::array<Case, 6> values = {
        {{0.0, 0.0}, {2.0, 0.0}, {1.0, 2.0}, {-1.5, 0.25}, {1e21, -3e-7}, {1.0 / 3.0, 2.0 / 3.0}}};
    const auto plain = [](std::ostream&) {};
    const auto precise = [](std::ostream& out) { out << std::setprecision(12); };
    const auto fixed = [](std::ostream& out) { out << std::fixed << std::setprecision(2); };
    const auto wide = [](std::ostream& out) { out << std::setw(20) << std::left; };
    for (const Case& c : values) {
        const Complex ours(c.re, c.im);
        const std::complex<double> standard(c.re, c.im);
        EXPECT_EQ(printed(ours, plain), printed(standard, plain)) << c.re << ", " << c.im;
        EXPECT_EQ(printed(ours, precise), printed(standard, precise)) << c.re << ", " << c.im;
        EXPECT_EQ(printed(ours, fixed), printed(standard, fixed)) << c.re << ", " << c.im;
        EXPECT_EQ(printed(ours, wide), printed(standard, wide)) << c.re << ", " << c.im;
    }
}

// Returns a locale whose decimal point is a comma, or the classic one where none is installed.
std::locale decimalCommaLocale() {
    for (const char* name : {"fr_FR.UTF-8", "de_DE.UTF-8", "fr_FR.utf8", "de_DE.utf8"}) {
        try {
            return std::locale(name);
        } catch (const std::runtime_error&) {
            // Not installed here: try the next one.
        }
    }
    return std::locale::classic();
}

// Sets the global locale for as long as the object lives.
class GlobalLocale {
public:
    // Makes the locale given the global one.
    explicit GlobalLocale(const std::locale& locale) : previous(std::locale::global(locale)) {}
    GlobalLocale(const GlobalLocale&) = delete;
    GlobalLocale& operator=(const GlobalLocale&) = delete;
    // Gives back the global locale there was before.
    ~GlobalLocale() { std::locale::global(previous); }

private:
    std::locale previous;
};

TEST(SampleComplex, PrintsInTheStreamsLocaleLikeStdComplexWhateverTheGlobalLocale) {
    const std::locale comma = decimalCommaLocale();
    if (std::use_facet<std::numpunct<char>>(comma).decimal_point() != ',') {
        GTEST_SKIP() << "no locale with a decimal comma is installed (fr_FR.UTF-8 or de_DE.UTF-8)";
    }
    const Complex ours(-1.5, 0.25);
    const std::complex<double> standard(-1.5, 0.25);
    const auto imbued = [&comma](std::ostream& out) { out.imbue(comma); };
    const auto classic = [](std::ostream& out) { out.imbue(std::locale::classic()); };
    EXPECT_EQ(printed(standard, imbued), "(-1,5,0,25)");
    EXPECT_EQ(printed(ours, imbued), printed(standard, imbued));
    const GlobalLocale global(comma);
    EXPECT_EQ(printed(standard, classic), "(-1.5,0.25)");
    EXPECT_EQ(printed(ours, classic), printed(standard, classic));
    EXPECT_EQ(printed(ours, imbued), printed(standard, imbued));
}

TEST(SampleComplex, ConstructorsSetBothParts) {
    EXPECT_EQ(text(Complex()), "(0,0)");
    EXPECT_EQ(text(Complex(2.0)), "(2,0)");
    EXPECT_EQ(text(Complex(1.0, 2.0)), "(1,2)");
    const Complex source(1.0, 2.0);
    const Complex copy(source); // NOLINT(performance-unnecessary-copy-initialization): the copy is tested
    EXPECT_EQ(text(copy), "(1,2)");
    EXPECT_EQ(text(source), "(1,2)");
}

TEST(SampleComplex, AdditionsWorkPartByPartAndLeaveOperandsUnchanged) {
    const Complex a(1.0, 2.0);
    const Complex b(3.0, -5.0);
    EXPECT_EQ(text(a + b), "(4,-3)");
    EXPECT_EQ(text(a), "(1,2)");
    EXPECT_EQ(text(b), "(3,-5)");

    Complex sum(a);
    Complex& result = (sum += b);
    EXPECT_EQ(&result, &sum);
    EXPECT_EQ(text(sum), "(4,-3)");
    sum += sum;
    EXPECT_EQ(text(sum), "(8,-6)");

    Complex target;
    Complex& assigned = (target = b);
    EXPECT_EQ(&assigned, &target);
    EXPECT_EQ(text(target), "(3,-5)");
}

} // namespace
