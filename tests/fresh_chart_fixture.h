// Shared set-up for tests that open chart windows: the stand-in forgets every
// window, class, timer and GDI object, and the chart has its load values,
// before and after each test.
#pragma once

#include "chart/chart_state.h"
#include "platform/standin/recorder.h"

#include <gtest/gtest.h>

class FreshChart : public ::testing::Test {
protected:
    void SetUp() override {
        standin::resetAll();
        loadChartState();
    }
    void TearDown() override {
        standin::resetAll();
        loadChartState();
    }
};
