// Prints the picture of the sample drawing, for a check by an XML parser.
#include <iostream>

#include "simcad/shapes/svg.h"
#include "simcad/shapes/tests/sample_drawing.h"

int main() {
  using namespace zelm::simcad;
  std::cout << DrawSvg(testing::SampleDrawing(), {testing::kSampleHighlight});
  return std::cout.good() ? 0 : 1;
}
