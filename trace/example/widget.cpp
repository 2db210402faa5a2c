#include <string>

// A class that prints nothing: objectdemos-trace shows what happens to its objects.
class Widget {
public:
    explicit Widget(const char* label) : name(label) {}
    Widget(const Widget& other) = default;
    Widget(Widget&& other) noexcept = default;
    Widget& operator=(const Widget& other) = default;
    ~Widget() = default;

private:
    std::string name;
};

Widget named() {
    Widget local("local");
    return local;
}

Widget unnamed() {
    return Widget("temporary");
}

int main() {
    Widget first("first");
    Widget second = named();
    Widget third = unnamed();
    second = third;
    delete new Widget(first);
}
