// The pictures of the viewer's toolbar buttons, drawn in code (16 x 16, RGBA).
#pragma once

#include "platform/Controls.h"

platform::TPicture OpenGlyph();     // an open folder
platform::TPicture DrawModeGlyph(); // a triangle, half filled, half wireframe
platform::TPicture SequenceGlyph(); // a strip of film
