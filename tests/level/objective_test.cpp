// The objective banner through the real game scene: a short text per level, on a banner that
// grows to its text and keeps it inside at every screen shape.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/dump.h"
#include "platform/ui/text_layout.h"
#include "platform/ui/ui.h"
#include "support/game.h"

using namespace cb;

namespace {

struct Case {
  int level;
  const char* text;
};

class Objective : public ::testing::TestWithParam<Case> {};

TEST_P(Objective, ShortTextOnABannerThatFitsIt) {
  cbtest::GameStart g;
  g.level = GetParam().level;
  auto rt = cbtest::startGame(g);
  rt->step();
  ASSERT_TRUE(rt->ui->shown("/HUD/objective"));
  Entity* label = rt->ui->findPath("/HUD/objective/objective_txt");
  EXPECT_EQ(label->get<Text>()->text, GetParam().text);
  FontMetrics fonts;
  ASSERT_TRUE(fonts.load("", nullptr));
  auto fits = [&] {
    for (const UiNode& n : rt->ui->layout())
      if (n.entity == label) return textFits(fonts, n);
    return false;
  };
  UiRect banner, guide;
  for (glm::ivec2 size : {glm::ivec2(1280, 720), glm::ivec2(1024, 768), glm::ivec2(2400, 1080)}) {
    SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
    rt->ui->setScreenSize(size);
    EXPECT_TRUE(fits());
    ASSERT_TRUE(rt->ui->screenRect(rt->ui->findPath("/HUD/objective"), banner));
    if (rt->ui->screenRect(rt->ui->findPath("/HUD/guide"), guide)) {  // not on foot in level 1
      EXPECT_GE(banner.y, guide.y + guide.h) << "under the guidance pill";
    }
    EXPECT_LT(banner.y + banner.h, size.y * 0.42f) << "over the road ahead, above the bus";
  }
  // A text twice as long takes a second line: the banner grows down to hold it.
  rt->ui->setScreenSize({1280, 720});
  ASSERT_TRUE(rt->ui->screenRect(rt->ui->findPath("/HUD/objective"), banner));
  label->get<Text>()->setText(std::string(GetParam().text) + ", then " + GetParam().text);
  UiRect grown;
  ASSERT_TRUE(rt->ui->screenRect(rt->ui->findPath("/HUD/objective"), grown));
  EXPECT_GT(grown.h, banner.h * 1.3f);
  EXPECT_FLOAT_EQ(grown.y, banner.y) << "the top stays where it was";
  EXPECT_TRUE(fits());
}

INSTANTIATE_TEST_SUITE_P(Levels, Objective,
                         ::testing::Values(Case{1, "Walk to your bus, then drive to Station Road"},
                                           Case{2, "Drive your passengers to Station Road"},
                                           Case{6, "Pick up at King Street \u2014 drop off at Queen Street"},
                                           Case{12, "Pick up at Harbour Road \u2014 drop off at Elm Street"}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

}  // namespace
