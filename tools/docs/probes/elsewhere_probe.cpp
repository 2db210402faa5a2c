// The programs' classes, and three of this probe's own, as other processors and another C++ ABI lay
// them out. The guide's measurement compiles this file with clang++ for each target and reads its
// record and vtable dumps, the member function pointer below from the object's data, and the
// machine code of drawShape. Singleton, whose member is a std::string, needs the target's C++
// library, which the Microsoft ABI's target has not here; that build leaves it out.
#include "shapes/circle.h"
#include "shapes/rect.h"
#include "shapes/triangle.h"
#include <complex/complex.h>

#include "counting/manyobj.h"
#if !defined(_MSC_VER)
#include "singleton/singleton.h"
#endif

// A Circle with one member more: where it goes after a base that ends in padding.
class Ring : public Circle {
public:
    using Circle::Circle;
    std::int32_t width = 0;
};

// A class with a virtual destructor: what the destructor takes in the table.
class Owner {
public:
    virtual ~Owner();
    virtual void show();
};

// Two overloads of one name, declared with another function between them.
class Printer {
public:
    virtual void put(std::int32_t value);
    virtual void flush();
    virtual void put(double value);
};

// A virtual call through a base-class pointer, as shapes-demo's loop makes it.
void drawShape(Shape* shape);
void drawShape(Shape* shape) {
    shape->draw();
}

// Makes the compiler lay out each class and each table that the measurement reads.
Shape* makeShapes(Circle* circle, Owner* owner, Printer* printer);
Shape* makeShapes(Circle* circle, Owner* owner, Printer* printer) {
    circle->rotate(0);
    owner->show();
    printer->put(1);
    printer->flush();
    delete owner;
    static_cast<void>(sizeof(Triangle) + sizeof(Rect) + sizeof(ManyObj) + sizeof(Complex));
#if !defined(_MSC_VER)
    static_cast<void>(sizeof(Singleton));
#endif
    return new Ring(1, 2, 3);
}

// A pointer to a virtual member function, a constant that the object's data holds.
extern void (Shape::*const resizePointer)(std::int32_t);
void (Shape::*const resizePointer)(std::int32_t) = &Shape::resize;
