// heron's window driven through the toolkit off-screen with a replaced clock: the toolbar, the
// open dialog, the sequence menu, the wheel and the picture of each draw mode.
#include "heron/MainForm.h"
#include "PNGFile.h"
#include "UnrealMeshFixtures.h"
#include "render/MessageBoxHook.h"

#include <SDL.h>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using namespace platform;

// A square of two triangles, (-60, -60) to (60, 60) in the z = 0 plane, facing the viewer, with
// a red skin; frame f lies at z = f. Two sequences.
constexpr const char* SquareScript = "class Soldier extends Actor;\r\n"
                                     "#exec MESH SEQUENCE MESH=Soldier SEQ=Stand STARTFRAME=0 "
                                     "NUMFRAMES=4\r\n"
                                     "#exec MESH SEQUENCE MESH=Soldier SEQ=Run STARTFRAME=5 "
                                     "NUMFRAMES=3 RATE=15\r\n";

// Eight frames are written: Stand covers 0 to 3, Run covers 5 to 7, and frame 4 belongs to
// neither. A base with a folder in it, such as models/Heron, needs that folder to exist already.
void WriteSquareModel(const TTempFolder& folder, const std::string& base) {
    // Both faces use corners 0 and 2, so their common edge is the diagonal from (-60, -60) to (60,
    // 60). The pixel tests have to keep away from it in the line modes.
    std::vector<TUnrealFaceRecord> faces(2);
    faces[0].Vertex = {0, 1, 2};
    faces[0].UV = {{{0, 0}, {255, 0}, {255, 255}}};
    faces[1].Vertex = {0, 2, 3};
    faces[1].UV = {{{0, 0}, {255, 255}, {0, 255}}};
    std::vector<std::vector<TUnrealPoint>> frames;
    for (int f = 0; f < 8; ++f)
        frames.push_back({{-60, -60, f}, {60, -60, f}, {60, 60, f}, {-60, 60, f}});
    WriteMeshFiles(folder, base, faces, 4, frames, SquareScript);
    ::TImage skin{16, 16, 3, {}};
    // One colour all over makes the expected pixel independent of the texture coordinates and of
    // filtering.
    for (int i = 0; i < 16 * 16; ++i)
        skin.Pixels.insert(skin.Pixels.end(), {230, 40, 40});
    WriteFile(folder / (base + ".jpg"), EncodeJPEG(skin, 95));
}

// Each test gets its own model files, clock and form, but the application object is shared by all
// of them, so whatever is installed in it has to be taken out again in TearDown.
class HeronForm : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteSquareModel(Folder, "Soldier");
        Application().SetClock(&Clock);
    }
    void TearDown() override {
        // A test may have finished the application itself or never started it, so Finish is called
        // only while a main form is set. It runs here, before the fixture's members, Form among
        // them, are destroyed.
        if (Application().MainForm()) Application().Finish();
        Application().SetClock(nullptr);
        // The hooks are lambdas that refer to locals of the test body, which are gone by now, so
        // none may remain for the next test.
        SetOpenDialogHook(nullptr);
    }
    // The arguments parameter replaces whatever options.Arguments held. One timer tick has passed
    // on return, so a model named here has already been drawn once and moved on by one step.
    void Start(std::vector<std::string> arguments = {}, TOptions options = {}) {
        options.Offscreen = true;
        options.Arguments = std::move(arguments);
        Application().Start(Form, options);
        Application().Step(); // arms the timer
        Ticks(1);             // the first frame: the toolbar is laid out when drawn
    }
    // Passes of the main loop, each one timer interval later.
    void Ticks(int n) {
        // 33 ms is the interval of Timer1, so every pass finds the timer due exactly once and the
        // tests can count frames.
        for (int i = 0; i < n; ++i) {
            Clock.Advance(33);
            Application().Step();
        }
    }
    void Push(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        // Pushing just queues the event; the next pass of the loop handles it. A failed ASSERT
        // leaves this helper but not the test that called it.
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    // A click in the middle of a control, as the user makes it.
    void Click(const TControl& control) {
        // Move, press and release are handled in separate passes, so the control is under the
        // pointer before the button goes down. The bounds are valid only once the toolbar has been
        // drawn, hence Start must come first.
        const TRect r = control.BoundsInForm();
        const int x = r.Left + r.Width / 2, y = r.Top + r.Height / 2;
        Push(SDL_MOUSEMOTION, x, y);
        Ticks(1);
        Push(SDL_MOUSEBUTTONDOWN, x, y);
        Ticks(1);
        Push(SDL_MOUSEBUTTONUP, x, y);
        Ticks(3);
    }
    std::vector<std::string> MenuCaptions() const {
        std::vector<std::string> captions;
        for (const auto& item : Form.SequencePopup->Items)
            captions.push_back(item->Caption);
        return captions;
    }

    // Members are destroyed in reverse order, so Form goes first, while the message capture, the
    // clock and the folder still exist.
    TTempFolder Folder;
    TManualClock Clock;
    TMessageBoxCapture Boxes;
    TMainForm Form;
};

