// What the shapes-demo page advises for shapes that code owns and deletes through their base: a
// public virtual destructor in the base, and smart pointers that own the objects. The page lists
// this file; the build compiles it, so that the advice always compiles.
#include <cstdint>
#include <iostream>
#include <memory>
#include <vector>

class Shape {
public:
    virtual ~Shape() = default;
    virtual void draw() = 0;
};

class Circle : public Shape {
public:
    explicit Circle(std::int32_t radius) : r(radius) {}
    void draw() override;

private:
    std::int32_t r;
};

void Circle::draw() {
    std::cout << "Circle of radius " << r << '\n';
}

int main() {
    std::vector<std::unique_ptr<Shape>> shapes;
    shapes.push_back(std::make_unique<Circle>(9));
    for (const auto& shape : shapes) {
        shape->draw();
    }
    // Here shapes is destroyed: it deletes each Circle through the
    // virtual destructor of its Shape.
}
