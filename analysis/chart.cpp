/*
 * Draws a valued game as SVG text, appended piece by piece to one string. Each value is first
 * turned to player 1's side and squeezed into a height between -1 and 1; two small functions then
 * map move index and height to picture coordinates. The list of heights opens with the start
 * position, so it has one entry more than the game has moves, and the axis numbers, the line, the
 * dots and the mistake rings all index it alike. Later pieces are painted over earlier ones, so
 * the background comes first and the rings last.
 */
#include "chart.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "hints.h"

namespace analysis {

namespace {

using players::Player;
using players::Value;
using Outcome = Value::Outcome;

constexpr double kWidth = 640, kHeight = 240;
constexpr double kLeft = 110, kRight = 20, kTop = 20, kBottom = 40;

// -1 (player 2 has won) to 1 (player 1 has won); 0 holds. A win shows at least half way
// out and nearer the edge the fewer plies it needs.
double height_of(Value for_first) {
    // 0 plies give 1, 8 give 0.75 and 24 give 0.625. The result nears 0.5 but stays above it, so
    // even a distant win keeps clear of the draws at 0.
    double closeness = 0.5 + 0.5 / (1.0 + for_first.plies / 8.0);
    switch (for_first.outcome) {
    case Outcome::win: return closeness;
    case Outcome::loss: return -closeness;
    case Outcome::draw: break;
    }
    return 0;
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

}  // namespace

std::string chart_svg(const Analysis& analysis) {
    std::vector<double> heights{height_of(analysis.start)};
    for (const AnalysedMove& move : analysis.moves)
        heights.push_back(height_of(move.mover == Player::first ? move.after : turned_round(move.after)));

    const double plot_width = kWidth - kLeft - kRight, plot_height = kHeight - kTop - kBottom;
    // At least 1, so that a game without moves does not divide by zero; its single point then
    // lands at the left edge of the plot.
    const std::size_t steps = std::max<std::size_t>(heights.size() - 1, 1);
    auto x = [&](std::size_t i) { return kLeft + plot_width * static_cast<double>(i) / static_cast<double>(steps); };
    // SVG's y grows downwards, hence 1 - h: height 1 lands at y 20, 0 at 110 and -1 at 200.
    auto y = [&](double h) { return kTop + plot_height * (1 - h) / 2; };

    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(kWidth) + "\" height=\"" +
                      number(kHeight) + "\" viewBox=\"0 0 " + number(kWidth) + " " + number(kHeight) +
                      "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    svg += "<title>The value of the position after each move, for player 1</title>\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    // The three outcomes as bands, labelled on the left.
    struct Band {
        double h;
        const char* label;
    };
    for (Band band : {Band{0.75, "player 1 wins"}, Band{0, "holds"}, Band{-0.75, "player 2 wins"}})
        svg += "<text x=\"" + number(kLeft - 8) + "\" y=\"" + number(y(band.h) + 4) + "\" text-anchor=\"end\">" +
               band.label + "</text>\n";
    // Wins and losses lie beyond 0.5 on their own side, so these two lines part the three bands.
    for (double h : {0.5, -0.5})
        svg += "<line x1=\"" + number(kLeft) + "\" y1=\"" + number(y(h)) + "\" x2=\"" + number(kWidth - kRight) +
               "\" y2=\"" + number(y(h)) + "\" stroke=\"#ddd\"/>\n";
    svg += "<line x1=\"" + number(kLeft) + "\" y1=\"" + number(y(0)) + "\" x2=\"" + number(kWidth - kRight) +
           "\" y2=\"" + number(y(0)) + "\" stroke=\"#999\"/>\n";
    svg += "<text x=\"" + number(kLeft + plot_width / 2) + "\" y=\"" + number(kHeight - 6) +
           "\" text-anchor=\"middle\">move</text>\n";
    for (std::size_t i = 0; i < heights.size(); ++i)
        svg += "<text x=\"" + number(x(i)) + "\" y=\"" + number(kTop + plot_height + 16) +
               "\" text-anchor=\"middle\" fill=\"#555\">" + std::to_string(i) + "</text>\n";

    std::string points;
    for (std::size_t i = 0; i < heights.size(); ++i) points += (i ? " " : "") + number(x(i)) + "," + number(y(heights[i]));
    svg += "<polyline fill=\"none\" stroke=\"#1f4e9a\" stroke-width=\"2\" points=\"" + points + "\"/>\n";
    for (std::size_t i = 0; i < heights.size(); ++i)
        svg += "<circle cx=\"" + number(x(i)) + "\" cy=\"" + number(y(heights[i])) + "\" r=\"3\" fill=\"#1f4e9a\"/>\n";
    for (const AnalysedMove& move : analysis.moves) {
        if (!move.mistake) continue;
        // Entry 0 is the start, so a move's number, counted from 1, is also the index of the value
        // after it.
        auto i = static_cast<std::size_t>(move.number);
        svg += "<circle class=\"mistake\" cx=\"" + number(x(i)) + "\" cy=\"" + number(y(heights[i])) +
               "\" r=\"7\" fill=\"none\" stroke=\"#c62828\" stroke-width=\"2\"><title>move " +
               std::to_string(move.number) + ": mistake, best " + players::move_words(*move.best) +
               "</title></circle>\n";
    }
    svg += "</svg>\n";
    return svg;
}

}  // namespace analysis
