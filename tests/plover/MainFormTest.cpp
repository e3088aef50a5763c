// plover's window driven through the toolkit off-screen with a replaced clock: start-up with the
// knight, the buttons and their captions, the information label, the MD2 clock, the animation
// list, the open dialogs (cancelled, confirmed, failing) and the command line.
#include "plover/MainForm.h"
#include "ImageWriters.h"
#include "PloverFixtures.h"
#include "plover/LoadMD2.h"
#include "plover/LoadMD3.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;

const std::string Bin = PLOVER_BIN_DIR;
const std::string Knight = Bin + "players/knight/";

class PloverForm : public ::testing::Test {
  protected:
    void SetUp() override { Application().SetClock(&Clock); }
    void TearDown() override {
        if (Application().MainForm()) Application().Finish();
        Application().SetClock(nullptr);
        SetOpenDialogHook(nullptr);
    }
    void Start(std::vector<std::string> arguments = {}) {
        Form.DataFolder = Bin;
        TOptions options;
        options.Offscreen = true;
        options.Arguments = std::move(arguments);
        Application().Start(Form, options);
        ASSERT_TRUE(Boxes.Boxes.empty()) << Boxes.Boxes[0].Text;
    }
    // Passes of the main loop, each ms milliseconds after the last.
    void Steps(int n, int ms = 10) {
        for (int i = 0; i < n; ++i) {
            Clock.Advance(static_cast<uint64_t>(ms));
            Application().Step();
        }
    }
    // Answers the open dialogs in turn: a file name, or "" to cancel.
    void Answer(std::vector<std::string> answers) {
        auto queue = std::make_shared<std::vector<std::string>>(std::move(answers));
        Shown.clear();
        SetOpenDialogHook([this, queue](TOpenDialog& dialog) {
            Shown.push_back(&dialog);
            if (queue->empty()) return false;
            const std::string name = queue->front();
            queue->erase(queue->begin());
            dialog.FileName = name;
            return !name.empty();
        });
    }
    // An MD2 of 198 frames whose GL commands are one fan of five vertices, and a skin.
    void WriteSmallMD2(const std::string& name, size_t frames = 198) {
        TMD2OutModel out = FiveVertexMD2(frames);
        out.Commands = {Packet(true, 5)};
        Folder.Write(name, EncodeMD2(out));
    }

    TTempFolder Folder;
    TManualClock Clock;
    TMessageBoxCapture Boxes;
    TForm1 Form;
    std::vector<TOpenDialog*> Shown;
};

TEST_F(PloverForm, StartsWithTheKnightTexturedAndItsControls) {
    Start();
    EXPECT_TRUE(Form.Ready);
    EXPECT_EQ(Form.ModelKind, 0);
    EXPECT_EQ(MD2Frames.size(), 198u);
    EXPECT_TRUE(gl::IsTexture(Form.MD2Texture));
    ASSERT_EQ(Form.AnimList->Items.size(), 20u);
    EXPECT_EQ(Form.AnimList->Items.front(), "stand");
    EXPECT_EQ(Form.AnimList->Items.back(), "death3");
    // Without the driver's tessellator the curved triangles are made in software, up to level 7.
    EXPECT_FALSE(Form.HardwarePN);
    EXPECT_EQ(Form.MaxPNLevel, 7);
    EXPECT_EQ(Form.PNLevel, 1);
    EXPECT_TRUE(Form.TruformOn);

    EXPECT_EQ(Form.TRUFORMButton->Caption, "turn TRUFORM off");
    EXPECT_EQ(Form.TRUFORMLevelButton->Caption, "TRUFORM Level");
    EXPECT_EQ(Form.WireframeButton->Caption, "Wireframe on");
    EXPECT_EQ(Form.TextureButton->Caption, "turn TEXTURE off");
    EXPECT_EQ(Form.Label1->Caption, "Animation");
    EXPECT_EQ(Form.OpenMD2Button->Caption, "Open MD2-File");
    EXPECT_EQ(Form.OpenMD3Button->Caption, "Open MD3-File");
    EXPECT_EQ(Form.OpenDialog1->Filter, "Quake3-Modelfile|*.md3");
    EXPECT_EQ(Form.OpenDialog2->Filter, "Quake2-Modelfile|*.md2");
    EXPECT_EQ(Form.OpenDialog3->Filter, "Texture|*.jpg;*.tga");
    EXPECT_EQ(Form.OpenDialog2->InitialDir, Bin);
    EXPECT_EQ(Form.ATILogo->Picture().Width, 129);
    EXPECT_EQ(Form.ATILogo->Picture().Height, 80);
    EXPECT_EQ(Form.glPanel->Width, 640);
    EXPECT_EQ(Form.glPanel->Height, 480);
}

