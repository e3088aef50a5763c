// Mouse look keeps the cursor inside the window: near an edge it jumps to the opposite side.
#pragma once

#include "platform/Forms.h"

#include <optional>

// Where the cursor at screen position Cursor is moved, for a form at screen position (Left, Top)
// with the given client size; nothing when it stays. The first rule that matches applies:
// left band -> 17 pixels inside the right edge, right band -> 17 inside the left edge, top band
// (below the caption) -> 17 above the bottom, bottom band -> 37 below the top.
std::optional<platform::TPoint> WrapCursor(platform::TPoint Cursor, int Left, int Top,
                                           int ClientWidth, int ClientHeight);
