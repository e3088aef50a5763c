// The overlay's geometry and textures through the run-time GL binding.
#include "platform/OverlayRenderer.h"

#include "render/OpenGL.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <imgui.h>
#include <tuple>

namespace platform {

namespace {
// The scissor box (x, y from the bottom, width, height) a command is drawn with; false when it
// draws nothing.
bool ScissorBox(const ImDrawData& drawData, const ImDrawCmd& cmd, int fbHeight, GLint box[4]) {
    // ImGui clip rectangles have y running down and lie in display coordinates, while glScissor
    // counts from the bottom in framebuffer pixels. With no offset, scale 1 and a height of 600,
    // the clip (10, 20)-(110, 50) becomes the box 10, 550, 100, 30.
    const ImVec2 clipOff = drawData.DisplayPos;
    const ImVec2 clipScale = drawData.FramebufferScale;
    const ImVec2 clipMin((cmd.ClipRect.x - clipOff.x) * clipScale.x,
                         (cmd.ClipRect.y - clipOff.y) * clipScale.y);
    const ImVec2 clipMax((cmd.ClipRect.z - clipOff.x) * clipScale.x,
                         (cmd.ClipRect.w - clipOff.y) * clipScale.y);
    // An empty or inverted clip leaves box unwritten, so callers must skip the command. A negative
    // width or height would also be a GL error.
    if (clipMax.x <= clipMin.x || clipMax.y <= clipMin.y) return false;
    box[0] = static_cast<int>(clipMin.x);
    box[1] = static_cast<int>(fbHeight - clipMax.y);
    box[2] = static_cast<int>(clipMax.x - clipMin.x);
    box[3] = static_cast<int>(clipMax.y - clipMin.y);
    return true;
}

// Saves no attributes itself: RenderOverlayDrawData reads and pushes what this changes before
// calling it. It leaves the modelview stack selected.
void SetupRenderState(ImDrawData* drawData, int fbWidth, int fbHeight) {
    gl::Enable(GL_BLEND);
    gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The projection below turns y upside down, which reverses the winding of triangles, so
    // culling could drop them.
    gl::Disable(GL_CULL_FACE);
    gl::Disable(GL_DEPTH_TEST);
    gl::Disable(GL_STENCIL_TEST);
    // With lighting on, the vertex colours would not be used as they are.
    gl::Disable(GL_LIGHTING);
    gl::Disable(GL_COLOR_MATERIAL);
    gl::Enable(GL_SCISSOR_TEST);
    gl::EnableClientState(GL_VERTEX_ARRAY);
    gl::EnableClientState(GL_TEXTURE_COORD_ARRAY);
    gl::EnableClientState(GL_COLOR_ARRAY);
    // A normal array left enabled would be read for every vertex through a pointer that has
    // nothing to do with this geometry.
    gl::DisableClientState(GL_NORMAL_ARRAY);
    gl::Enable(GL_TEXTURE_2D);
    gl::PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    gl::ShadeModel(GL_SMOOTH);
    // Texel times vertex colour: text takes its shape from the texture, and solid fills use a
    // white texel so that the vertex colour comes out unchanged.
    gl::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    gl::Viewport(0, 0, fbWidth, fbHeight);
    gl::MatrixMode(GL_PROJECTION);
    gl::PushMatrix();
    gl::LoadIdentity();
    // Bottom and top are given in reverse so that y runs down as in ImGui: for an 800 x 600
    // display at the origin, y = 0 is the top edge and y = 600 the bottom.
    gl::Ortho(drawData->DisplayPos.x, drawData->DisplayPos.x + drawData->DisplaySize.x,
              drawData->DisplayPos.y + drawData->DisplaySize.y, drawData->DisplayPos.y, -1.0, 1.0);
    gl::MatrixMode(GL_MODELVIEW);
    gl::PushMatrix();
    gl::LoadIdentity();
}
} // namespace

// Without pieces, every command is drawn in order. With pieces, as OpaqueCover lists them, only
// their triangles are drawn, clipped to the parts that must be fresh each frame; user callbacks
// are not run then, and OpaqueCover refuses draw data that has them.
void RenderOverlayDrawData(ImDrawData* drawData, const std::vector<TOverlayPiece>* pieces) {
    if (!gl::DrawElements) return;
    const int fbWidth = static_cast<int>(drawData->DisplaySize.x * drawData->FramebufferScale.x);
    const int fbHeight = static_cast<int>(drawData->DisplaySize.y * drawData->FramebufferScale.y);
    if (fbWidth <= 0 || fbHeight <= 0) return;

    // The overlay's context is its own, but keep what the renderer changes as it was found.
    GLint lastTexture = 0, lastPolygonMode[2] = {GL_FILL, GL_FILL}, lastViewport[4] = {};
    GLint lastScissor[4] = {}, lastShadeModel = GL_SMOOTH, lastTexEnvMode = GL_MODULATE;
    // These values lie outside the attribute groups pushed below, so they are read one by one here
    // and set again at the end.
    gl::GetIntegerv(GL_TEXTURE_BINDING_2D, &lastTexture);
    // This query returns two values, front and back, hence the array.
    gl::GetIntegerv(GL_POLYGON_MODE, lastPolygonMode);
    gl::GetIntegerv(GL_VIEWPORT, lastViewport);
    gl::GetIntegerv(GL_SCISSOR_BOX, lastScissor);
    gl::GetIntegerv(GL_SHADE_MODEL, &lastShadeModel);
    gl::GetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &lastTexEnvMode);
    gl::PushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TRANSFORM_BIT);

    SetupRenderState(drawData, fbWidth, fbHeight);
    const GLenum indexType = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    // The pointers are addresses in client memory, set anew for each list since each has its own
    // vertex buffer. With a buffer object bound, GL would take them as offsets into it;
    // TBorrowedState unbinds the program's for that reason.
    auto usePointers = [](const ImDrawList* list) {
        const char* vertices = reinterpret_cast<const char*>(list->VtxBuffer.Data);
        gl::VertexPointer(2, GL_FLOAT, sizeof(ImDrawVert), vertices + offsetof(ImDrawVert, pos));
        gl::TexCoordPointer(2, GL_FLOAT, sizeof(ImDrawVert), vertices + offsetof(ImDrawVert, uv));
        gl::ColorPointer(4, GL_UNSIGNED_BYTE, sizeof(ImDrawVert),
                         vertices + offsetof(ImDrawVert, col));
    };
    // One scissor box and texture for each run of pieces of a command, and one call for each run
    // of triangles that follow one another: a change of either costs llvmpipe a copy of its
    // whole shading state.
    for (size_t p = 0; pieces && p < pieces->size();) {
        // A run is made of neighbouring pieces with the same list and command, so one texture
        // serves them all.
        const TOverlayPiece& first = (*pieces)[p];
        TOverlayRect box = first.Scissor;
        size_t end = p + 1;
        for (; end < pieces->size() && (*pieces)[end].List == first.List &&
               (*pieces)[end].Command == first.Command;
             ++end) {
            const TOverlayRect& r = (*pieces)[end].Scissor;
            // The union may also take in pixels between the pieces. Those that these triangles
            // touch there lie under the opaque rectangles, and the kept pixels shown afterwards
            // cover them.
            box = {std::min(box.Left, r.Left), std::min(box.Top, r.Top),
                   std::max(box.Right, r.Right), std::max(box.Bottom, r.Bottom)};
        }
        const ImDrawList* list = drawData->CmdLists[first.List];
        const ImDrawCmd& cmd = list->CmdBuffer[first.Command];
        usePointers(list);
        // Pieces count rows from the top, GL from the bottom: at height 600, rows 20 to 50 give y
        // = 550 and height 30.
        gl::Scissor(box.Left, fbHeight - box.Bottom, box.Right - box.Left, box.Bottom - box.Top);
        gl::BindTexture(GL_TEXTURE_2D,
                        static_cast<GLuint>(reinterpret_cast<intptr_t>(cmd.GetTexID())));
        while (p < end) {
            // Pieces of one triangle come together.
            const unsigned from = (*pieces)[p].First;
            // A piece extends the run when it is of the same triangle (First == to - 3) or the
            // next one (First == to). Firsts 0, 0, 3, 9 give one call for indices 0 to 5 and
            // another for 9 to 11; the triangle at 6 has no piece and is left out.
            unsigned to = from + 3;
            for (++p; p < end && ((*pieces)[p].First == to - 3 || (*pieces)[p].First == to); ++p)
                to = (*pieces)[p].First + 3;
            // First counts from the start of the command's indices, so the command's own offset is
            // added.
            gl::DrawElements(GL_TRIANGLES, static_cast<GLsizei>(to - from), indexType,
                             list->IdxBuffer.Data + cmd.IdxOffset + from);
        }
    }
    for (int n = 0; !pieces && n < drawData->CmdListsCount; ++n) {
        const ImDrawList* list = drawData->CmdLists[n];
        usePointers(list);
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            // The reset value is a marker that asks for the render state to be set up again, so it
            // is compared and not called. Other callbacks may draw what they like, and none of
            // them has triangles to draw here.
            if (cmd.UserCallback) {
                if (cmd.UserCallback == ImDrawCallback_ResetRenderState)
                    SetupRenderState(drawData, fbWidth, fbHeight);
                else
                    cmd.UserCallback(list, &cmd);
                continue;
            }
            GLint box[4];
            if (!ScissorBox(*drawData, cmd, fbHeight, box)) continue;
            gl::Scissor(box[0], box[1], box[2], box[3]);
            // The texture id carries the GL texture name itself, widened to a pointer.
            gl::BindTexture(GL_TEXTURE_2D,
                            static_cast<GLuint>(reinterpret_cast<intptr_t>(cmd.GetTexID())));
            gl::DrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount), indexType,
                             list->IdxBuffer.Data + cmd.IdxOffset);
        }
    }

    gl::DisableClientState(GL_COLOR_ARRAY);
    gl::DisableClientState(GL_TEXTURE_COORD_ARRAY);
    gl::DisableClientState(GL_VERTEX_ARRAY);
    gl::BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(lastTexture));
    // The matrix stacks are not part of the pushed attributes, so each is popped by hand. This
    // comes before PopAttrib, which brings back the matrix mode that was current at the start.
    gl::MatrixMode(GL_MODELVIEW);
    gl::PopMatrix();
    gl::MatrixMode(GL_PROJECTION);
    gl::PopMatrix();
    gl::PopAttrib();
    // Front and back are set apart because they may have differed.
    gl::PolygonMode(GL_FRONT, static_cast<GLenum>(lastPolygonMode[0]));
    gl::PolygonMode(GL_BACK, static_cast<GLenum>(lastPolygonMode[1]));
    gl::Viewport(lastViewport[0], lastViewport[1], lastViewport[2], lastViewport[3]);
    gl::Scissor(lastScissor[0], lastScissor[1], lastScissor[2], lastScissor[3]);
    gl::ShadeModel(static_cast<GLenum>(lastShadeModel));
    gl::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, lastTexEnvMode);
}

