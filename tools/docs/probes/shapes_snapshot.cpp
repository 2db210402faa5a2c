// Runs the unchanged shapes-demo driver, with the real shape classes and list, and then reports
// on standard error what it left on the free store: each shape, with its class and the bytes of
// its block, which the measurement reads with the layout facts, and each list node, with the shape
// it points to and the node that follows it. Nothing is taken from what a shape prints. The
// driver's main is compiled under another name and called from the main below.
#include "tests/support/free_store.h"
#include <shapes/shape.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <iostream>
#include <memory>
#include <string>
#include <typeinfo>

int objectdemos_traced_main();

namespace {

// One block handed out by operator new while the driver ran.
struct Block {
    void* address = nullptr;
    std::size_t size = 0;
};

std::array<Block, 16> blocks{};
std::size_t blockCount = 0;

// A list node holds two pointers: its shape and the next node.
constexpr std::size_t nodeSize = 2 * sizeof(void*);

// Returns the number of the block at the address, counted from 1 in order of allocation, or 0.
std::size_t blockNumber(std::uintptr_t address) {
    for (std::size_t i = 0; i < blockCount; ++i) {
        if (reinterpret_cast<std::uintptr_t>(blocks.at(i).address) == address) { // NOLINT: addresses compared
            return i + 1;
        }
    }
    return 0;
}

// Tells whether the address is that of a node-sized block.
bool isNode(std::uintptr_t address) {
    const std::size_t number = blockNumber(address);
    return number != 0 && blocks.at(number - 1).size == nodeSize;
}

// Returns the dynamic class of the shape, as its vptr gives it through typeid, and the bytes of its
// block in hex, in memory order: "Circle bytes 0011...".
std::string describe(Shape* shape, const Block& block) {
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(typeid(*shape).name(), nullptr, nullptr, &status), &std::free);
    std::string text = status == 0 ? name.get() : "?";
    text += " bytes ";
    const auto* bytes = static_cast<const unsigned char*>(block.address);
    constexpr std::array<char, 17> digits = {"0123456789abcdef"};
    for (std::size_t i = 0; i < block.size; ++i) {
        const unsigned char byte = bytes[i]; // NOLINT: the block's bytes, as operator new handed them out
        text += digits.at(byte / 16U);
        text += digits.at(byte % 16U);
    }
    return text;
}

// Returns the two pointers that a node holds.
std::array<std::uintptr_t, 2> wordsOf(const Block& node) {
    std::array<std::uintptr_t, 2> words{};
    std::memcpy(words.data(), node.address, nodeSize);
    return words;
}

// Reports every block of the run, numbered by allocation order: the shapes, then the nodes.
void reportBlocks() {
    for (std::size_t i = 0; i < blockCount; ++i) {
        if (blocks.at(i).size == nodeSize) {
            continue;
        }
        // A shape is described through the Shape pointer that a node holds for it.
        const auto address = reinterpret_cast<std::uintptr_t>(blocks.at(i).address); // NOLINT: compared only
        std::string description = "held by no node";
        for (std::size_t j = 0; j < blockCount; ++j) {
            if (blocks.at(j).size != nodeSize) {
                continue;
            }
            for (const std::uintptr_t word : wordsOf(blocks.at(j))) {
                if (word == address) {
                    description = describe(reinterpret_cast<Shape*>(word), blocks.at(i)); // NOLINT: the list's pointer
                }
            }
        }
        std::fprintf(stderr, "shape #%zu %s\n", i + 1, description.c_str());
    }
    for (std::size_t i = 0; i < blockCount; ++i) {
        if (blocks.at(i).size != nodeSize) {
            continue;
        }
        std::string shape = "?";
        std::string next = "?";
        for (const std::uintptr_t word : wordsOf(blocks.at(i))) {
            if (word == 0) {
                next = "null";
            } else if (isNode(word)) {
                next = "#" + std::to_string(blockNumber(word));
            } else if (blockNumber(word) != 0) {
                shape = "#" + std::to_string(blockNumber(word));
            }
        }
        std::fprintf(stderr, "node #%zu shape %s next %s\n", i + 1, shape.c_str(), next.c_str());
    }
}

// Remembers a block that operator new handed out while the driver ran.
void remember(void* block, std::size_t size) {
    if (blockCount < blocks.size()) {
        blocks.at(blockCount++) = Block{block, size};
    }
}

} // namespace

int main() {
    free_store::watch(remember, nullptr);
    const int status = objectdemos_traced_main();
    free_store::watch(nullptr, nullptr);
    std::cout.flush();
    reportBlocks();
    return status;
}
