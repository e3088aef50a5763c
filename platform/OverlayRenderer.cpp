// The overlay's geometry and textures through the run-time GL binding.
#include "platform/OverlayRenderer.h"

#include "render/OpenGL.h"

#include <algorithm>
#include <cstddef>
#include <imgui.h>

namespace platform {

namespace {
void SetupRenderState(ImDrawData* drawData, int fbWidth, int fbHeight) {
    gl::Enable(GL_BLEND);
    gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl::Disable(GL_CULL_FACE);
    gl::Disable(GL_DEPTH_TEST);
    gl::Disable(GL_STENCIL_TEST);
    gl::Disable(GL_LIGHTING);
    gl::Disable(GL_COLOR_MATERIAL);
    gl::Enable(GL_SCISSOR_TEST);
    gl::EnableClientState(GL_VERTEX_ARRAY);
    gl::EnableClientState(GL_TEXTURE_COORD_ARRAY);
    gl::EnableClientState(GL_COLOR_ARRAY);
    gl::DisableClientState(GL_NORMAL_ARRAY);
    gl::Enable(GL_TEXTURE_2D);
    gl::PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    gl::ShadeModel(GL_SMOOTH);
    gl::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    gl::Viewport(0, 0, fbWidth, fbHeight);
    gl::MatrixMode(GL_PROJECTION);
    gl::PushMatrix();
    gl::LoadIdentity();
    gl::Ortho(drawData->DisplayPos.x, drawData->DisplayPos.x + drawData->DisplaySize.x,
              drawData->DisplayPos.y + drawData->DisplaySize.y, drawData->DisplayPos.y, -1.0, 1.0);
    gl::MatrixMode(GL_MODELVIEW);
    gl::PushMatrix();
    gl::LoadIdentity();
}
} // namespace

void RenderOverlayDrawData(ImDrawData* drawData) {
    if (!gl::DrawElements) return;
    const int fbWidth = static_cast<int>(drawData->DisplaySize.x * drawData->FramebufferScale.x);
    const int fbHeight = static_cast<int>(drawData->DisplaySize.y * drawData->FramebufferScale.y);
    if (fbWidth <= 0 || fbHeight <= 0) return;

    // The overlay's context is its own, but keep what the renderer changes as it was found.
    GLint lastTexture = 0, lastPolygonMode[2] = {GL_FILL, GL_FILL}, lastViewport[4] = {};
    GLint lastScissor[4] = {}, lastShadeModel = GL_SMOOTH, lastTexEnvMode = GL_MODULATE;
    gl::GetIntegerv(GL_TEXTURE_BINDING_2D, &lastTexture);
    gl::GetIntegerv(GL_POLYGON_MODE, lastPolygonMode);
    gl::GetIntegerv(GL_VIEWPORT, lastViewport);
    gl::GetIntegerv(GL_SCISSOR_BOX, lastScissor);
    gl::GetIntegerv(GL_SHADE_MODEL, &lastShadeModel);
    gl::GetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &lastTexEnvMode);
    gl::PushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TRANSFORM_BIT);

    SetupRenderState(drawData, fbWidth, fbHeight);
    const ImVec2 clipOff = drawData->DisplayPos;
    const ImVec2 clipScale = drawData->FramebufferScale;
    for (int n = 0; n < drawData->CmdListsCount; ++n) {
        const ImDrawList* list = drawData->CmdLists[n];
        const char* vertices = reinterpret_cast<const char*>(list->VtxBuffer.Data);
        const ImDrawIdx* indices = list->IdxBuffer.Data;
        gl::VertexPointer(2, GL_FLOAT, sizeof(ImDrawVert), vertices + offsetof(ImDrawVert, pos));
        gl::TexCoordPointer(2, GL_FLOAT, sizeof(ImDrawVert), vertices + offsetof(ImDrawVert, uv));
        gl::ColorPointer(4, GL_UNSIGNED_BYTE, sizeof(ImDrawVert),
                         vertices + offsetof(ImDrawVert, col));
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback) {
                if (cmd.UserCallback == ImDrawCallback_ResetRenderState)
                    SetupRenderState(drawData, fbWidth, fbHeight);
                else
                    cmd.UserCallback(list, &cmd);
                continue;
            }
            const ImVec2 clipMin((cmd.ClipRect.x - clipOff.x) * clipScale.x,
                                 (cmd.ClipRect.y - clipOff.y) * clipScale.y);
            const ImVec2 clipMax((cmd.ClipRect.z - clipOff.x) * clipScale.x,
                                 (cmd.ClipRect.w - clipOff.y) * clipScale.y);
            if (clipMax.x <= clipMin.x || clipMax.y <= clipMin.y) continue;
            gl::Scissor(static_cast<int>(clipMin.x), static_cast<int>(fbHeight - clipMax.y),
                        static_cast<int>(clipMax.x - clipMin.x),
                        static_cast<int>(clipMax.y - clipMin.y));
            gl::BindTexture(GL_TEXTURE_2D,
                            static_cast<GLuint>(reinterpret_cast<intptr_t>(cmd.GetTexID())));
            gl::DrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount),
                             sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                             indices + cmd.IdxOffset);
        }
    }

    gl::DisableClientState(GL_COLOR_ARRAY);
    gl::DisableClientState(GL_TEXTURE_COORD_ARRAY);
    gl::DisableClientState(GL_VERTEX_ARRAY);
    gl::BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(lastTexture));
    gl::MatrixMode(GL_MODELVIEW);
    gl::PopMatrix();
    gl::MatrixMode(GL_PROJECTION);
    gl::PopMatrix();
    gl::PopAttrib();
    gl::PolygonMode(GL_FRONT, static_cast<GLenum>(lastPolygonMode[0]));
    gl::PolygonMode(GL_BACK, static_cast<GLenum>(lastPolygonMode[1]));
    gl::Viewport(lastViewport[0], lastViewport[1], lastViewport[2], lastViewport[3]);
    gl::Scissor(lastScissor[0], lastScissor[1], lastScissor[2], lastScissor[3]);
    gl::ShadeModel(static_cast<GLenum>(lastShadeModel));
    gl::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, lastTexEnvMode);
}

