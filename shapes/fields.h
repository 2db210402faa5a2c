#pragma once

// Help that the shape classes share for their fields: the 32-bit arithmetic that changes them
// and the lines of a report that show them. Internal to the shape classes; not installed.

#include <cstdint>
#include <iostream>

namespace fields {

// Writes one field line of a report, "    LL = value", ended by std::endl.
inline void writeLine(const char* label, std::int32_t value) {
    std::cout << label << " = " << value << std::endl;
}

// Writes the two position lines of a report, xx then yy, each ended by std::endl.
inline void writePosition(std::int32_t x, std::int32_t y) {
    writeLine("    xx", x);
    writeLine("    yy", y);
}

// Returns value + offset wrapped to 32 bits, as a plain machine addition gives it.
inline std::int32_t wrappingAdd(std::int32_t value, std::int32_t offset) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + static_cast<std::uint32_t>(offset));
}

// Returns value * factor wrapped to 32 bits, as a plain machine multiplication gives it.
inline std::int32_t wrappingMul(std::int32_t value, std::int32_t factor) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) * static_cast<std::uint32_t>(factor));
}

} // namespace fields