TEST_F(PloverForm, ButtonsToggleTheirStateAndCaptions) {
    Start();
    Form.TRUFORMButton->OnClick();
    EXPECT_FALSE(Form.TruformOn);
    EXPECT_EQ(Form.TRUFORMButton->Caption, "turn TRUFORM on");
    Form.TRUFORMButton->OnClick();
    EXPECT_TRUE(Form.TruformOn);
    EXPECT_EQ(Form.TRUFORMButton->Caption, "turn TRUFORM off");

    std::vector<int> levels;
    for (int i = 0; i < 8; ++i) {
        Form.TRUFORMLevelButton->OnClick();
        levels.push_back(Form.PNLevel);
    }
    EXPECT_EQ(levels, (std::vector<int>{2, 3, 4, 5, 6, 7, 1, 2}));

    Form.TextureButton->OnClick();
    EXPECT_FALSE(Form.TextureOn);
    EXPECT_EQ(Form.TextureButton->Caption, "turn TEXTURE on");
    Form.TextureButton->OnClick();
    EXPECT_EQ(Form.TextureButton->Caption, "turn TEXTURE off");

    Form.WireframeButton->OnClick();
    EXPECT_TRUE(Form.Wireframe);
    EXPECT_EQ(Form.WireframeButton->Caption, "Wireframe on");
    Steps(2); // draws in wire frame, untextured or not, without complaint
    EXPECT_TRUE(Boxes.Boxes.empty());
}

TEST_F(PloverForm, InfoLabelShowsLevelAndFramesPerSecond) {
    Start();
    EXPECT_EQ(Form.InfoLabel->Caption, "InfoLabel");
    Application().Step(); // arms the timers and draws a frame
    Steps(1, 100);
    EXPECT_EQ(Form.InfoLabel->Caption, "PN-Level = 1/7   FPS = 0");
    Steps(10, 100); // a second, with a frame drawn every 100 ms
    EXPECT_GE(Form.FramesPerSecond, 9);
    EXPECT_EQ(Form.InfoLabel->Caption,
              "PN-Level = 1/7   FPS = " + std::to_string(Form.FramesPerSecond));
}

