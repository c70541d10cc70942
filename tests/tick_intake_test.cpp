#include "ticks/tick_intake.h"

#include <gtest/gtest.h>

TEST(TimeText, placeholder) { EXPECT_EQ(formatTimeText(SYSTEMTIME{2026, 1, 0, 1, 9, 5, 7, 42}), "09:05:07.042"); }
