#include "cadlink/variant.h"
#include <gtest/gtest.h>
TEST(Variant, Smoke) { EXPECT_EQ(zelm::Variant(2.5).ToDouble(), 2.5); }