TEST_F(PloverForm, TheMD2ClockRunsTenFramesPerSecondInsideItsRow) {
    Start();
    // Row 0 (frames 0 to 39): frame 39 shows only while the position lies in 38.5 .. 39.
    Form.MD2FramePos = 38.4f;
    EXPECT_EQ(Form.MD2FrameShown(), 38);
    Form.Advance(0.05);
    EXPECT_EQ(Form.MD2FrameShown(), 39);
    Form.Advance(0.06);
    EXPECT_EQ(Form.MD2FramePos, 0);
    // Halves go to the even frame.
    for (auto [pos, frame] : {std::pair{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {2.6f, 3}}) {
        Form.MD2FramePos = pos;
        EXPECT_EQ(Form.MD2FrameShown(), frame) << pos;
    }
    // Drawing moves the clock by the time the frames took.
    Form.MD2FramePos = 0;
    Steps(3);
    EXPECT_GT(Form.MD2FramePos, 0);
    EXPECT_LT(Form.MD2FramePos, 39);
}

TEST_F(PloverForm, TheAnimationListSelectsRows) {
    Start();
    Form.AnimList->ItemIndex = 13;
    Form.AnimList->OnClick();
    EXPECT_EQ(Form.MD2AnimRow, 13);
    EXPECT_EQ(Form.MD2FramePos, 154);
    // An index beyond the table's 20 rows and no selection change nothing.
    Form.AnimList->Items.push_back("extra");
    for (int index : {20, -1}) {
        Form.AnimList->ItemIndex = index;
        Form.AnimList->OnClick();
        EXPECT_EQ(Form.MD2AnimRow, 13);
        EXPECT_EQ(Form.MD2FramePos, 154);
    }
}

TEST_F(PloverForm, CancelledMD2DialogsChangeNothing) {
    Start();
    WriteSmallMD2("small.md2");
    Folder.Write("small.jpg", EncodeJPEG({4, 4, 3, std::vector<uint8_t>(48, 200)}));
    const size_t knightCorners = MD2Frames[0].size();
    const GLuint texture = Form.MD2Texture;
    Form.MD2FramePos = 12;
    for (const std::vector<std::string>& answers :
         {std::vector<std::string>{""}, std::vector<std::string>{Folder / "small.md2", ""}}) {
        Answer(answers);
        Form.OpenMD2Button->OnClick();
        EXPECT_EQ(Shown.size(), answers.size());
        EXPECT_EQ(MD2Frames[0].size(), knightCorners);
        EXPECT_EQ(Form.MD2Texture, texture);
        EXPECT_EQ(Form.MD2FramePos, 12);
    }
    // Both confirmed: the model and skin load, the position restarts, the row stays.
    Form.MD2AnimRow = 5;
    Answer({Folder / "small.md2", Folder / "small.jpg"});
    Form.OpenMD2Button->OnClick();
    EXPECT_EQ(Shown, (std::vector<TOpenDialog*>{Form.OpenDialog2, Form.OpenDialog3}));
    EXPECT_EQ(MD2Frames[0].size(), 9u);
    EXPECT_NE(Form.MD2Texture, texture);
    EXPECT_EQ(Form.MD2FramePos, 0);
    EXPECT_EQ(Form.MD2AnimRow, 5);
    // Row 5 covers frames 62 to 65: the position climbs from 0 and then stays in the row.
    Form.Advance(6.4);
    EXPECT_NEAR(Form.MD2FramePos, 64, 1e-4);
    Form.Advance(0.1);
    EXPECT_EQ(Form.MD2FramePos, 62);
}

TEST_F(PloverForm, AFailingMD2IsReportedAndTheModelShownStays) {
    Start();
    WriteSmallMD2("odd.md2", 199);
    Form.MD2FramePos = 7;
    Answer({Folder / "odd.md2", Bin + "pknight/evil.jpg"});
    EXPECT_THROW(Form.OpenMD2Button->OnClick(), EMD2Error); // the toolkit reports it
    EXPECT_EQ(MD2Frames.size(), 198u);
    EXPECT_GT(MD2Frames[0].size(), 9u);
    EXPECT_EQ(Form.MD2FramePos, 7);
    EXPECT_EQ(Form.ModelKind, 0);
}

TEST_F(PloverForm, OpeningAnMD3ShowsThePlayerAndItsAnimations) {
    Start();
    Answer({Knight + "head.md3"});
    Form.OpenMD3Button->OnClick();
    EXPECT_EQ(Form.ModelKind, 1);
    ASSERT_EQ(Form.AnimList->Items.size(), 25u);
    EXPECT_EQ(Form.AnimList->Items[11], "TORSO_STAND");
    EXPECT_EQ(MD3Player.Lower.Links[0], &MD3Player.Upper);
    EXPECT_EQ(MD3Player.Upper.Links[0], &MD3Player.Head);
    Form.AnimList->ItemIndex = 15;
    Form.AnimList->OnClick();
    EXPECT_EQ(MD3Player.LegsAnimation, 15);
    Steps(3); // the player's clock runs with the frames drawn
    EXPECT_GT(MD3Player.Time, 0);

    // Cancelling switches to the player loaded before; the MD2 list comes back with an MD2.
    Form.ModelKind = 0;
    Answer({""});
    Form.OpenMD3Button->OnClick();
    EXPECT_EQ(Form.ModelKind, 1);
    EXPECT_EQ(Form.AnimList->Items.size(), 25u);
    EXPECT_EQ(MD3Player.Lower.Links[0], &MD3Player.Upper);
}

TEST_F(PloverForm, TheListBelongsToTheModelShownAfterACancelledPlayerDialog) {
    Start();
    Answer({Knight + "lower.md3"});
    Form.OpenMD3Button->OnClick();
    WriteSmallMD2("small.md2");
    Answer({Folder / "small.md2", Bin + "pknight/evil.jpg"});
    Form.OpenMD2Button->OnClick();
    ASSERT_EQ(Form.ModelKind, 0);
    ASSERT_EQ(Form.AnimList->Items.size(), 20u);
    Answer({""});
    Form.OpenMD3Button->OnClick();
    // The player loaded before is drawn, with its rows.
    EXPECT_EQ(Form.ModelKind, 1);
    EXPECT_EQ(Form.AnimList->Items, ReadLines(Bin + "anims_md3.txt"));
    EXPECT_EQ(Form.AnimList->ItemIndex, -1);
}

TEST_F(PloverForm, TheTextureMatrixIsTheIdentityAfterAnMD2Frame) {
    Start();
    Steps(1);
    ASSERT_EQ(Form.ModelKind, 0);
    ASSERT_TRUE(Form.TextureOn);
    GLfloat matrix[16];
    gl::GetFloatv(GL_TEXTURE_MATRIX, matrix);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(matrix[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
}

TEST_F(PloverForm, CommandLineOpensModelsAndSetsTheLevel) {
    WriteSmallMD2("small.md2");
    Folder.Write("small.tga", EncodeTGA({2, 2, 3, std::vector<uint8_t>(12, 9)}, false));
    Form.StartPNLevel = 0;
    Start({Folder / "small.md2"});
    EXPECT_EQ(MD2Frames[0].size(), 9u);
    EXPECT_FALSE(Form.TruformOn);
    EXPECT_EQ(Form.TRUFORMButton->Caption, "turn TRUFORM on");
}

TEST_F(PloverForm, CommandLineOpensAPlayerAtLevelSeven) {
    Form.StartPNLevel = 7;
    Start({Knight + "upper.md3"});
    EXPECT_EQ(Form.ModelKind, 1);
    EXPECT_TRUE(Form.TruformOn);
    EXPECT_EQ(Form.PNLevel, 7);
    Steps(2);
    EXPECT_TRUE(Boxes.Boxes.empty());
}

// The form declares --pn-level: the platform's one parse hands the level to it, leaves the other
// arguments in order, refuses a missing or bad level and lists the option in the usage text.
TEST(PloverOptions, TheFormDeclaresThePNLevel) {
    struct Case {
        std::vector<const char*> Args;
        int Level; // -2: refused
        std::vector<std::string> Arguments;
    };
    const Case cases[] = {
        {{"plover"}, -1, {}},
        {{"plover", "--pn-level", "4", "a.md2"}, 4, {"a.md2"}},
        {{"plover", "a.md2", "--pn-level", "0"}, 0, {"a.md2"}},
        {{"plover", "a.md2", "--pn-level", "7", "skin.jpg"}, 7, {"a.md2", "skin.jpg"}},
        {{"plover", "--pn-level", "2", "--pn-level", "3"}, 3, {}},
        {{"plover", "--", "--pn-level", "2"}, -1, {"--pn-level", "2"}},
        {{"plover", "--pn-level", "8"}, -2, {}},
        {{"plover", "--pn-level", "-1"}, -2, {}},
        {{"plover", "--pn-level", "x"}, -2, {}},
        {{"plover", "--pn-level"}, -2, {}},
    };
    for (const Case& c : cases) {
        TForm1 form;
        const int argc = static_cast<int>(c.Args.size());
        std::string line;
        for (const char* arg : c.Args)
            line += std::string(arg) + " ";
        if (c.Level == -2) {
            EXPECT_THROW(ParseOptions(argc, c.Args.data(), form.ProgramOptions), EOptionError)
                << line;
            continue;
        }
        const TOptions options = ParseOptions(argc, c.Args.data(), form.ProgramOptions);
        EXPECT_EQ(form.StartPNLevel, c.Level) << line;
        EXPECT_EQ(options.Arguments, c.Arguments) << line;
    }
    TForm1 form;
    EXPECT_NE(UsageText("plover", form.ProgramOptions).find(" [--pn-level N] "), std::string::npos);
}

TEST(PloverOptions, ASkinIsFoundBesideTheModel) {
    TTempFolder folder;
    folder.WriteText("model.md2", "");
    EXPECT_EQ(FindMD2Skin(folder / "model.md2"), "");
    folder.WriteText("b.TGA", "");
    folder.WriteText("a.png", "");
    EXPECT_EQ(FindMD2Skin(folder / "model.md2"), folder / "b.TGA");
    folder.WriteText("model.tga", "");
    EXPECT_EQ(FindMD2Skin(folder / "model.md2"), folder / "model.tga");
    folder.WriteText("model.jpg", "");
    EXPECT_EQ(FindMD2Skin(folder / "model.md2"), folder / "model.jpg");
}

} // namespace