namespace {
// Rectangles count from the top left, with Right and Bottom exclusive. When a and b do not meet,
// the result is inverted or has no area, which Empty recognises.
TOverlayRect Intersect(TOverlayRect a, const TOverlayRect& b) {
    a.Left = std::max(a.Left, b.Left);
    a.Top = std::max(a.Top, b.Top);
    a.Right = std::min(a.Right, b.Right);
    a.Bottom = std::min(a.Bottom, b.Bottom);
    return a;
}

// Rectangles that only share an edge have an empty intersection, so neighbours do not count as
// overlapping.
bool Empty(const TOverlayRect& r) {
    return r.Right <= r.Left || r.Bottom <= r.Top;
}

// Appends the parts of p outside r.
void Subtract(const TOverlayRect& p, const TOverlayRect& r, std::vector<TOverlayRect>& out) {
    const TOverlayRect common = Intersect(p, r);
    if (Empty(common)) {
        out.push_back(p);
        return;
    }
    // Full-width strips above and below the common part, then what is left of it and right of it,
    // so the four never overlap. Taking (3, 3)-(7, 7) from (0, 0)-(10, 10) leaves areas 30, 30, 12
    // and 12, which is 100 less 16.
    const TOverlayRect around[4] = {{p.Left, p.Top, p.Right, common.Top},
                                    {p.Left, common.Bottom, p.Right, p.Bottom},
                                    {p.Left, common.Top, common.Left, common.Bottom},
                                    {common.Right, common.Top, p.Right, common.Bottom}};
    // Strips without area are dropped; when r covers p, nothing is appended at all.
    for (const TOverlayRect& q : around)
        if (!Empty(q)) out.push_back(q);
}

// More parts drawn again than this: the controls are drawn whole each frame.
constexpr size_t MaxPieces = 64;

// An edge on a whole coordinate runs between pixel centres, so there is no doubt which pixels a
// rectangle with such edges fills.
bool Whole(float value) {
    return value == std::floor(value);
}

// The pixels whose centres lie in [x0, x1] x [y0, y1] (a superset of those a triangle with that
// bounding box covers).
TOverlayRect CentresIn(float x0, float y0, float x1, float y1) {
    // Both ends count as inside, since a centre exactly on an edge may be drawn. From 2.5 to 4.5
    // gives pixels 2, 3 and 4 (Left 2, Right 5); from 2.6 to 4.4 gives pixel 3 alone. A triangle
    // that fits between centres gives an empty rectangle.
    return {static_cast<int>(std::ceil(x0 - 0.5f)), static_cast<int>(std::ceil(y0 - 0.5f)),
            static_cast<int>(std::floor(x1 - 0.5f)) + 1,
            static_cast<int>(std::floor(y1 - 0.5f)) + 1};
}

void Append(std::vector<uint8_t>& key, const void* bytes, size_t size) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    key.insert(key.end(), p, p + size);
}

