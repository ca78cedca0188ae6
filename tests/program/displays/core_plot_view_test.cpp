// How the operator moves about a display's plot: markers snapping to the points, the markers'
// gestures, and the zoom history with its bound.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "displays/PlotView.h"

namespace {

using prog::TAxisRange;
using prog::TPlotMarkers;
using prog::TZoomHistory;

TEST(PlotView, MarkersSnapToTheNearestPointHeldToTheEnds) {
    // Unevenly spaced, as the panorama's points of an L-band view are not.
    const std::vector<double> points = {-10, -4, 0, 2, 3, 10};
    struct Case {
        double x;
        double snapped;
    };
    const Case cases[] = {
        {-1e9, -10}, {-10, -10}, {-7, -4},  // halfway goes to the higher point
        {-7.1, -10}, {-1.9, 0},   {0.9, 0},   {1, 2},   // halfway again
        {2.6, 3},    {6.4, 3},    {6.5, 10},  {1e9, 10},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(prog::SnapToPoints(points, c.x), c.snapped) << c.x;
    EXPECT_DOUBLE_EQ(prog::SnapToPoints({}, 4.25), 4.25);  // nothing drawn: the pointer's own X
    const double one[] = {7};
    EXPECT_DOUBLE_EQ(prog::SnapToPoints(one, -3), 7);
}

TEST(PlotView, MarkersFollowTheMouseGestures) {
    // Each gesture in turn, with what the markers show after it.
    enum class G { Right, Move, Left, Release };
    struct Step {
        const char* what;
        G gesture;
        std::optional<double> x;
        bool visible1, visible2, dragging;
        double x1, x2;
    };
    const Step steps[] = {
        {"a right press shows one marker", G::Right, 50.0, true, false, true, 50, 50},
        {"its release leaves it", G::Release, std::nullopt, true, false, false, 50, 50},
        {"a move without the button held moves nothing", G::Move, 70.0, true, false, false, 50, 50},
        {"a right drag starts at the press", G::Right, 10.0, true, false, true, 10, 10},
        {"a move off the axes shows marker 2 and moves neither", G::Move, std::nullopt, true, true, true, 10, 10},
        {"the drag takes marker 1 along", G::Move, 30.0, true, true, true, 30, 10},
        {"and leaves two", G::Release, std::nullopt, true, true, false, 30, 10},
        {"a right press off the axes holds the plot and shows marker 1 alone where it was", G::Right, std::nullopt,
         true, false, true, 30, 10},
        {"a left press off the axes keeps it", G::Left, std::nullopt, true, false, false, 30, 10},
        {"a new right press starts again with one", G::Right, 20.0, true, false, true, 20, 20},
        {"a left press on the axes hides both and ends the hold", G::Left, 5.0, false, false, false, 20, 20},
        {"a right press off the axes shows hidden marker 1 again", G::Right, std::nullopt, true, false, true, 20, 20},
    };
    TPlotMarkers m;
    for (const Step& s : steps) {
        switch (s.gesture) {
        case G::Right: m.RightPress(s.x); break;
        case G::Move: m.Move(s.x); break;
        case G::Left: m.LeftPress(s.x); break;
        case G::Release: m.Release(); break;
        }
        SCOPED_TRACE(s.what);
        EXPECT_EQ(m.Visible1, s.visible1);
        EXPECT_EQ(m.Visible2, s.visible2);
        EXPECT_EQ(m.Dragging, s.dragging);
        EXPECT_EQ(m.X1, s.x1);
        EXPECT_EQ(m.X2, s.x2);
        EXPECT_EQ(m.One(), s.visible1 && !s.visible2);
        EXPECT_EQ(m.Two(), s.visible1 && s.visible2);
    }
}

TEST(PlotView, TheZoomHistoryStepsBackAndForthAndForgetsWhatAnotherZoomReplaced) {
    TZoomHistory h;
    EXPECT_FALSE(h.Undo());
    EXPECT_FALSE(h.Current());
    h.Reset({-100, 100});
    EXPECT_FALSE(h.Zoomed());
    EXPECT_EQ(prog::ZoomRange({-100, 100}, 0.5), (TAxisRange{-50, 50}));
    EXPECT_EQ(prog::ZoomRange({0, 100}, 2), (TAxisRange{-50, 150}));
    h.Push({-50, 50});
    h.Push({-50, 50});  // the same view again is no step
    h.Push({0, 50});
    EXPECT_TRUE(h.Zoomed());
    EXPECT_EQ(*h.Undo(), (TAxisRange{-50, 50}));
    EXPECT_EQ(*h.Undo(), (TAxisRange{-100, 100}));
    EXPECT_FALSE(h.Zoomed());  // back at the full view: the plot follows the data again
    EXPECT_FALSE(h.Undo());
    EXPECT_EQ(*h.Redo(), (TAxisRange{-50, 50}));
    EXPECT_TRUE(h.Zoomed());
    h.Push({10, 20});  // replaces the redo branch
    EXPECT_FALSE(h.Redo());
    EXPECT_EQ(*h.Current(), (TAxisRange{10, 20}));
    EXPECT_EQ(*h.Undo(), (TAxisRange{-50, 50}));
    h.Reset({0, 1});
    EXPECT_FALSE(h.CanUndo());
    EXPECT_FALSE(h.CanRedo());
    EXPECT_EQ(*h.Current(), (TAxisRange{0, 1}));
}

TEST(PlotView, AFullZoomHistoryDropsItsOldestZoomButNeverTheFullView) {
    TZoomHistory h;
    h.Reset({-100, 100});
    for (int k = 0; k < 200; ++k) h.Push({0, static_cast<double>(k + 1)});
    std::vector<TAxisRange> back;
    while (const auto r = h.Undo()) back.push_back(*r);
    ASSERT_EQ(back.size(), TZoomHistory::kZoomHistory - 1);
    EXPECT_EQ(back.front(), (TAxisRange{0, 199}));
    // The zooms kept are the newest; the last undo reaches the full view past the dropped ones.
    EXPECT_EQ(back[back.size() - 2], (TAxisRange{0, 200 - static_cast<double>(TZoomHistory::kZoomHistory) + 2}));
    EXPECT_EQ(back.back(), (TAxisRange{-100, 100}));
    EXPECT_FALSE(h.Zoomed());
}

}  // namespace