TEST_F(HeronForm, ToolbarHasItsButtonsHintsAndMenu) {
    Start();
    EXPECT_EQ(Form.ToolButton3->Hint, "Change drawmode");
    EXPECT_EQ(Form.ToolButton6->Hint, "Select Animationsequence");
    EXPECT_EQ(Form.ToolButton6->Style, TToolButtonStyle::DropDown);
    EXPECT_EQ(Form.ToolButton6->DropdownMenu, Form.SequencePopup);
    EXPECT_EQ(Form.ToolButton2->Style, TToolButtonStyle::Separator);
    EXPECT_TRUE(Form.Timer1->Enabled);
    EXPECT_EQ(Form.Timer1->Interval, 33);
    EXPECT_TRUE(Form.SequencePopup->Items.empty());
    // The GL panel fills the client area below the toolbar.
    const TRect bar = Form.ToolBar1->BoundsInForm(), panel = Form.glPanel->BoundsInForm();
    // The two heights have to add up to the client height with no gap or overlap, which Project
    // relies on when it turns panel positions into screenshot pixels.
    EXPECT_EQ(panel.Top, bar.Top + bar.Height);
    EXPECT_EQ(panel.Height, Form.ClientHeight() - bar.Height);
    EXPECT_EQ(panel.Width, Form.ClientWidth());
    EXPECT_TRUE(Boxes.Boxes.empty());
}

TEST_F(HeronForm, SevenClicksOnTheDrawModeButtonFromZeroGiveOne) {
    Start();
    // There are six modes, 0 to 5. The sixth click shows the wrap from 5 to 0 and the seventh that
    // counting goes on from there.
    std::vector<int> modes;
    for (int i = 0; i < 7; ++i) {
        Click(*Form.ToolButton3);
        modes.push_back(Form.DrawMode);
    }
    EXPECT_EQ(modes, (std::vector<int>{1, 2, 3, 4, 5, 0, 1}));
}

TEST_F(HeronForm, ChoosingSoldierUcLoadsItsDataAnimationAndSkin) {
    Start();
    TOpenDialog* shown = nullptr;
    // The hook takes the place of the modal dialog: it fills in the file name and its result tells
    // whether the user confirmed.
    SetOpenDialogHook([&](TOpenDialog& dialog) {
        shown = &dialog;
        dialog.FileName = Folder / "Soldier.uc";
        return true;
    });
    Click(*Form.ToolButton1);
    // An ASSERT is needed here because shown is still null if the click never opened the dialog,
    // and the next lines dereference it.
    ASSERT_EQ(shown, Form.OpenUCDialog);
    EXPECT_EQ(shown->Filter, "UnrealScript (*.uc)|*.uc");
    EXPECT_EQ(shown->Title, "Select Unrelascript for Mesh");
    EXPECT_EQ(shown->DefaultExt, "uc");
    // The text after << is evaluated only when the check fails, so Boxes[0] is not touched while
    // the list is empty.
    ASSERT_TRUE(Boxes.Boxes.empty()) << Boxes.Boxes[0].Text;

    EXPECT_EQ(Form.Mesh->Triangles.size(), 2u);
    EXPECT_EQ(Form.Mesh->FrameCount, 8);
    EXPECT_EQ(Form.Mesh->SequenceNames, (std::vector<std::string>{"Stand", "Run"}));
    EXPECT_NE(Form.Mesh->Texture, 0u);
    // A nonzero number alone could be stale; OpenGL confirms that it names an existing texture.
    EXPECT_TRUE(gl::IsTexture(Form.Mesh->Texture));
    EXPECT_EQ(MenuCaptions(), (std::vector<std::string>{"Stand", "Run"}));
}

TEST_F(HeronForm, CancellingTheDialogLoadsNothing) {
    Start();
    SetOpenDialogHook([&](TOpenDialog& dialog) {
        // A valid name is filled in although the dialog is cancelled, so the result alone has to
        // stop the load.
        dialog.FileName = Folder / "Soldier.uc";
        return false;
    });
    Click(*Form.ToolButton1);
    EXPECT_TRUE(Form.Mesh->Triangles.empty());
    EXPECT_TRUE(Form.SequencePopup->Items.empty());
}

