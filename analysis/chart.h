// The value of the position through a game, for player 1, as a small SVG chart: wins for
// player 1 above the middle line, holding positions on it, wins for player 2 below, a
// quicker win further from the middle; each mistake a red ring on the move that made it.
// SVG rather than PNG: it is text a test can read, scales sharply in a README at any size,
// and needs no picture module in the run.
#pragma once

#include <string>

#include "analysis.h"

namespace analysis {

std::string chart_svg(const Analysis& analysis);

}  // namespace analysis
