// The picture fixtures' tick files, one "bid,ask" a line ('#' starts a
// comment line), read alike by the host under Wine and the native comparer.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using FixtureTicks = std::vector<std::pair<double, double>>;

inline bool readFixtureTicks(const std::string& path, FixtureTicks& ticks) {
    std::ifstream file(path);
    if (!file) return false;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        double bid = 0;
        double ask = 0;
        char comma = 0;
        std::istringstream fields(line);
        if (!(fields >> bid >> comma >> ask) || comma != ',') return false;
        ticks.emplace_back(bid, ask);
    }
    return true;
}