TEST_F(HeronForm, AFailedLoadIsReportedAndKeepsModelAndMenu) {
    Start({Folder / "Soldier.uc"});
    // Broken gets its triangles and script but no animation file, so the load fails with part of
    // the model readable. Nothing of it may reach the mesh on display: the 8 frames and both menu
    // entries checked below are Soldier's.
    std::filesystem::copy_file(Folder / "Soldier_d.3d", Folder / "Broken_d.3d");
    std::filesystem::copy_file(Folder / "Soldier.uc", Folder / "Broken.uc");
    SetOpenDialogHook([&](TOpenDialog& dialog) {
        dialog.FileName = Folder / "Broken.uc"; // Broken_a.3d is missing
        return true;
    });
    Click(*Form.ToolButton1);
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_NE(Boxes.Boxes[0].Text.find("Broken_a.3d"), std::string::npos) << Boxes.Boxes[0].Text;
    EXPECT_EQ(Form.Mesh->FrameCount, 8);
    EXPECT_EQ(MenuCaptions(), (std::vector<std::string>{"Stand", "Run"}));
}

TEST_F(HeronForm, AMissingSkinIsReportedAndTheOldTextureStays) {
    Start({Folder / "Soldier.uc"});
    const GLuint soldierSkin = Form.Mesh->Texture;
    ASSERT_NE(soldierSkin, 0u);
    // Bare has no skin file, and nullptr leaves out the script. Its geometry is complete, so the
    // model itself still opens.
    WriteMeshFiles(Folder, "Bare", OneTriangleFaces(), 3, OneTriangleFrames(1), nullptr);
    std::vector<std::string> messages;
    const TMessageBoxHandler previous =
        SetMessageBoxHandler([&](const std::string& text, const std::string& caption) {
            messages.push_back(caption + ": " + text);
        });
    Form.OpenModel(Folder / "Bare.uc");
    // The handler refers to the local messages, so the previous one is put back as soon as the
    // load is over.
    SetMessageBoxHandler(previous);
    EXPECT_EQ(messages, std::vector<std::string>{"BMP Unit: Couldn't load JPG - \"" +
                                                 Folder / "Bare.jpg" + "\""});
    EXPECT_EQ(Form.Mesh->Texture, soldierSkin);
    // The single triangle belongs to Bare while the texture is still Soldier's: a missing skin
    // does not undo the new geometry.
    EXPECT_EQ(Form.Mesh->Triangles.size(), 1u);
    EXPECT_EQ(MenuCaptions(), std::vector<std::string>{"all"}); // no script
}

TEST_F(HeronForm, PickingASequenceRestartsItAtItsStartFrame) {
    Start({Folder / "Soldier.uc"});
    ASSERT_TRUE(Boxes.Boxes.empty()) << Boxes.Boxes[0].Text;
    Ticks(1);
    EXPECT_EQ(Form.Mesh->CurrentSequence, 0);
    // Start made one tick and the line above another, and Stand, which names no rate, moves one
    // frame per tick: 0, 1, 2.
    EXPECT_EQ(Form.Mesh->CurrentFrame, 2);

    ASSERT_EQ(Form.SequencePopup->Items.size(), 2u);
    Form.SequencePopup->Items[1]->OnClick();
    EXPECT_EQ(Form.Mesh->CurrentSequence, 1);
    EXPECT_EQ(Form.Mesh->CurrentFrame, 5);
    // Normals are computed when a frame is first drawn. Frame 5 lies outside Stand, so it cannot
    // have been drawn yet, and the click alone does not draw it.
    EXPECT_TRUE(Form.Mesh->Frames[5].Normals.empty());
    Ticks(1); // the next frame draws frame 5, then advances at rate 15
    EXPECT_FALSE(Form.Mesh->Frames[5].Normals.empty());
    // Rate 15 gives half a frame per tick. 5.5 is exact in binary, so an exact comparison is fine.
    EXPECT_EQ(Form.Mesh->CurrentFrame, 5.5f);
}

TEST_F(HeronForm, WheelZoomsAndTheLightMovesWithTheZoom) {
    Start({Folder / "Soldier.uc"});
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = 1; // one notch away from the user
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    Ticks(1);
    // The view starts at -256 and one notch away from the user brings it 12 units nearer.
    EXPECT_FLOAT_EQ(Form.Zoom, -244);

    GLfloat light[4];
    // OpenGL transforms a light's position by the modelview matrix at the moment it is set.
    // Reading -80 - 244 = -324 therefore shows that the zoom was already in the matrix then;
    // setting the light earlier would give -80.
    gl::GetLightfv(GL_LIGHT0, GL_POSITION, light); // in eye coordinates
    EXPECT_FLOAT_EQ(light[1], -40);
    EXPECT_FLOAT_EQ(light[2], -80 - 244);
    EXPECT_FLOAT_EQ(light[3], 1);
}

