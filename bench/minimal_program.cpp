// The least a C++ program of this build does: start, write a line, end. The start-up
// benchmark sets the programs' starts beside it.
#include <iostream>

int main() {
    std::cout << "minimal\n";
    return 0;
}
