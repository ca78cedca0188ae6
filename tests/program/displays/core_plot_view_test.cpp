// How the operator moves about a display's plot: markers snapping to the points, the markers'
// gestures, the zoom history with its bound, and one plot's scope putting them together (the
// view following the data, zoom and pan steps, the marker drag holding the picture).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>
#include <optional>
#include <vector>

#include "displays/PlotView.h"

namespace {

using prog::TAxisRange;
using prog::TPlotButton;
using prog::TPlotMarkers;
using prog::TPlotScope;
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

// Points 0, step, 2 step, ... up to `last`.
std::vector<double> Axis(double last, double step = 1) {
    std::vector<double> x;
    for (double v = 0; v <= last; v += step) x.push_back(v);
    return x;
}

TEST(PlotScope, ZoomStepsGoBackAndForthAndTheViewFollowsTheDataUntilTheOperatorMovesIt) {
    enum class Op { Points, Zoom, ZoomAt, ZoomTo, Undo, Redo, Pan, Release, Reset };
    struct Step {
        const char* what;
        Op op;
        double a, b;  // Points: last X; Zoom: factor; ZoomAt: x, factor; ZoomTo, Pan: the range
        bool done;    // what the call returned (Undo, Redo, ZoomTo)
        TAxisRange view;
        bool zoomed;
    };
    const Step steps[] = {
        {"the first points set the view", Op::Points, 100, 0, true, {0, 100}, false},
        {"zoom in about the centre", Op::Zoom, 0.5, 0, true, {25, 75}, true},
        {"zoom out", Op::Zoom, 2, 0, true, {0, 100}, true},
        {"a selection made right to left", Op::ZoomTo, 60, 40, true, {40, 60}, true},
        {"a selection of one point is no range", Op::ZoomTo, 50, 50, false, {40, 60}, true},
        {"the wheel keeps the pointer's X in place", Op::ZoomAt, 45, 0.5, true, {42.5, 52.5}, true},
        {"undo", Op::Undo, 0, 0, true, {40, 60}, true},
        {"undo", Op::Undo, 0, 0, true, {0, 100}, true},
        {"undo", Op::Undo, 0, 0, true, {25, 75}, true},
        {"undo to the full view", Op::Undo, 0, 0, true, {0, 100}, false},
        {"nothing before the full view", Op::Undo, 0, 0, false, {0, 100}, false},
        {"a new extent is followed while not zoomed", Op::Points, 200, 0, true, {0, 200}, false},
        {"redo", Op::Redo, 0, 0, true, {25, 75}, true},
        {"a new extent keeps the zoom", Op::Points, 300, 0, true, {25, 75}, true},
        {"undo reaches the new full view", Op::Undo, 0, 0, true, {0, 300}, false},
        {"a pan moves the view", Op::Pan, 10, 20, true, {10, 20}, true},
        {"and is not undone by new points", Op::Points, 100, 0, true, {10, 20}, true},
        {"its release records it", Op::Release, 0, 0, true, {10, 20}, true},
        {"one step back", Op::Undo, 0, 0, true, {0, 100}, false},
        {"and forth", Op::Redo, 0, 0, true, {10, 20}, true},
        {"a release without a pan is no step", Op::Release, 0, 0, true, {10, 20}, true},
        {"undo", Op::Undo, 0, 0, true, {0, 100}, false},
        {"the redo branch is still there", Op::Redo, 0, 0, true, {10, 20}, true},
        {"a zoom reset starts a new history", Op::Reset, 0, 0, true, {0, 100}, false},
        {"with nothing to redo", Op::Redo, 0, 0, false, {0, 100}, false},
    };
    TPlotScope scope;
    EXPECT_EQ(scope.View(), (TAxisRange{-1, 1}));  // nothing drawn yet
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        bool done = true;
        switch (s.op) {
        case Op::Points: {
            const std::vector<double> x = Axis(s.a);
            done = scope.SetPoints(x);
            break;
        }
        case Op::Zoom: scope.Zoom(s.a); break;
        case Op::ZoomAt: scope.ZoomAt(s.a, s.b); break;
        case Op::ZoomTo: done = scope.ZoomTo({s.a, s.b}); break;
        case Op::Undo: done = scope.Undo(); break;
        case Op::Redo: done = scope.Redo(); break;
        case Op::Pan: scope.Panned({s.a, s.b}); break;
        case Op::Release: EXPECT_FALSE(scope.Release(TPlotButton::Left)); break;
        case Op::Reset: scope.ResetZoom(); break;
        }
        EXPECT_EQ(done, s.done);
        EXPECT_EQ(scope.View(), s.view);
        EXPECT_EQ(scope.Zoomed(), s.zoomed);
    }
    EXPECT_FALSE(scope.CanUndo());
}

