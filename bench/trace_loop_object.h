#pragma once

// The object of the trace tool's benchmark: its constructor and destructor are defined in another
// file, so that each is a call to break on at any optimisation.
class LoopObject {
public:
    LoopObject();
    ~LoopObject(); // NOLINT(performance-trivially-destructible): a call for the tool to break on
    LoopObject(const LoopObject&) = delete;
    LoopObject& operator=(const LoopObject&) = delete;
    LoopObject(LoopObject&&) = delete;
    LoopObject& operator=(LoopObject&&) = delete;

    // Returns the number the object was given.
    int number() const;

private:
    int value;
};
