// A shape of the learner's own: a square with the side a at its position, drawn through the
// Shape interface from the installed list module, ListShapes.
#include <shapes/listshapes.h>
#include <shapes/shape.h>

#include <cstdint>
#include <iostream>

// A square with the side a at its position.
class Square : public Shape {
public:
    // Places the shape and sets its side.
    Square(std::int32_t xPos, std::int32_t yPos, std::int32_t side);

    void draw() override;
    void resize(std::int32_t factor) override;
    void rotate(std::int32_t angle) override;

private:
    // Writes the field lines of a report: the position, then the side.
    void writeFields() const;

    std::int32_t a;
};

// shape-list.o holds the list alone: a program that builds shapes defines Shape's constructor.
Shape::Shape(std::int32_t xPos, std::int32_t yPos) : x(xPos), y(yPos) {}

Square::Square(std::int32_t xPos, std::int32_t yPos, std::int32_t side) : Shape(xPos, yPos), a(side) {}

void Square::draw() {
    std::cout << "Square::draw() called" << std::endl;
    writeFields();
}

void Square::resize(std::int32_t factor) {
    std::cout << "Square::resize() called" << std::endl;
    a *= factor;
    writeFields();
}

void Square::rotate(std::int32_t /*angle*/) {
    std::cout << "Square::rotate() called" << std::endl;
    writeFields();
}

void Square::writeFields() const {
    std::cout << "    xx = " << x << std::endl;
    std::cout << "    yy = " << y << std::endl;
    std::cout << "    aa = " << a << std::endl;
}

// Puts two squares in a list and draws each through the Shape interface.
int main() {
    Square small(1, 2, 3);
    Square large(4, 5, 6);
    ListShapes shapes;
    shapes.addShape(&small);
    shapes.addShape(&large);
    for (Shape* shape : shapes) {
        shape->draw();
    }
    return 0;
}