// ---- the picture of each draw mode --------------------------------------------------------

struct ModeCase {
    // The flags say what the picture must show. Overlay means that white lines are drawn over the
    // filled skin, so such a row is Filled as well.
    int Mode;
    bool Lit, Textured, Filled, Overlay;
    friend std::ostream& operator<<(std::ostream& out, const ModeCase& c) {
        return out << "mode " << c.Mode;
    }
};

class HeronDrawMode : public HeronForm, public ::testing::WithParamInterface<ModeCase> {
  protected:
    // The screenshot pixel of a model point of the square, which lies at z = -256.
    std::pair<int, int> Project(double x, double y) const {
        const TRect r = Form.glPanel->BoundsInForm();
        // Half the height visible at distance 256 with a 60 degree vertical view is 256 * tan 30,
        // about 147.8. The point y = 30 then lies at (1 - 30 / 147.8) / 2, about 0.4 of the
        // panel's height from its top.
        const double h = 256 * std::tan(30 * 3.14159265358979 / 180);
        const double aspect = static_cast<double>(r.Width) / r.Height;
        // The panel's offset is added because the screenshot covers the whole client area, toolbar
        // included. The sign of y is turned because image rows count downwards.
        return {r.Left + static_cast<int>((x / (h * aspect) + 1) / 2 * r.Width),
                r.Top + static_cast<int>((1 - y / h) / 2 * r.Height)};
    }
};

TEST_P(HeronDrawMode, ShowsWhatItsRowPromises) {
    const ModeCase& c = GetParam();
    TOptions options;
    // Start draws the first frame and the Ticks(1) below the second, which reaches the limit: the
    // screenshot is written and the application stops running.
    options.Frames = 2;
    options.Screenshot = Folder / "shot.png";
    // The mode is set before Start so that both frames are drawn in it.
    Form.DrawMode = c.Mode;
    Start({Folder / "Soldier.uc"}, options);
    ASSERT_TRUE(Boxes.Boxes.empty()) << Boxes.Boxes[0].Text;
    Ticks(1);
    ASSERT_FALSE(Application().Running());

    // The GL state the frame left behind.
    EXPECT_EQ(gl::IsEnabled(GL_LIGHTING), c.Lit);
    // The overlay's white lines come last and need texturing off, so mode 5 ends with it disabled
    // although its fill is textured.
    EXPECT_EQ(gl::IsEnabled(GL_TEXTURE_2D), c.Textured && !c.Overlay);
    GLint polygonMode[2];
    gl::GetIntegerv(GL_POLYGON_MODE, polygonMode);
    // Mode 5 draws lines too but has to return to GL_FILL afterwards, so Filled describes the
    // final state for it as well.
    EXPECT_EQ(polygonMode[0], c.Filled ? GL_FILL : GL_LINE);
    EXPECT_EQ(polygonMode[1], c.Filled ? GL_FILL : GL_LINE);
    EXPECT_FALSE(gl::IsEnabled(GL_POLYGON_OFFSET_FILL));
    if (c.Textured) {
        GLint bound = 0;
        gl::GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), Form.Mesh->Texture);
    }

    // The GL queries above need the live context, so they precede this call. TearDown then has no
    // main form left to finish.
    Application().Finish();
    const TPNG shot = ReadPNG(Folder / "shot.png");
    ASSERT_EQ(shot.Width, Form.ClientWidth());
    // Inside the square, away from its diagonal and edges.
    const auto [ix, iy] = Project(-25, 30);
    const uint8_t* inside = shot.At(ix, iy);
    const auto [ox, oy] = Project(-90, 30); // beside it
    const uint8_t* outside = shot.At(ox, oy);
    // 128 is the grey of the background; the same value inside the square means that nothing was
    // filled there.
    EXPECT_NEAR(outside[0], 128, 2);
    EXPECT_NEAR(outside[2], 128, 2);
    if (!c.Filled) {
        EXPECT_NEAR(inside[0], 128, 2); // only the edges are drawn
    } else if (c.Textured) {
        // The skin is about 230, 40, 40. Light scales the channels much alike, so the ratio holds
        // in lit and unlit modes, while the absolute red value tells the two apart: unlit stays
        // near 230, lit falls below 220.
        EXPECT_GT(inside[0], 3 * inside[1]) << "red skin";
        if (c.Lit)
            EXPECT_TRUE(inside[0] > 90 && inside[0] < 220) << int(inside[0]);
        else
            EXPECT_GT(inside[0], 220);
    } else {
        // Without a skin the surface is white, so the channels stay equal and only light can take
        // it below 255.
        EXPECT_EQ(inside[0], inside[1]) << "no skin";
        EXPECT_EQ(inside[1], inside[2]);
        if (c.Lit)
            EXPECT_TRUE(inside[0] > 90 && inside[0] < 240) << int(inside[0]);
        else
            EXPECT_EQ(inside[0], 255);
    }
    // On the left edge: skin-coloured lines in mode 4, white lines over the skin in mode 5.
    if (c.Overlay || !c.Filled) {
        // A thin line may land a pixel or so beside the computed spot, so a 7 by 5 block is
        // searched. The grey background counts as neither colour. In mode 5 the red comes from the
        // filled skin next to the line, in mode 4 from the line itself.
        bool white = false, red = false;
        const auto [ex, ey] = Project(-60, 0);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                const uint8_t* p = shot.At(ex + dx, ey + dy);
                white = white || (p[0] > 240 && p[1] > 240 && p[2] > 240);
                red = red || (p[0] > 200 && p[1] < 80);
            }
        EXPECT_EQ(white, c.Overlay);
        EXPECT_TRUE(red);
    }
}

