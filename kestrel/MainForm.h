// kestrel's window: a terrain read from a 3DS file under a textured sky dome, drawn in two passes
// by compiled vertex programs (a banded fill, then thick outlines), with mouse look and flying.
// Shader sources are watched while the program runs: an edited file is compiled and loaded
// again; a compile error keeps the previous program and is shown on a line at the bottom, as is
// a program text the driver refuses (also at start-up).
#pragma once

#include "kestrel/ShaderWatch.h"
#include "kestrel/gl3ds.h"
#include "platform/Platform.h"
#include "render/GLContext.h"
#include "render/OpenGL.h"

#include <cstdint>
#include <string>

class TGLForm : public platform::TForm {
  public:
    // DataFolder: the folder holding "texture/", "models/" and "shader/"; the program's folder
    // unless a test gives another.
    explicit TGLForm(std::string DataFolder = platform::ProgramFolder());

    platform::TApplicationEvents* ApplicationEvents;
    platform::TTimer* FPSTimer;
    platform::TTimer* ShaderTimer;      // checks the shader files once a second
    platform::TPanel* ShaderErrorPanel; // a line along the bottom, shown while a reload failed
    platform::TLabel* ShaderErrorLabel; // on it: the compile or driver error

    void FormCreate();
    void FormDestroy();
    void FormKeyPress(char& Key);
    void FormMouseDown(platform::TMouseButton Button, platform::TShiftState Shift, int X, int Y);
    void FormMouseMove(platform::TShiftState Shift, int X, int Y);
    void FormMouseUp(platform::TMouseButton Button, platform::TShiftState Shift, int X, int Y);
    void ApplicationEventsIdle(bool& Done);
    void FPSTimerTimer();
    void ShaderTimerTimer();

    float Pitch = 0, Yaw = 0;               // degrees
    float PosX = 0, PosY = 0.25f, PosZ = 0; // the viewer
    int8_t MoveDirection = 0;               // +1 forward, -1 backward, 0 still
    uint16_t FrameCount = 0;                // frames since the last timer tick
    platform::TPoint LastMouse;             // screen position after the last mouse handling
    bool Glsl = false;                      // the passes as GLSL 1.20 shaders (--glsl)
    GLuint VertexPrograms[2] = {0, 0};      // fill pass, outline pass (ARB or GLSL programs)
    TAll3DSMesh Model;
    GLuint TerrainList = 0, SkyList = 0;
    GLuint RampTexture = 0, SkyTexture = 0;
    HDC DC = nullptr;
    HGLRC RC = nullptr;

  private:
    std::string DataFolder;
    // A file of the data folder, by its name relative to that folder ("models/terrain.3ds").
    std::string DataFile(const std::string& name) const;
    std::string ShaderFile(const std::string& name) const;
    TShaderWatch ShaderWatch;
    std::string ShaderErrors[2]; // what is wrong with each shader file now, or empty

    void LoadVertexPrograms();
    // Compiles a pass's source for the path chosen and hands it to the driver.
    GLuint LoadPassProgram(size_t pass, const std::string& source) const;
    void DeletePassProgram(GLuint program) const;
    void DrawPass1();
    void DrawPass2();
    // Sets (or with "" clears) the error of one shader file; the bottom line shows the first.
    void ShowShaderError(size_t shader, const std::string& text);
};