// The value goes in as raw bytes, so T must have no padding: stray bytes there could make equal
// values look different.
template <typename T> void Append(std::vector<uint8_t>& key, const T& value) {
    Append(key, &value, sizeof value);
}
} // namespace

// Sorts the draw data into opaque rectangles, whose pixels can be kept from frame to frame, and
// pieces of all other triangles that stick out of them. False means that this frame cannot be
// kept; cover may then be partly filled and must not be used.
bool OpaqueCover(const ImDrawData& drawData, void* font, float whiteU, float whiteV,
                 TOverlayCover& cover) {
    cover = {};
    const int fbWidth = static_cast<int>(drawData.DisplaySize.x);
    const int fbHeight = static_cast<int>(drawData.DisplaySize.y);
    // The work below takes vertex coordinates for window pixels, which holds only with the origin
    // at 0 and a scale of 1.
    if (drawData.DisplayPos.x != 0 || drawData.DisplayPos.y != 0 ||
        drawData.FramebufferScale.x != 1 || drawData.FramebufferScale.y != 1 || fbWidth <= 0 ||
        fbHeight <= 0)
        return false;
    const TOverlayRect window{0, 0, fbWidth, fbHeight};
    // The triangles that are not such rectangles, with the pixels they may draw.
    std::vector<TOverlayPiece> others;
    for (int n = 0; n < drawData.CmdListsCount; ++n) {
        const ImDrawList& list = *drawData.CmdLists[n];
        for (int c = 0; c < list.CmdBuffer.Size; ++c) {
            const ImDrawCmd& cmd = list.CmdBuffer[c];
            // What a callback draws cannot be told from the vertices, so nothing can be said about
            // the pixels.
            if (cmd.UserCallback) return false;
            GLint box[4];
            if (!ScissorBox(drawData, cmd, fbHeight, box)) continue;
            // Turns the GL box back into rows from the top and cuts it to the window: box 10, 550,
            // 100, 30 at height 600 is rows 20 to 50 again.
            const TOverlayRect scissor = Intersect(
                {box[0], fbHeight - box[1] - box[3], box[0] + box[2], fbHeight - box[1]}, window);
            const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset;
            const ImDrawVert* vtx = list.VtxBuffer.Data;
            for (unsigned t = 0; t + 3 <= cmd.ElemCount; t += 3) {
                // A filled rectangle: corners a, (c.x, a.y), c, (a.x, c.y) as two triangles.
                if (t + 6 <= cmd.ElemCount && idx[t + 3] == idx[t] && idx[t + 4] == idx[t + 2]) {
                    // The two triangles share the first and third corner, as in the indices 0, 1,
                    // 2, 0, 2, 3, so the fourth corner is the last index of the six.
                    const ImDrawVert* v[4] = {&vtx[idx[t]], &vtx[idx[t + 1]], &vtx[idx[t + 2]],
                                              &vtx[idx[t + 5]]};
                    // The colour is certain only for the font texture's white texel, with one
                    // colour at all four corners. Full alpha makes blending replace what lay
                    // below, and whole coordinates leave no doubtful edge pixels.
                    bool solid = cmd.GetTexID() == font;
                    for (const ImDrawVert* w : v)
                        solid = solid && w->uv.x == whiteU && w->uv.y == whiteV &&
                                w->col == v[0]->col &&
                                (w->col >> IM_COL32_A_SHIFT & 0xFF) == 0xFF && Whole(w->pos.x) &&
                                Whole(w->pos.y);
                    // The edges must run level, upright, level, upright, which rules out slanted
                    // shapes. A rectangle that starts with its upright edge fails too and is
                    // handled as two ordinary triangles, which costs more drawing but stays
                    // correct.
                    solid = solid && v[0]->pos.y == v[1]->pos.y && v[1]->pos.x == v[2]->pos.x &&
                            v[2]->pos.y == v[3]->pos.y && v[3]->pos.x == v[0]->pos.x;
                    if (solid) {
                        // The first and third corner may be any two opposite ones, hence min and
                        // max; the casts lose nothing as the coordinates are whole.
                        const TOverlayRect r =
                            Intersect({static_cast<int>(std::min(v[0]->pos.x, v[2]->pos.x)),
                                       static_cast<int>(std::min(v[0]->pos.y, v[2]->pos.y)),
                                       static_cast<int>(std::max(v[0]->pos.x, v[2]->pos.x)),
                                       static_cast<int>(std::max(v[0]->pos.y, v[2]->pos.y))},
                                      scissor);
                        if (!Empty(r)) cover.Rects.push_back(r);
                        // With the loop's own step this passes all six indices, also when the
                        // rectangle was clipped away entirely.
                        t += 3;
                        continue;
                    }
                }
                // The third corner is named d because c is the command's index here.
                const ImVec2 a = vtx[idx[t]].pos, b = vtx[idx[t + 1]].pos, d = vtx[idx[t + 2]].pos;
                const TOverlayRect drawn =
                    Intersect(CentresIn(std::min({a.x, b.x, d.x}), std::min({a.y, b.y, d.y}),
                                        std::max({a.x, b.x, d.x}), std::max({a.y, b.y, d.y})),
                              scissor);
                // The triangle's start t is relative to the command, as RenderOverlayDrawData
                // expects of First.
                if (!Empty(drawn)) others.push_back({n, c, t, drawn});
            }
        }
    }
    // Without an opaque rectangle no pixel is independent of the program's frame, so there is
    // nothing to keep.
    if (cover.Rects.empty()) return false;
    // A pixel a rectangle fills does not depend on what lay below it, nor does anything drawn on
    // it later. The parts of other triangles outside every rectangle are drawn again each frame,
    // in their order, clipped to those parts.
    for (const TOverlayPiece& other : others) {
        // Starts with all the triangle may draw and takes away one rectangle after another. A
        // triangle that lies wholly inside them ends with no parts and is not drawn again.
        std::vector<TOverlayRect> parts{other.Scissor};
        for (const TOverlayRect& r : cover.Rects) {
            std::vector<TOverlayRect> left;
            for (const TOverlayRect& p : parts)
                Subtract(p, r, left);
            parts.swap(left);
        }
        // The parts of a triangle are added one after another and triangles keep their drawing
        // order; RenderOverlayDrawData relies on both when it joins pieces into runs.
        for (const TOverlayRect& p : parts)
            cover.Outside.push_back({other.List, other.Command, other.First, p});
        // Checked after each triangle so that the work ends early: 64 pieces are accepted, 65 are
        // not.
        if (cover.Outside.size() > MaxPieces) return false;
    }
    return true;
}

