// A small C++ program with its standard library linked in as the tool's
// is: a string on the heap and a line through the standard streams. The
// tool must start wherever this does.
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  std::string name(argc > 0 ? argv[0] : "");
  std::cout << name << " started\n";
  return std::cout.good() ? 0 : 1;
}
