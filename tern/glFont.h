// glFont: text in an OpenGL frame from bitmap characters. MakeFontLists builds one display list
// per character code 0-255 from a face, bold, 11 pixels high; a list draws its character with
// its origin (the left end of its baseline) at the raster position and moves the raster position
// right by the character's advance. PrintText places the raster position and calls the lists
// of a text's bytes (ANSI codes).
//
//     MakeFontLists(FontBase, "Arial");   // once, with the context current
//     BeginText();
//     PrintText(FontBase, "12:00:00", 230, 240);
//     EndText();
#pragma once

#include "render/OpenGL.h"
#include "tern/GlyphBitmaps.h"

#include <string>

// Reserves 256 display lists into FontBase and builds the characters of the face that matches
// FaceName into them (see MatchFontFace). Needs a current context. Raises EFontError naming the
// face when there is no font to build from; no lists are reserved then.
void MakeFontLists(GLuint& FontBase, const std::string& FaceName);

// Saves every attribute group and turns lighting, depth testing, 2D texturing and blending off,
// so that text is drawn plain in the current colour. Pair with EndText.
void BeginText();

// Draws Text with the lists from FontBase, its first character's origin at the raster position
// (X, Y) of the current projection and modelview. One list per byte, as unsigned codes.
void PrintText(GLuint FontBase, const std::string& Text, float X, float Y);

// Restores the attributes saved by BeginText.
void EndText();