unsigned CreateOverlayTexture(int width, int height, const uint8_t* rgba) {
    if (!gl::GenTextures || width <= 0 || height <= 0) return 0;
    GLint lastTexture = 0;
    gl::GetIntegerv(GL_TEXTURE_BINDING_2D, &lastTexture);
    GLuint texture = 0;
    gl::GenTextures(1, &texture);
    gl::BindTexture(GL_TEXTURE_2D, texture);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    gl::BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(lastTexture));
    return texture;
}

void DeleteOverlayTexture(unsigned texture) {
    if (texture && gl::DeleteTextures) gl::DeleteTextures(1, &texture);
}

void ClearOverlay(int width, int height, uint8_t red, uint8_t green, uint8_t blue) {
    if (!gl::Clear) return;
    gl::Viewport(0, 0, width, height);
    gl::Disable(GL_SCISSOR_TEST);
    gl::ClearColor(red / 255.0f, green / 255.0f, blue / 255.0f, 1.0f);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

std::vector<uint8_t> ReadBackBuffer(int width, int height) {
    std::vector<uint8_t> top(static_cast<size_t>(std::max(width, 0)) * std::max(height, 0) * 4);
    if (!gl::ReadPixels || top.empty()) return top;
    std::vector<uint8_t> rows(top.size());
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::PixelStorei(GL_PACK_ROW_LENGTH, 0);
    gl::ReadBuffer(GL_BACK);
    gl::ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    const size_t stride = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(y * stride), stride,
                    top.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * stride));
    return top;
}

} // namespace platform
