// Drawing the overlay's geometry with the layer's own GL context, through the run-time binding:
// the OpenGL 2 renderer of Dear ImGui (client-side arrays, scissored triangles), textures for the
// font atlas and pictures, clearing and reading back the window's back buffer.
#pragma once

#include <cstdint>
#include <vector>

struct ImDrawData;

namespace platform {

void RenderOverlayDrawData(ImDrawData* drawData);

// A linear-filtered RGBA texture (top row first); 0 when the binding is not loaded.
unsigned CreateOverlayTexture(int width, int height, const uint8_t* rgba);
void DeleteOverlayTexture(unsigned texture);

// Clears the whole back buffer to the colour (0-255 components).
void ClearOverlay(int width, int height, uint8_t red, uint8_t green, uint8_t blue);

// The back buffer's width x height pixels from the bottom left, as RGBA rows top row first.
std::vector<uint8_t> ReadBackBuffer(int width, int height);

} // namespace platform