// Two frames with equal keys have the same geometry, clips and textures. The draw data only names
// its textures, so the generation must change whenever one of them is made or deleted.
void DrawDataKey(const ImDrawData& drawData, uint64_t generation, std::vector<uint8_t>& key) {
    // Vertices are compared as they lie in memory: nothing but their fields.
    static_assert(sizeof(ImDrawVert) == sizeof(ImVec2) * 2 + sizeof(ImU32));
    // Clearing keeps the storage, so a key vector used again for each frame seldom has to
    // allocate.
    key.clear();
    Append(key, generation);
    Append(key, drawData.DisplayPos);
    Append(key, drawData.DisplaySize);
    Append(key, drawData.FramebufferScale);
    for (int n = 0; n < drawData.CmdListsCount; ++n) {
        const ImDrawList& list = *drawData.CmdLists[n];
        // Counts go in before the contents, so that bytes of one list cannot be mistaken for those
        // of the next.
        Append(key, list.CmdBuffer.Size);
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            // The command's fields are added one by one; copying the whole structure could bring
            // in padding bytes.
            Append(key, cmd.ClipRect);
            Append(key, cmd.GetTexID());
            Append(key, cmd.VtxOffset);
            Append(key, cmd.IdxOffset);
            Append(key, cmd.ElemCount);
            Append(key, cmd.UserCallback);
        }
        Append(key, list.VtxBuffer.Size);
        Append(key, list.VtxBuffer.Data,
               static_cast<size_t>(list.VtxBuffer.Size) * sizeof(ImDrawVert));
        Append(key, list.IdxBuffer.Size);
        Append(key, list.IdxBuffer.Data,
               static_cast<size_t>(list.IdxBuffer.Size) * sizeof(ImDrawIdx));
    }
}

// The result covers the same pixels as the input with none of them twice, in few rectangles. (0,
// 0)-(10, 10) and (5, 0)-(15, 10) first give the parts (0, 0)-(10, 10) and (10, 0)-(15, 10), then
// the single (0, 0)-(15, 10).
std::vector<TOverlayRect> DisjointRects(const std::vector<TOverlayRect>& rects) {
    // Each rectangle less those before it, then rows of equal extent joined side by side.
    std::vector<TOverlayRect> parts;
    for (const TOverlayRect& rect : rects) {
        if (Empty(rect)) continue;
        std::vector<TOverlayRect> left{rect};
        // Comparing with the parts found so far is enough: together they cover every earlier
        // rectangle.
        for (const TOverlayRect& earlier : parts) {
            std::vector<TOverlayRect> next;
            for (const TOverlayRect& p : left)
                Subtract(p, earlier, next);
            left.swap(next);
        }
        // Added only after the loop over parts, since inserting during it would invalidate its
        // iterators.
        parts.insert(parts.end(), left.begin(), left.end());
    }
    // This order puts parts with the same top and bottom next to each other from left to right, so
    // the joining below needs to look only at the last one.
    std::sort(parts.begin(), parts.end(), [](const TOverlayRect& a, const TOverlayRect& b) {
        return std::tie(a.Top, a.Bottom, a.Left) < std::tie(b.Top, b.Bottom, b.Left);
    });
    std::vector<TOverlayRect> joined;
    for (const TOverlayRect& p : parts) {
        if (!joined.empty()) {
            TOverlayRect& last = joined.back();
            // Parts never overlap, so within a row the next one either starts where the last ends
            // or leaves a gap, and a gap must stay one.
            if (last.Top == p.Top && last.Bottom == p.Bottom && last.Right == p.Left) {
                last.Right = p.Right;
                continue;
            }
        }
        joined.push_back(p);
    }
    return joined;
}