TEST(PlotScope, AMarkerDragHoldsThePictureUntilAnyButtonIsReleased) {
    // How the drag ends, and whether the plot's own zoom and pan must not see that event.
    enum class End { ReleaseLeft, ReleaseRight, ReleaseOther, LeftPress };
    struct Case {
        const char* what;
        End end;
        bool scopes;  // the ending event is the scope's own
        bool two;     // both markers are left
    };
    const Case cases[] = {
        {"left release", End::ReleaseLeft, false, true},
        {"right release", End::ReleaseRight, true, true},
        {"middle release", End::ReleaseOther, false, true},
        {"left press on the axes", End::LeftPress, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPlotScope scope;
        const std::vector<double> half = Axis(100, 0.5);
        ASSERT_TRUE(scope.SetPoints(half));
        EXPECT_FALSE(scope.Move(30));  // no drag, no marker: the plot's own pan takes the move

        // The right press is the scope's: marker 1 alone on the nearest point, the picture held.
        EXPECT_TRUE(scope.Press(TPlotButton::Right, false, 10.2));
        EXPECT_TRUE(scope.Held());
        EXPECT_TRUE(scope.Markers.One());
        EXPECT_EQ(scope.Markers.X1, 10);
        const std::vector<double> other = Axis(50);
        EXPECT_FALSE(scope.SetPoints(other));  // held: the points shown stay
        EXPECT_EQ(scope.Points().size(), half.size());
        EXPECT_EQ(scope.View(), (TAxisRange{0, 100}));
        EXPECT_TRUE(scope.Move(30.7));
        EXPECT_TRUE(scope.Markers.Two());
        EXPECT_EQ(scope.Markers.X1, 30.5);
        EXPECT_EQ(scope.Markers.X2, 10);
        // A Shift+left press and the wheel leave the drag alone.
        EXPECT_FALSE(scope.Press(TPlotButton::Left, true, 40.0));
        scope.ZoomAt(50, 0.5);
        EXPECT_TRUE(scope.Held());

        switch (c.end) {
        case End::ReleaseLeft: EXPECT_EQ(scope.Release(TPlotButton::Left), c.scopes); break;
        case End::ReleaseRight: EXPECT_EQ(scope.Release(TPlotButton::Right), c.scopes); break;
        case End::ReleaseOther: EXPECT_EQ(scope.Release(TPlotButton::Other), c.scopes); break;
        case End::LeftPress: EXPECT_EQ(scope.Press(TPlotButton::Left, false, 40.0), c.scopes); break;
        }
        EXPECT_FALSE(scope.Held());
        EXPECT_EQ(scope.Markers.Two(), c.two);
        EXPECT_FALSE(scope.Move(70));  // the drag is over: marker 1 stays
        EXPECT_EQ(scope.Markers.X1, 30.5);
        EXPECT_TRUE(scope.SetPoints(other));  // the picture is let go
        EXPECT_EQ(scope.Points().size(), other.size());
    }
}

TEST(PlotScope, MarkersPlacedByTheProgramSnapAndEndADrag) {
    TPlotScope scope;
    const std::vector<double> x = Axis(10);
    scope.SetPoints(x);
    scope.Press(TPlotButton::Right, false, std::nullopt);  // off the axes: held, marker 1 where it was
    EXPECT_TRUE(scope.Held());
    EXPECT_TRUE(scope.Markers.One());
    EXPECT_EQ(scope.Markers.X1, 0);
    scope.PlaceMarkers(3.4, 12);
    EXPECT_FALSE(scope.Held());
    EXPECT_TRUE(scope.Markers.Two());
    EXPECT_EQ(scope.Markers.X1, 3);
    EXPECT_EQ(scope.Markers.X2, 10);
    scope.PlaceMarkers(5.6, std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(scope.Markers.One());
    EXPECT_EQ(scope.Markers.X1, 6);
    scope.HideMarkers();
    EXPECT_FALSE(scope.Markers.Visible1);
    EXPECT_FALSE(scope.Markers.Visible2);
}

// Zooming in stops at a span of a few points: beyond it the plot would show less than a bin, and
// soon nothing at all. Every way of zooming stops there; zooming out and undo still work.
TEST(PlotScope, ZoomingInStopsAtAFewPoints) {
    // A spectrum's axis: 16384 points 0.125 kHz apart.
    std::vector<double> x(16384);
    for (size_t i = 0; i < x.size(); ++i) x[i] = -1024 + 0.125 * static_cast<double>(i);
    TPlotScope scope;
    EXPECT_EQ(scope.MinSpan(), 0);  // nothing drawn: no floor
    ASSERT_TRUE(scope.SetPoints(x));
    const double floor = TPlotScope::kMinViewPoints * 0.125;
    EXPECT_DOUBLE_EQ(scope.MinSpan(), floor);
    auto span = [&] { return scope.View().Upper - scope.View().Lower; };

    for (int press = 0; press < 40; ++press) scope.Zoom(0.5);
    EXPECT_NEAR(span(), floor, 1e-9);
    EXPECT_NEAR((scope.View().Lower + scope.View().Upper) / 2, (x.front() + x.back()) / 2, 1e-9);
    // Every press past the floor left no step: undo goes back through the real ones only.
    int steps = 0;
    while (scope.Undo()) ++steps;
    EXPECT_EQ(steps, 11);  // 2047.875 kHz halved 10 times, then the floor
    EXPECT_EQ(scope.View(), (TAxisRange{x.front(), x.back()}));

    // The wheel keeps its point on the axis until the floor, and stops there.
    for (int notch = 0; notch < 200; ++notch) scope.ZoomAt(100, 0.8);
    EXPECT_NEAR(span(), floor, 1e-9);
    EXPECT_LE(scope.View().Lower, 100);
    EXPECT_GE(scope.View().Upper, 100);
    // A selection narrower than the floor is widened about its middle, when the view is wider.
    scope.ResetZoom();
    ASSERT_TRUE(scope.ZoomTo({10, 10.25}));
    EXPECT_NEAR(scope.View().Lower, 10.125 - floor / 2, 1e-9);
    EXPECT_NEAR(scope.View().Upper, 10.125 + floor / 2, 1e-9);
    EXPECT_FALSE(scope.ZoomTo({10, 10.5}));
    EXPECT_NEAR(scope.View().Lower, 10.125 - floor / 2, 1e-9);
    scope.Zoom(2);
    EXPECT_NEAR(span(), 2 * floor, 1e-9);
}

}  // namespace