// The values after the mode are Lit, Textured, Filled and Overlay, one row for each mode the
// button steps through.
INSTANTIATE_TEST_SUITE_P(
    Table, HeronDrawMode,
    ::testing::Values(ModeCase{0, true, true, true, false}, ModeCase{1, false, true, true, false},
                      ModeCase{2, true, false, true, false}, ModeCase{3, false, false, true, false},
                      ModeCase{4, false, true, false, false}, ModeCase{5, false, true, true, true}),
    [](const auto& p) { return "Mode" + std::to_string(p.param.Mode); });

// Without a file named, the generated heron of the data folder opens; a file named on the command
// line or chosen in the dialog opens instead, and without the generated one nothing opens and
// nothing is reported.
TEST(HeronDefaultModel, OpensWhenNoFileIsNamed) {
    struct Case {
        const char* Name;
        bool Generated;                     // models/Heron.uc lies in the data folder
        bool Named;                         // Other.uc is named on the command line
        bool Chosen;                        // Other.uc is chosen in the dialog after start-up
        std::vector<std::string> Sequences; // the menu then
    };
    const Case cases[] = {
        {"no file named", true, false, false, {"Stand", "Run"}},
        {"no generated model", false, false, false, {}},
        {"a file named", true, true, false, {"Walk"}},
        {"a file chosen", true, false, true, {"Walk"}},
    };
    TManualClock clock;
    Application().SetClock(&clock);
    for (const Case& c : cases) {
        // A new folder per case keeps the generated model of one case from being found by the
        // next.
        TTempFolder folder;
        std::filesystem::create_directory(folder / "models");
        if (c.Generated) WriteSquareModel(folder, "models/Heron");
        WriteSquareModel(folder, "Other");
        // This replaces the script WriteSquareModel wrote, so Walk identifies Other and Stand with
        // Run the generated model. The temporary stream is closed at the end of the statement, so
        // the text is on disk before the form reads it.
        std::ofstream(folder / "Other.uc")
            << "#exec MESH SEQUENCE MESH=Other SEQ=Walk STARTFRAME=0 NUMFRAMES=2\n";
        TMessageBoxCapture boxes;
        TMainForm form(folder.Path.string());
        TOptions options;
        options.Offscreen = true;
        if (c.Named) options.Arguments = {folder / "Other.uc"};
        Application().Start(form, options);
        if (c.Chosen) {
            SetOpenDialogHook([&](TOpenDialog& dialog) {
                dialog.FileName = folder / "Other.uc";
                return true;
            });
            // The handler is called directly because no frame has been drawn yet, so the toolbar
            // has no layout to click on.
            form.ToolButton1Click();
            // The hook refers to this pass's folder and must not outlive it.
            SetOpenDialogHook(nullptr);
        }
        EXPECT_EQ(form.Mesh->SequenceNames, c.Sequences) << c.Name;
        std::vector<std::string> menu;
        for (const auto& item : form.SequencePopup->Items)
            menu.push_back(item->Caption);
        EXPECT_EQ(menu, c.Sequences) << c.Name;
        EXPECT_TRUE(boxes.Boxes.empty()) << c.Name << ": " << boxes.Boxes[0].Text;
        // The application has to let go of this form before the form is destroyed at the end of
        // the pass and the next one is started.
        Application().Finish();
    }
    Application().SetClock(nullptr);
}

} // namespace