// Copies the given rectangles from the back buffer into the texture, so the controls must have
// been drawn already and not yet swapped away. It leaves no 2D texture bound and the back buffer
// as the one read from. False when nothing was captured.
bool TOverlayCache::Capture(int width, int height, const std::vector<TOverlayRect>& rects) {
    Rects = DisjointRects(rects);
    // gl::Begin is not used here, but Show needs it: without it the captured pixels could not be
    // drawn.
    if (!gl::CopyTexSubImage2D || !gl::Begin || Rects.empty()) return false;
    // A texture that is large enough is used again, also after the window has become smaller.
    if (!Texture || TextureWidth < width || TextureHeight < height) {
        Release();
        // Doubling from 1 gives powers of two, which GL before 2.0 requires: a window of 800 x 600
        // gets a texture of 1024 x 1024.
        TextureWidth = TextureHeight = 1;
        while (TextureWidth < width)
            TextureWidth *= 2;
        while (TextureHeight < height)
            TextureHeight *= 2;
        gl::GenTextures(1, &Texture);
        gl::BindTexture(GL_TEXTURE_2D, Texture);
        // The default minifying filter needs mipmaps, and without them the texture would be
        // incomplete; nearest also returns the texels unmixed.
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // The storage starts with undefined contents. Only the rectangles copied below become
        // defined, and Show draws no others.
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, TextureWidth, TextureHeight, 0, GL_RGBA,
                       GL_UNSIGNED_BYTE, nullptr);
    }
    gl::BindTexture(GL_TEXTURE_2D, Texture);
    gl::ReadBuffer(GL_BACK);
    // Only the kept pixels; texture rows count from the bottom, as the window's do.
    for (const TOverlayRect& r : Rects)
        gl::CopyTexSubImage2D(GL_TEXTURE_2D, 0, r.Left, height - r.Bottom, r.Left,
                              height - r.Bottom, r.Right - r.Left, r.Bottom - r.Top);
    gl::BindTexture(GL_TEXTURE_2D, 0);
    return Texture != 0;
}

// Draws the captured rectangles at the place they were taken from. The height must be that of the
// capture, since it turns rows from the top into rows from the bottom.
void TOverlayCache::Show(int width, int height) const {
    if (!Texture || !gl::Begin) return;
    gl::PushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_VIEWPORT_BIT | GL_TRANSFORM_BIT);
    // The kept pixels are the finished result of blending and must replace what is there, not be
    // blended a second time.
    gl::Disable(GL_BLEND);
    gl::Disable(GL_SCISSOR_TEST);
    gl::Disable(GL_DEPTH_TEST);
    gl::Enable(GL_TEXTURE_2D);
    gl::BindTexture(GL_TEXTURE_2D, Texture);
    // The texel alone counts, whatever the current colour is.
    gl::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    gl::Viewport(0, 0, width, height);
    gl::MatrixMode(GL_PROJECTION);
    gl::PushMatrix();
    gl::LoadIdentity();
    // Here y runs up, unlike in SetupRenderState, so that window rows and texture rows count the
    // same way.
    gl::Ortho(0, width, 0, height, -1, 1);
    gl::MatrixMode(GL_MODELVIEW);
    gl::PushMatrix();
    gl::LoadIdentity();
    // Whole-pixel corners with texels of the same pixels: every pixel takes its own texel.
    const float su = 1.0f / static_cast<float>(TextureWidth);
    // In a texture 1024 wide, the centre of pixel column 10 falls on 10.5 / 1024, the middle of
    // texel 10. The divisor is the texture's size, not the window's.
    const float sv = 1.0f / static_cast<float>(TextureHeight);
    gl::Begin(GL_QUADS);
    for (const TOverlayRect& r : Rects) {
        const float x0 = static_cast<float>(r.Left), x1 = static_cast<float>(r.Right);
        const float y0 = static_cast<float>(height - r.Bottom);
        const float y1 = static_cast<float>(height - r.Top);
        gl::TexCoord2f(x0 * su, y0 * sv);
        gl::Vertex2f(x0, y0);
        gl::TexCoord2f(x1 * su, y0 * sv);
        gl::Vertex2f(x1, y0);
        gl::TexCoord2f(x1 * su, y1 * sv);
        gl::Vertex2f(x1, y1);
        gl::TexCoord2f(x0 * su, y1 * sv);
        gl::Vertex2f(x0, y1);
    }
    gl::End();
    // The modelview stack is still the selected one, so it is popped first; PopAttrib comes last
    // and restores the matrix mode.
    gl::PopMatrix();
    gl::MatrixMode(GL_PROJECTION);
    gl::PopMatrix();
    gl::BindTexture(GL_TEXTURE_2D, 0);
    gl::PopAttrib();
}

// The context that holds the texture must be current, or a texture of the same name in another
// context could be deleted.
void TOverlayCache::Release() {
    DeleteOverlayTexture(Texture);
    Forget();
}

// Drops the name without a GL call, for when the context may be gone. Show then draws nothing and
// the next Capture makes a new texture.
void TOverlayCache::Forget() {
    Texture = 0;
    TextureWidth = TextureHeight = 0;
}

