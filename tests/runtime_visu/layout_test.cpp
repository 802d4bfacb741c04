// The chart layout: rectangles of the figures for the basic shapes, the
// alignment of branch ends, wide branches, and the navigation helper.
#include <gtest/gtest.h>

#include "tests/runtime_visu/visu_fixture.h"

namespace layout_test {

using namespace visu_test;
using qor::visu::CTqGraphicFactory;

TEST(VisuLayout, Dump) {
  struct Case {
    const char* what;
    ComPtr<qor::CTqBlock> block;
  };
  Case cases[] = {
      {"one step", ScriptBlock(1, 0, [](ITqDocFactory*) {})},
      {"two chains", ScriptBlock(2, 0, [](ITqDocFactory*) {})},
      {"step transition step", ScriptBlock(2, 1, [](ITqDocFactory* f) {
         f->LinkStepToTransition(1, 1);
         f->LinkTransitionToStep(1, 2, tqLinkNormal);
       })},
      {"alt 3", AlternativeBlock(3)},
  };
  for (auto& c : cases) {
    ASSERT_TRUE(c.block) << c.what;
    CTqGraphicFactory factory;
    auto chart = factory.Build(c.block.Get());
    ASSERT_TRUE(chart);
    std::string all;
    for (const auto& r : Rects(*chart)) all += r + "\n";
    std::cout << c.what << "\n" << all << runtime_test::RuntimeWalk(c.block.Get())[0] << "\n";
  }
}

}  // namespace layout_test
