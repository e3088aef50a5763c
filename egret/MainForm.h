// The main window of egret: the whole client area is the OpenGL surface. One textured heightmap
// terrain, built once as client vertex arrays and once as a display list, rotates; any key
// switches between the two ways of drawing it and the caption shows the frames of the last
// second and the way in use. The context is current only around each frame and each resize.
#pragma once

#include "egret/Terrain.h"
#include "egret/glBMP.h"
#include "platform/Platform.h"
#include "render/GLContext.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TForm1 : public platform::TForm {
  public:
    // DataFolder: the folder holding "hm.bmp" and "terrain.bmp"; the program's folder unless a
    // test gives another.
    explicit TForm1(std::string DataFolder = platform::ProgramFolder());

    platform::TApplicationEvents* ApplicationEvents1;
    platform::TTimer* RotTimer;
    platform::TTimer* FPSTimer;

    void FormCreate();
    void FormDestroy();
    void FormKeyPress(char& Key);
    void FormResize();
    void ApplicationEvents1Idle(bool& Done);
    void RotTimerTimer();
    void FPSTimerTimer();
    void DrawScene();
    void BuildTerrain(const std::string& FileName, int Size);

    HDC DC = nullptr;
    HGLRC RC = nullptr;
    std::vector<TTerrainVertex> TerrainVertices;
    std::vector<TTerrainTexCoord> TerrainTexCoords;
    GLuint TerrainList = 0;
    std::unique_ptr<TGLBMP> TerrainTexture;
    uint8_t DrawMode = 0; // 0: vertex arrays, 255: display list
    float Angle = 0;      // degrees about the vertical axis
    int32_t FrameCount = 0;

  private:
    std::string DataFolder;
    bool Started = false; // the create event went through; until then nothing is drawn

    // A --bench run of N frames draws half of them each way: the second half as after a key
    // press.
    void SwitchWayHalfway();
};