// The context to be described must be current. What it finds decides which calls and constants
// TBorrowedState may use, as an unsupported one would raise a GL error or call a null pointer.
TOverlayContextInfo ReadOverlayContextInfo() {
    TOverlayContextInfo info;
    if (!gl::GetString || !gl::GetIntegerv) return info;
    // Version 1.0 is assumed when the string is missing, so that only extensions can then offer
    // more.
    int major = 1, minor = 0;
    if (const auto* version = reinterpret_cast<const char*>(gl::GetString(GL_VERSION)))
        std::sscanf(version, "%d.%d", &major, &minor);
    // The minor number counts only when the major ones are equal: 3.0 meets 2.1 although 0 is less
    // than 1.
    const auto atLeast = [&](int wantMajor, int wantMinor) {
        return major > wantMajor || (major == wantMajor && minor >= wantMinor);
    };
    GLboolean doubleBuffered = GL_FALSE;
    gl::GetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
    info.DoubleBuffered = doubleBuffered == GL_TRUE;
    gl::GetIntegerv(GL_MAX_CLIP_PLANES, &info.ClipPlanes);
    // Both entry points are needed, since TBorrowedState sets the server's and the client's active
    // unit together.
    if (gl::ActiveTextureARB && gl::ClientActiveTextureARB) {
        gl::GetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &info.TextureUnits);
        info.TextureUnits = std::max(info.TextureUnits, 1);
    }
    // A feature that became part of the core need not be listed as an extension any more, so
    // either one counts.
    info.Texture3D = atLeast(1, 2) || HasGLExtension("GL_EXT_texture3D");
    info.CubeMap = atLeast(1, 3) || HasGLExtension("GL_ARB_texture_cube_map");
    info.Rectangle = HasGLExtension("GL_ARB_texture_rectangle") ||
                     HasGLExtension("GL_NV_texture_rectangle") ||
                     HasGLExtension("GL_EXT_texture_rectangle");
    info.ColorSum = atLeast(1, 4) || HasGLExtension("GL_EXT_secondary_color");
    info.Multisample = atLeast(1, 3) || HasGLExtension("GL_ARB_multisample");
    info.LodBias = atLeast(1, 4) || HasGLExtension("GL_EXT_texture_lod_bias");
    info.VertexProgram = HasGLExtension("GL_ARB_vertex_program");
    info.FragmentProgram = HasGLExtension("GL_ARB_fragment_program");
    // Read only when the entry point exists, because TBorrowedState calls it once for each
    // attribute counted here.
    if (info.VertexProgram && gl::DisableVertexAttribArrayARB)
        gl::GetIntegerv(GL_MAX_VERTEX_ATTRIBS_ARB, &info.VertexAttribs);
    info.Shaders = gl::UseProgram && atLeast(2, 0);
    info.Buffers =
        gl::BindBufferARB && (atLeast(1, 5) || HasGLExtension("GL_ARB_vertex_buffer_object"));
    // Pixel buffers are bound with the same function as vertex buffers, so they need that support
    // first.
    info.PixelBuffers =
        info.Buffers && (atLeast(2, 1) || HasGLExtension("GL_ARB_pixel_buffer_object"));
    info.Framebuffers = gl::BindFramebufferEXT && HasGLExtension("GL_EXT_framebuffer_object");
    // Tells whether drawing and reading can have separate framebuffers, in which case both
    // bindings must be saved.
    info.ReadFramebuffer =
        info.Framebuffers && (atLeast(3, 0) || HasGLExtension("GL_EXT_framebuffer_blit"));
    // SDL_GL_GetProcAddress may return an address for a function the context does not support, so
    // the version or extension is checked first.
    if (atLeast(1, 4) || HasGLExtension("GL_ARB_imaging"))
        info.BlendEquation =
            reinterpret_cast<void (*)(unsigned)>(SDL_GL_GetProcAddress("glBlendEquation"));
    if (atLeast(3, 2) || HasGLExtension("GL_ARB_sync")) {
        info.FenceSync =
            reinterpret_cast<void* (*)(unsigned, unsigned)>(SDL_GL_GetProcAddress("glFenceSync"));
        info.DeleteSync = reinterpret_cast<void (*)(void*)>(SDL_GL_GetProcAddress("glDeleteSync"));
    }
    return info;
}

// Nothing waits for the fence: it is deleted as soon as it is made. Both functions are required,
// as a fence that could not be deleted would leak, and a plain flush is used when no fence can be
// had.
void SubmitOverlayFrame(const TOverlayContextInfo& info) {
    if (info.FenceSync && info.DeleteSync) {
        if (void* fence = info.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)) {
            info.DeleteSync(fence);
            return;
        }
    }
    if (gl::Flush) gl::Flush();
}

