// Demo data of plover: a knight built from tubes (legs, torso, arms, head, sword), posed for every
// frame of its animations, written as the Quake 2 model pknight/tris.md2 with its skin
// pknight/evil.jpg (198 frames, the 20 standard animations, GL commands of strips and fans), and
// as the Quake 3 player players/knight/ (lower.md3, upper.md3, head.md3 linked by tag_torso and
// tag_head, their skins, textures and animation.cfg). Quake's axes: x forward, y left, z up; the
// feet stand at z = -24. Triangles are wound counter-clockwise seen from outside.
#include "Generators.h"
#include "Knight.h"

void GeneratePloverData(const std::filesystem::path& binDir) {
    WriteMD2(binDir);
    WritePlayer(binDir);
}
