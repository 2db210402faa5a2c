/*
 * Numbers objects from 0 in construction order, using one unlocked counter that destruction never
 * lowers.
 */
#include "bench/trace_loop_object.h"

namespace {

int made = 0;

} // namespace

LoopObject::LoopObject() : value(made++) {}

LoopObject::~LoopObject() = default;

int LoopObject::number() const {
    return value;
}
