// The cursor wrap of mouse look, for a form at (100, 50) with an 800 x 600 client area.
#include "kestrel/CursorWrap.h"

#include <gtest/gtest.h>

namespace {

struct TWrapCase {
    const char* What;
    platform::TPoint Cursor;
    // Empty when the cursor stays where it is.
    std::optional<platform::TPoint> Moved;
};

TEST(WrapCursor, EdgeBandsJumpToTheOppositeSide) {
    using platform::TPoint;
    // The limits are 15 pixels inside the left, right and bottom edges and 35 below the top. A
    // jump lands two pixels inside the opposite limit, so it doesn't trigger a jump back: 883 is
    // below 885. One call moves one axis only, hence y stays 60 in the first corner.
    const TWrapCase cases[] = {
        {"left band", {114, 300}, TPoint{883, 300}},
        {"left edge of the inside", {115, 300}, std::nullopt},
        {"right band", {886, 300}, TPoint{117, 300}},
        {"right edge of the inside", {885, 300}, std::nullopt},
        {"top band", {500, 84}, TPoint{500, 633}},
        {"top edge of the inside", {500, 85}, std::nullopt},
        {"bottom band", {500, 636}, TPoint{500, 87}},
        {"bottom edge of the inside", {500, 635}, std::nullopt},
        {"corner: the left rule comes first", {110, 60}, TPoint{883, 60}},
        {"corner: the right rule before the bottom", {890, 640}, TPoint{117, 640}},
    };
    for (const TWrapCase& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(WrapCursor(c.Cursor, 100, 50, 800, 600), c.Moved);
    }
}

} // namespace
