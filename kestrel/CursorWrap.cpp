/*
 * Landing points lie two pixels clear of the opposite band, so a jump does not bounce back: with
 * Left 100 and ClientWidth 800, x 110 becomes 883, below the limit 885.
 */
#include "kestrel/CursorWrap.h"

std::optional<platform::TPoint> WrapCursor(platform::TPoint Cursor, int Left, int Top,
                                           int ClientWidth, int ClientHeight) {
    const int x = Cursor.X, y = Cursor.Y;
    if (x < Left + 15) return platform::TPoint{Left + ClientWidth - 17, y};
    if (x > Left + ClientWidth - 15) return platform::TPoint{Left + 17, y};
    if (y < Top + 35) return platform::TPoint{x, Top + ClientHeight - 17};
    if (y > Top + ClientHeight - 15) return platform::TPoint{x, Top + 37};
    return std::nullopt;
}
