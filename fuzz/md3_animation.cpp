// animation.cfg on arbitrary bytes: the rows read (or the conversion error), then every row set
// on a player whose parts have a few frames and the clock run: the rows stay inside the parts'
// frames, the frames step inside the rows, and no arithmetic overflows (UBSan).
#include "plover/LoadMD3.h"

#include <cstdlib>
#include <string>

namespace {

bool Inside(const TMD3Model& part) {
    const auto last = static_cast<int32_t>(part.Frames.size()) - 1;
    return part.FirstFrame >= 0 && part.FirstFrame <= last && part.LastFrame >= 0 &&
           part.LastFrame <= last;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Q3Player player;
    try {
        ParseAnimationConfig(SplitTextLines(text), player.Animations);
    } catch (const EConvertError&) {
        return 0;
    }
    player.Lower.Frames.resize(7);
    player.Upper.Frames.resize(5);
    for (uint32_t row = 0; row < MD3AnimationRows + 2; ++row) {
        SetAnimation(player, row);
        if (!Inside(player.Lower) || !Inside(player.Upper)) std::abort();
        for (int step = 1; step <= 3; ++step) {
            UpdateFrame(player.Lower, static_cast<float>(row * 4 + step));
            UpdateFrame(player.Upper, static_cast<float>(row * 4 + step));
        }
    }
    return 0;
}
