// kestrel's window driven through the toolkit with a replaced clock, off-screen: the caption's
// frame count, a client area without height, and shader edits picked up while it runs.
#include "kestrel/MainForm.h"
#include "base/FileBytes.h"
#include "kestrel/VertexPrograms.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A data folder of this test process (tests run in parallel processes): the built textures and
// model, and copies of the shaders that a test may edit.
fs::path MakeDataFolder() {
    const fs::path bin = KESTREL_BIN_DIR;
    const fs::path dir =
        fs::temp_directory_path() / ("kestrel_form_test_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "shader");
    fs::create_directory_symlink(fs::absolute(bin / "texture"), dir / "texture");
    fs::create_directory_symlink(fs::absolute(bin / "models"), dir / "models");
    for (const char* name : {"vshader_pass1.txt", "vshader_pass2.txt"})
        fs::copy_file(bin / "shader" / name, dir / "shader" / name);
    return dir;
}

class KestrelForm : public ::testing::Test {
  protected:
    void SetUp() override {
        Data = MakeDataFolder();
        platform::Application().SetClock(&Clock);
        Start();
    }
    void Start() {
        Form = std::make_unique<TGLForm>(Data.string());
        Form->SetClientSize(320, 240); // small frames draw quickly
        platform::TOptions options;
        options.Offscreen = true;
        platform::Application().Start(*Form, options);
    }
    // Ends the running program; the next Start begins again from the files as they are.
    void Stop() {
        platform::Application().Finish();
        Form.reset();
    }
    void TearDown() override {
        if (platform::Application().MainForm()) platform::Application().Finish();
        platform::Application().SetClock(nullptr);
        Form.reset();
        fs::remove_all(Data);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            platform::Application().Step();
    }
    void EditShader(const char* name, const std::string& text) {
        std::ofstream(Data / "shader" / name, std::ios::binary) << text;
    }

    platform::TMessageBoxCapture Boxes; // start-up errors would land here
    platform::TManualClock Clock;
    fs::path Data;
    std::unique_ptr<TGLForm> Form;
};

TEST_F(KestrelForm, StartsWithoutErrorAndCountsFramesIntoTheCaption) {
    EXPECT_TRUE(Boxes.Boxes.empty()) << Boxes.Boxes[0].Text;
    EXPECT_EQ(Form->Caption, "kestrel");
    Frames(60);
    Clock.Advance(1000);
    Frames(1); // the timer fires before the pass draws its frame
    EXPECT_EQ(Form->Caption, "kestrel [60fps]");
    Frames(3);
    Clock.Advance(1000);
    Frames(1);
    EXPECT_EQ(Form->Caption, "kestrel [4fps]");
}

TEST_F(KestrelForm, ClientAreaWithoutHeightDoesNotStopTheProgram) {
    Form->Height = platform::FrameTop + platform::FrameBottom;
    ASSERT_EQ(Form->ClientHeight(), 0);
    bool done = true;
    for (int i = 0; i < 3; ++i)
        EXPECT_NO_THROW(Form->ApplicationEventsIdle(done));
    EXPECT_FALSE(done);
    EXPECT_TRUE(platform::Application().Running());
    EXPECT_TRUE(Boxes.Boxes.empty());
}

TEST_F(KestrelForm, ButtonsFlyTheLastPressedWayAndAnyReleaseStops) {
    using platform::mbLeft, platform::mbMiddle, platform::mbRight;
    Form->FormMouseDown(mbLeft, 0, 10, 10);
    EXPECT_EQ(Form->MoveDirection, 1);
    Form->FormMouseDown(mbRight, 0, 10, 10);
    EXPECT_EQ(Form->MoveDirection, -1);
    Form->FormMouseDown(mbMiddle, 0, 10, 10);
    EXPECT_EQ(Form->MoveDirection, -1);
    Form->FormMouseUp(mbLeft, 0, 10, 10);
    EXPECT_EQ(Form->MoveDirection, 0);

    Form->FormMouseDown(mbLeft, 0, 10, 10);
    Frames(1); // moves by 0.01 straight ahead: -z at yaw 0
    EXPECT_FLOAT_EQ(Form->PosZ, -0.01f);
    EXPECT_FLOAT_EQ(Form->PosY, 0.25f);
}

TEST_F(KestrelForm, MouseLookTurnsByTheMoveAndTheWrapDoesNotTurn) {
    const int left = Form->Left, top = Form->Top;
    platform::SetCursorPos(left + 100, top + 100);
    Form->FormMouseMove(0, 0, 0);
    const float pitch = Form->Pitch, yaw = Form->Yaw;
    platform::SetCursorPos(left + 108, top + 96);
    Form->FormMouseMove(0, 0, 0);
    EXPECT_FLOAT_EQ(Form->Yaw, yaw + 2);
    EXPECT_FLOAT_EQ(Form->Pitch, pitch - 1);

    platform::SetCursorPos(left + 10, top + 96); // into the left band
    Form->FormMouseMove(0, 0, 0);
    const platform::TPoint wrapped{left + Form->ClientWidth() - 17, top + 96};
    EXPECT_EQ(platform::GetCursorPos(), wrapped);
    EXPECT_EQ(Form->LastMouse, wrapped);
    const float afterBand = Form->Yaw;
    Form->FormMouseMove(0, 0, 0); // the move event of the wrap itself
    EXPECT_FLOAT_EQ(Form->Yaw, afterBand);
}

TEST_F(KestrelForm, EscapeClosesTheForm) {
    char key = 'a';
    Form->FormKeyPress(key);
    EXPECT_TRUE(platform::Application().Running());
    key = 27;
    Form->FormKeyPress(key);
    Frames(1);
    EXPECT_FALSE(platform::Application().Running());
}

TEST_F(KestrelForm, EditedShaderIsReloadedAndABrokenOneKeepsTheOldProgram) {
    ASSERT_TRUE(Boxes.Boxes.empty()) << Boxes.Boxes[0].Text;
    Frames(1);
    const GLuint fill = Form->VertexPrograms[0];
    const GLuint outline = Form->VertexPrograms[1];

    EditShader("vshader_pass1.txt", "program Broken;\r\nuses arb_vertex_program;\r\n"
                                    "begin\r\n  result.position := nothing * 2\r\nend.\r\n");
    Clock.Advance(1000);
    Frames(1);
    EXPECT_TRUE(Form->ShaderErrorPanel->Visible);
    EXPECT_EQ(Form->ShaderErrorLabel->Caption.rfind("vshader_pass1.txt: [Error] Line 4:", 0), 0u)
        << Form->ShaderErrorLabel->Caption;
    EXPECT_EQ(Form->VertexPrograms[0], fill);
    EXPECT_TRUE(gl::IsProgramARB(fill));
    Frames(5); // the old program keeps drawing
    EXPECT_TRUE(platform::Application().Running());

    // Nothing changed on disk: the error stays, nothing is compiled again.
    Clock.Advance(1000);
    Frames(1);
    EXPECT_TRUE(Form->ShaderErrorPanel->Visible);

    EditShader("vshader_pass1.txt", "program Flat;\r\nuses arb_vertex_program;\r\nbegin\r\n"
                                    "  result.position := matrixmult4(state.matrix.mvp, "
                                    "vertex.position);\r\n"
                                    "  result.color := vertex.color\r\nend.\r\n");
    Clock.Advance(1000);
    Frames(1);
    EXPECT_FALSE(Form->ShaderErrorPanel->Visible);
    EXPECT_NE(Form->VertexPrograms[0], fill);
    EXPECT_TRUE(gl::IsProgramARB(Form->VertexPrograms[0]));
    EXPECT_FALSE(gl::IsProgramARB(fill));
    EXPECT_EQ(Form->VertexPrograms[1], outline);
}

const char* const FragmentSource = "program Flat;\r\nuses arb_fragment_program;\r\nbegin\r\n"
                                   "  result.color := fragment.color\r\nend.\r\n";

// A program the driver cannot take is not silently dropped at start-up: the bottom line says
// why, the rest draws, and mending the file loads it.
TEST_F(KestrelForm, ProgramTheDriverCannotTakeIsShownOnTheBottomLineAtStartUp) {
    const std::string original = ReadFileText((Data / "shader" / "vshader_pass1.txt").string());
    Stop();
    EditShader("vshader_pass1.txt", FragmentSource);
    Start();
    EXPECT_TRUE(Boxes.Boxes.empty()) << Boxes.Boxes[0].Text;
    EXPECT_TRUE(Form->ShaderErrorPanel->Visible);
    EXPECT_EQ(
        Form->ShaderErrorLabel->Caption.rfind(
            "vshader_pass1.txt: this is a fragment program; kestrel needs vertex programs", 0),
        0u)
        << Form->ShaderErrorLabel->Caption;
    EXPECT_EQ(Form->VertexPrograms[0], 0u);
    EXPECT_TRUE(gl::IsProgramARB(Form->VertexPrograms[1]));
    Frames(3);
    EXPECT_TRUE(platform::Application().Running());

    EditShader("vshader_pass1.txt", original);
    Clock.Advance(1000);
    Frames(1);
    EXPECT_FALSE(Form->ShaderErrorPanel->Visible);
    EXPECT_TRUE(gl::IsProgramARB(Form->VertexPrograms[0]));
}

// What the bottom line says for each kind of text the driver is handed.
TEST_F(KestrelForm, CheckedLoadRefusesFragmentProgramsAndNamesTheDriversError) {
    EXPECT_THROW(
        {
            try {
                LoadCheckedVertexProgram(CompileVertexProgram(FragmentSource));
            } catch (const EVertexProgramError& e) {
                EXPECT_STREQ(e.what(), "this is a fragment program; kestrel needs vertex "
                                       "programs (uses arb_vertex_program)");
                throw;
            }
        },
        EVertexProgramError);
    try {
        LoadCheckedVertexProgram("!!ARBvp1.0\r\nMOV result.position, nothing;\r\nEND\r\n");
        ADD_FAILURE() << "the driver took a program that reads an unknown name";
    } catch (const EVertexProgramError& e) {
        // The driver's own words, and where it stopped.
        EXPECT_NE(std::string(e.what()).find("(at character "), std::string::npos) << e.what();
    }
    EXPECT_EQ(gl::GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