// Saves the program's state and brings the context to what a new one would have. Every return
// before Pushed is set leaves the state untouched, and the destructor then does nothing.
TBorrowedState::TBorrowedState(const TOverlayContextInfo& info) : Info(info) {
    if (!gl::PushAttrib || !gl::PushClientAttrib || !gl::LoadMatrixf) return;
    // The overlay's drawing pushes one more attribute level and a matrix on two stacks.
    const auto room = [](GLenum depth, GLenum most, int needed) {
        // Pushing on a full stack saves nothing and raises an error. With a limit of 16, a need of
        // 2 passes at a depth of 14 but not at 15.
        GLint used = 0, limit = 0;
        gl::GetIntegerv(depth, &used);
        gl::GetIntegerv(most, &limit);
        return used + needed <= limit;
    };
    if (!room(GL_ATTRIB_STACK_DEPTH, GL_MAX_ATTRIB_STACK_DEPTH, 2) ||
        !room(GL_CLIENT_ATTRIB_STACK_DEPTH, GL_MAX_CLIENT_ATTRIB_STACK_DEPTH, 1) ||
        !room(GL_PROJECTION_STACK_DEPTH, GL_MAX_PROJECTION_STACK_DEPTH, 1) ||
        !room(GL_MODELVIEW_STACK_DEPTH, GL_MAX_MODELVIEW_STACK_DEPTH, 1))
        return;
    // These two pushes cover most of the state. The current program, the framebuffer bindings and
    // the contents of the matrices are not among it and are saved separately below.
    gl::PushAttrib(GL_ALL_ATTRIB_BITS);
    gl::PushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    Pushed = true;

    // Texture unit 0 alone, with its texture matrix the identity.
    const GLenum targets[] = {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP,
                              GL_TEXTURE_RECTANGLE_ARB};
    // In the same order as targets. Disabling a target the context does not know would be a GL
    // error.
    const bool offered[] = {true, true, Info.Texture3D, Info.CubeMap, Info.Rectangle};
    const auto disableTargets = [&] {
        for (size_t t = 0; t < std::size(targets); ++t)
            if (offered[t]) gl::Disable(targets[t]);
    };
    for (int unit = 1; unit < Info.TextureUnits; ++unit) {
        gl::ActiveTextureARB(static_cast<GLenum>(GL_TEXTURE0_ARB + unit));
        disableTargets();
    }
    if (Info.TextureUnits > 1) {
        // Unit 0 is selected last, so that everything after this, and the overlay's drawing, works
        // on it. The client's active unit decides which unit TexCoordPointer feeds.
        gl::ActiveTextureARB(GL_TEXTURE0_ARB);
        gl::ClientActiveTextureARB(GL_TEXTURE0_ARB);
    }
    // An enabled 3D, cube map or rectangle target would take precedence over the 2D one that the
    // overlay draws with.
    disableTargets();
    // Generated coordinates would take the place of those in the vertex arrays.
    for (GLenum gen : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q})
        gl::Disable(gen);
    // Unit 0 is active by now, so the texture matrix read here is that unit's, the one changed
    // just below.
    gl::GetFloatv(GL_PROJECTION_MATRIX, Projection);
    gl::GetFloatv(GL_MODELVIEW_MATRIX, Modelview);
    gl::GetFloatv(GL_TEXTURE_MATRIX, TextureMatrix);
    gl::MatrixMode(GL_TEXTURE);
    gl::LoadIdentity();
    if (Info.LodBias) gl::TexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, 0);

    // The fixed-function pipeline, drawing from client memory into the window's back buffer.
    if (Info.Shaders) {
        gl::GetIntegerv(GL_CURRENT_PROGRAM, &Program);
        if (Program) gl::UseProgram(0);
    }
    if (Info.VertexProgram) gl::Disable(GL_VERTEX_PROGRAM_ARB);
    if (Info.FragmentProgram) gl::Disable(GL_FRAGMENT_PROGRAM_ARB);
    // Generic attribute 0 can stand in for the vertex position, and any array left enabled would
    // be read with the overlay's indices. The client attributes bring the program's arrays back.
    for (int attribute = 0; attribute < Info.VertexAttribs; ++attribute)
        gl::DisableVertexAttribArrayARB(static_cast<GLuint>(attribute));
    const auto unbind = [](GLenum binding, GLenum target, int& saved) {
        // A saved value of zero means that nothing was bound, and the destructor then has nothing
        // to rebind.
        gl::GetIntegerv(binding, &saved);
        if (saved) gl::BindBufferARB(target, 0);
    };
    if (Info.Buffers) {
        unbind(GL_ARRAY_BUFFER_BINDING_ARB, GL_ARRAY_BUFFER_ARB, ArrayBuffer);
        unbind(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB, GL_ELEMENT_ARRAY_BUFFER_ARB, ElementBuffer);
    }
    // With these bound, the addresses given to ReadPixels and TexImage2D would be taken as offsets
    // into the buffers.
    if (Info.PixelBuffers) {
        unbind(GL_PIXEL_PACK_BUFFER_BINDING_ARB, GL_PIXEL_PACK_BUFFER_ARB, PackBuffer);
        unbind(GL_PIXEL_UNPACK_BUFFER_BINDING_ARB, GL_PIXEL_UNPACK_BUFFER_ARB, UnpackBuffer);
    }
    if (Info.Framebuffers) {
        gl::GetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &DrawFramebuffer);
        if (Info.ReadFramebuffer)
            gl::GetIntegerv(GL_READ_FRAMEBUFFER_BINDING_EXT, &ReadFramebuffer);
        // Binding this target sets the framebuffer for drawing and for reading at once, so it is
        // needed when either was not the window's.
        if (DrawFramebuffer || ReadFramebuffer) gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    }
    // Chosen after the window's framebuffer is bound, because the draw and read buffers belong to
    // the bound one. A window with a single buffer has no back buffer to name.
    const GLenum buffer = Info.DoubleBuffered ? GL_BACK : GL_FRONT;
    gl::DrawBuffer(buffer);
    gl::ReadBuffer(buffer);

    // Each of these could discard, recolour or shift the overlay's pixels.
    for (GLenum capability : {GL_ALPHA_TEST, GL_FOG, GL_COLOR_LOGIC_OP, GL_POLYGON_SMOOTH,
                              GL_POLYGON_STIPPLE, GL_POLYGON_OFFSET_FILL})
        gl::Disable(capability);
    for (int plane = 0; plane < Info.ClipPlanes; ++plane)
        gl::Disable(static_cast<GLenum>(GL_CLIP_PLANE0 + plane));
    if (Info.ColorSum) gl::Disable(GL_COLOR_SUM);
    // Masks also limit clearing: ClearOverlay could not fill colour or depth where the program had
    // switched writing off.
    gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl::DepthMask(GL_TRUE);
    // The blend function alone does not settle the result; with subtraction, for instance,
    // translucent controls would come out wrong.
    if (Info.BlendEquation) Info.BlendEquation(GL_FUNC_ADD);

    // Textures made and pixels read as in a fresh context.
    for (GLenum scale : {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE, GL_ALPHA_SCALE})
        gl::PixelTransferf(scale, 1);
    for (GLenum bias : {GL_RED_BIAS, GL_GREEN_BIAS, GL_BLUE_BIAS, GL_ALPHA_BIAS})
        gl::PixelTransferf(bias, 0);
    // Colour maps and the scales and biases above would alter pixels on upload, on reading back
    // and when copied into the cache.
    gl::PixelTransferi(GL_MAP_COLOR, GL_FALSE);
    // A row length or skip left by the program would make rows start in the wrong place. The
    // alignments are not set here: CreateOverlayTexture and ReadBackBuffer each set the one they
    // use.
    for (GLenum store :
         {GL_PACK_SWAP_BYTES, GL_PACK_LSB_FIRST, GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS,
          GL_PACK_SKIP_PIXELS, GL_UNPACK_SWAP_BYTES, GL_UNPACK_LSB_FIRST, GL_UNPACK_ROW_LENGTH,
          GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS})
        gl::PixelStorei(store, 0);
    if (Info.Texture3D)
        for (GLenum store : {GL_PACK_IMAGE_HEIGHT, GL_PACK_SKIP_IMAGES, GL_UNPACK_IMAGE_HEIGHT,
                             GL_UNPACK_SKIP_IMAGES})
            gl::PixelStorei(store, 0);
}

