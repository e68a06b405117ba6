#include "cadlink/headless_desktop.h"
#include <gtest/gtest.h>
TEST(HeadlessDesktop, Smoke) { zelm::HeadlessDesktop d; EXPECT_EQ(d.MainWindow(), zelm::HeadlessDesktop::kMainWindow); }
