// The MD2 reader and the frame lists on arbitrary bytes: nothing is read outside them, every
// error is an EMD2Error, and a model that builds has 198 frames of whole triangles, which the
// tessellator then curves.
#include "plover/LoadMD2.h"
#include "plover/PNTriangles.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMD2Model model;
    std::vector<TMD2FrameList> frames;
    try {
        model.LoadFromStream(std::span(data, size));
        frames = BuildMD2Frames(model);
    } catch (const EMD2Error&) {
        return 0;
    }
    if (frames.size() != MD2FrameCount) std::abort();
    for (const TMD2FrameList& f : frames)
        if (f.size() % 3 != 0 || f.size() != frames[0].size()) std::abort();
    TPNTessellator tessellator;
    tessellator.Tessellate(frames[0], 2);
    for (uint32_t i : tessellator.Indices())
        if (i >= tessellator.Vertices().size()) std::abort();
    return 0;
}