// The same context must be current as in the constructor, and the overlay must have popped what it
// pushed, since the pops below take the top of each stack.
TBorrowedState::~TBorrowedState() {
    if (!Pushed) return;
    // The framebuffer goes back before the attributes, so that the draw and read buffers restored
    // with them apply to the framebuffer they were saved from.
    if (Info.Framebuffers && (DrawFramebuffer || ReadFramebuffer)) {
        if (Info.ReadFramebuffer) {
            gl::BindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, static_cast<GLuint>(DrawFramebuffer));
            gl::BindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, static_cast<GLuint>(ReadFramebuffer));
        } else {
            gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(DrawFramebuffer));
        }
    }
    const auto rebind = [](GLenum target, int saved) {
        if (saved) gl::BindBufferARB(target, static_cast<GLuint>(saved));
    };
    rebind(GL_ARRAY_BUFFER_ARB, ArrayBuffer);
    rebind(GL_ELEMENT_ARRAY_BUFFER_ARB, ElementBuffer);
    rebind(GL_PIXEL_PACK_BUFFER_ARB, PackBuffer);
    rebind(GL_PIXEL_UNPACK_BUFFER_ARB, UnpackBuffer);
    if (Program) gl::UseProgram(static_cast<GLuint>(Program));
    // Unit 0 is active; the attributes restore the unit and the matrix mode the program had.
    gl::MatrixMode(GL_TEXTURE);
    // Loaded while unit 0 is active, the unit the matrix was read from.
    gl::LoadMatrixf(TextureMatrix);
    gl::MatrixMode(GL_PROJECTION);
    gl::LoadMatrixf(Projection);
    gl::MatrixMode(GL_MODELVIEW);
    gl::LoadMatrixf(Modelview);
    gl::PopClientAttrib();
    // Comes last because the lines above change the matrix mode, which this restores along with
    // the active unit.
    gl::PopAttrib();
}

// Takes rows of four bytes per pixel with no gaps between them. Returns 0 when nothing can be
// made; otherwise the caller owns the texture and frees it with DeleteOverlayTexture in the same
// context.
unsigned CreateOverlayTexture(int width, int height, const uint8_t* rgba) {
    if (!gl::GenTextures || width <= 0 || height <= 0) return 0;
    GLint lastTexture = 0;
    gl::GetIntegerv(GL_TEXTURE_BINDING_2D, &lastTexture);
    GLuint texture = 0;
    gl::GenTextures(1, &texture);
    gl::BindTexture(GL_TEXTURE_2D, texture);
    // Only one level is uploaded, and the default minifying filter would want mipmaps.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // With an alignment of 8, a row 3 pixels wide (12 bytes) would be taken to fill 16, and the
    // following rows would be read from the wrong place.
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    gl::BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(lastTexture));
    return texture;
}

void DeleteOverlayTexture(unsigned texture) {
    // Zero stands for no texture and is passed over, so a failed creation needs no special care.
    if (texture && gl::DeleteTextures) gl::DeleteTextures(1, &texture);
}

void ClearOverlay(int width, int height, uint8_t red, uint8_t green, uint8_t blue) {
    if (!gl::Clear) return;
    gl::Viewport(0, 0, width, height);
    // Clearing ignores the viewport but obeys the scissor box, so a box left on would leave the
    // rest of the window unpainted.
    gl::Disable(GL_SCISSOR_TEST);
    gl::ClearColor(red / 255.0f, green / 255.0f, blue / 255.0f, 1.0f);
    // Depth is cleared along with the colour, as for the start of a new frame.
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Returns RGBA rows from the top down. A width or height of zero or less gives an empty result;
// without ReadPixels the result has its full size but is all zero.
std::vector<uint8_t> ReadBackBuffer(int width, int height) {
    std::vector<uint8_t> top(static_cast<size_t>(std::max(width, 0)) * std::max(height, 0) * 4);
    if (!gl::ReadPixels || top.empty()) return top;
    std::vector<uint8_t> rows(top.size());
    // Rows are read without padding, as the size of the vector assumes.
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::PixelStorei(GL_PACK_ROW_LENGTH, 0);
    gl::ReadBuffer(GL_BACK);
    gl::ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    const size_t stride = static_cast<size_t>(width) * 4;
    // GL delivers the bottom row first, so the rows are turned over: with a height of 3, row 0
    // goes to 2, 1 stays and 2 goes to 0.
    for (int y = 0; y < height; ++y)
        std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(y * stride), stride,
                    top.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * stride));
    return top;
}

} // namespace platform
