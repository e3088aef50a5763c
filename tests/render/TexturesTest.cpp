// Texture loading with a current off-screen context: extension dispatch, what ends up in the
// texture (read back with glGetTexImage), the GL state left behind, and every failure message.
#include "render/Textures.h"

#include "GLTest.h"
#include "ImageWriters.h"
#include "render/MessageBoxHook.h"
#include "render/TextureResources.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using TMessage = std::pair<std::string, std::string>; // text, caption

// Rows are made top first. The pixel at x 1, y 2 gets 83, 163, 243 and alpha 237. Larger sums wrap
// at 256, yet in a row of 256 pixels each red value still occurs once, because the step 3 is odd.
TImage Gradient(int width, int height, int channels) {
    TImage image;
    image.Width = width;
    image.Height = height;
    image.Channels = channels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                image.Pixels.push_back(
                    static_cast<uint8_t>(c == 3 ? 255 - x * 16 - y : x * 3 + y * 40 + c * 80));
    return image;
}

// The picture's rows bottom first, as OpenGL holds them.
std::vector<uint8_t> BottomFirst(const TImage& image) {
    // Rows in a TImage follow each other without padding, so the stride is simply width times
    // channels.
    const size_t stride = static_cast<size_t>(image.Width) * image.Channels;
    std::vector<uint8_t> out;
    // The counter must be signed for the loop to end after row 0. For a 2 x 4 RGB image the stride
    // is 6 and the first bytes copied are 18 to 23.
    for (int y = image.Height - 1; y >= 0; --y)
        out.insert(out.end(), image.Pixels.begin() + static_cast<ptrdiff_t>(y * stride),
                   image.Pixels.begin() + static_cast<ptrdiff_t>((y + 1) * stride));
    return out;
}

// Asks about the texture bound to the target at that moment, so the tests call it right after a
// load, which leaves its new texture bound.
GLint TexParameter(GLenum target, GLenum name) {
    GLint value = 0;
    gl::GetTexParameteriv(target, name, &value);
    return value;
}

// Only for names that have a single value: OpenGL writes as many integers as the name has, and
// there is room for one.
GLint Integer(GLenum name) {
    GLint value = 0;
    gl::GetIntegerv(name, &value);
    return value;
}

// `bytes` must cover the whole level, because OpenGL does not know the size of the vector. The
// pack alignment of 1 keeps rows tightly packed: with the default of 4, a row of 6 bytes would
// take 8 and the data would no longer fit. The setting stays at 1 afterwards.
std::vector<uint8_t> ReadLevel0(GLenum target, GLenum format, size_t bytes) {
    std::vector<uint8_t> pixels(bytes);
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::GetTexImage(target, 0, format, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Gives each test a current context, a folder for its files and a handler that records message
// boxes in Messages instead of showing them, so a test can check both what was said and that
// nothing was.
class Textures : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        Folder = std::filesystem::temp_directory_path() /
                 ("textures-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(Folder);
        // The handler holds a pointer to this fixture, so it must be taken out again before the
        // fixture is destroyed. TearDown does that by putting Previous back.
        Previous =
            SetMessageBoxHandler([this](const std::string& text, const std::string& caption) {
                Messages.emplace_back(text, caption);
            });
    }
    void TearDown() override {
        SetMessageBoxHandler(Previous);
        // Registered images are not tied to the fixture. Left in place, they could be found by a
        // later test that expects a name to be missing.
        ClearTextureResources();
        std::filesystem::remove_all(Folder);
        GLTest::TearDown();
    }
    // Writes `bytes` to the test folder and gives the file's path.
    std::string File(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::filesystem::path path = Folder / name;
        WriteFile(path, bytes);
        return path.string();
    }
    // Only forms the path and writes nothing, so opening it fails as long as no test has made a
    // file of that name.
    std::string Missing(const std::string& name) { return (Folder / name).string(); }

    std::filesystem::path Folder;
    TMessageBoxHandler Previous;
    std::vector<TMessage> Messages;
};

// The bytes are valid in every row, so a refusal can come only from the name. The part after the
// last dot decides: "g.tga.x" is refused, as is "tga", which has no dot.
TEST_F(Textures, ExtensionChoosesTheLoaderInAnyCase) {
    const auto tga = EncodeTGA(Gradient(2, 2, 3), false);
    const auto bmp = EncodeBMP(Gradient(2, 2, 3));
    const auto jpg = EncodeJPEG(Gradient(2, 2, 3));
    const struct {
        std::string Name;
        const std::vector<uint8_t>* Bytes;
        bool Loads;
    } cases[] = {
        {"a.Tga", &tga, true}, {"b.TGA", &tga, true},    {"c.bMp", &bmp, true},
        {"d.jpG", &jpg, true}, {"e.jpeg", &jpg, false},  {"f.png", &tga, false},
        {"tga", &tga, false},  {"g.tga.x", &tga, false},
    };
    for (const auto& c : cases) {
        // An arbitrary mark that shows whether the loader wrote to the variable.
        GLuint texture = 4242;
        EXPECT_EQ(LoadTextureFile(File(c.Name, *c.Bytes), texture), c.Loads) << c.Name;
        EXPECT_EQ(texture != 4242, c.Loads) << c.Name;
    }
    // An extension without a loader is refused silently, unlike the failures in the table further
    // down.
    EXPECT_THAT(Messages, ::testing::IsEmpty());
}

TEST_F(Textures, OnePixelHighImageBecomesANearestClampedOneDimensionalTexture) {
    const TImage ramp = Gradient(256, 1, 3);
    GLuint texture = 0;
    // Asks for linear and mipmap filters on purpose: the checks below show that an image one pixel
    // high gets GL_NEAREST regardless.
    ASSERT_TRUE(LoadTextureFile(File("ramp.tga", EncodeTGA(ramp, true)), texture, false, GL_LINEAR,
                                GL_LINEAR_MIPMAP_LINEAR));
    EXPECT_TRUE(gl::IsEnabled(GL_TEXTURE_1D));
    EXPECT_FALSE(gl::IsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(static_cast<GLuint>(Integer(GL_TEXTURE_BINDING_1D)), texture);
    EXPECT_EQ(TexParameter(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(TexParameter(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(TexParameter(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    // With a single row there is no order to reverse, so the pixels compare directly.
    EXPECT_EQ(ReadLevel0(GL_TEXTURE_1D, GL_RGB, 256 * 3), ramp.Pixels);
}

// Rows of 2 RGB pixels are 6 bytes long: the caller's unpack alignment of 8 must not apply to
// them, and is back in place afterwards.
TEST_F(Textures, TwoDimensionalLoadLeavesOnlyTwoDimensionsEnabled) {
    // Loaded first because it leaves GL_TEXTURE_1D enabled, which the second load then has to
    // switch off.
    GLuint ramp = 0, texture = 0;
    ASSERT_TRUE(LoadTextureFile(File("ramp.tga", EncodeTGA(Gradient(8, 1, 3), false)), ramp));
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 8);

    const TImage image = Gradient(2, 4, 3);
    ASSERT_TRUE(
        LoadTextureFile(File("pic.bmp", EncodeBMP(image)), texture, false, GL_NEAREST, GL_LINEAR));
    EXPECT_NE(texture, ramp);
    EXPECT_TRUE(gl::IsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(gl::IsEnabled(GL_TEXTURE_1D));
    EXPECT_EQ(static_cast<GLuint>(Integer(GL_TEXTURE_BINDING_2D)), texture);
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(Integer(GL_UNPACK_ALIGNMENT), 8);
    EXPECT_EQ(ReadLevel0(GL_TEXTURE_2D, GL_RGB, 2 * 4 * 3), BottomFirst(image));
    // Loading a second texture must not delete the first.
    EXPECT_TRUE(gl::IsTexture(ramp));
}

TEST_F(Textures, ThirtyTwoBitTGAKeepsAlphaAndJPEGIsOpaque) {
    const TImage image = Gradient(4, 4, 4);
    GLuint tga = 0, jpg = 0;
    ASSERT_TRUE(LoadTextureFile(File("alpha.tga", EncodeTGA(image, false)), tga));
    // Checks the stored format as well as the pixels, since a texture without alpha would read
    // back as 255 throughout.
    GLint internalFormat = 0;
    gl::GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
    EXPECT_EQ(internalFormat, GL_RGBA8);
    EXPECT_EQ(ReadLevel0(GL_TEXTURE_2D, GL_RGBA, 4 * 4 * 4), BottomFirst(image));

    ASSERT_TRUE(LoadTextureFile(File("photo.jpg", EncodeJPEG(image)), jpg));
    const std::vector<uint8_t> pixels = ReadLevel0(GL_TEXTURE_2D, GL_RGBA, 4 * 4 * 4);
    // The source image's alpha falls from 255 to 204, so any alpha carried over from it would show
    // here.
    for (size_t i = 3; i < pixels.size(); i += 4)
        EXPECT_EQ(pixels[i], 255) << "pixel " << i / 4;
}

TEST_F(Textures, CompiledInImagesAreFoundByTheNameBeforeTheFirstDot) {
    RegisterTextureResource("sky", "TGA", EncodeTGA(Gradient(2, 2, 3), true));
    RegisterTextureResource("wall", "BMP", EncodeBMP(Gradient(2, 2, 3)));
    RegisterTextureResource("photo", "JPEG", EncodeJPEG(Gradient(2, 2, 3)));
    // The two ends of a name do different jobs. For "SKY.v2.Tga" the text before the first dot
    // finds the image registered as "sky", whatever its case, and the text after the last dot
    // picks the TGA loader. The type registered for a .jpg name is "JPEG".
    for (const char* name : {"sky.tga", "SKY.v2.Tga", "wall.bmp", "photo.jpg"}) {
        GLuint texture = 0;
        EXPECT_TRUE(LoadTextureFile(name, texture, true)) << name;
        EXPECT_NE(texture, 0u) << name;
    }
    EXPECT_THAT(Messages, ::testing::IsEmpty());
}

TEST_F(Textures, HeightZeroGivesANameAndEnablesNothing) {
    // Enabled beforehand so that the check below proves the call switches it off; a fresh context
    // would have it disabled anyway.
    gl::Enable(GL_TEXTURE_2D);
    const GLuint texture = CreateTextureObject(4, 0, GL_RGB, nullptr, GL_LINEAR, GL_LINEAR, false);
    EXPECT_NE(texture, 0u);
    EXPECT_FALSE(gl::IsEnabled(GL_TEXTURE_1D));
    EXPECT_FALSE(gl::IsEnabled(GL_TEXTURE_2D));
}

// Every failure: false, the caller's texture untouched, one message box with its caption.
struct TFailure {
    const char* Name;
    std::string FileName;                      // as passed; for files, relative to the test folder
    // No value means that nothing is written or registered, which differs from a file that exists
    // but is damaged.
    std::optional<std::vector<uint8_t>> Bytes; // file or compiled-in image; none: missing
    bool FromResource;
    std::string Text; // with {} standing for FileName
    const char* Caption;
};

// Works on its own copy, so one good image serves many cases. An offset beyond the end throws
// instead of writing outside the data.
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t offset, uint8_t value) {
    bytes.at(offset) = value;
    return bytes;
}

// The size must be below the present one; a larger size would append zeros.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

// Builds nothing but bytes and strings, as it runs before any test has set up its context or
// folder. Texts and captions are compared exactly, down to the two spaces in "File not found  -
// {}". Offsets in a BMP: 18 width, 28 bits per pixel, 46 number of colours. In a TGA: 1 colour
// map, 2 image type, 14 and 15 height, 16 bits per pixel. The palette case announces 9 colours of
// 4 bytes, 36 in all, while 16 bytes follow the header.
std::vector<TFailure> Failures() {
    const auto bmp = EncodeBMP(Gradient(2, 2, 3)); // 54 header bytes + 2 rows of 8
    const auto tga = EncodeTGA(Gradient(2, 2, 3), false);
    const auto rle = EncodeTGA(Gradient(2, 2, 3), true);
    const auto jpg = EncodeJPEG(Gradient(2, 2, 3));
    const std::vector<uint8_t> junk(300, 0x5A);
    return {
        {"BmpResourceMissing", "nothing.bmp", std::nullopt, true, "File not found in resource - {}",
         "BMP Texture"},
        {"BmpResourceShort", "short.bmp", Cut(bmp, 60), true, "Unable to read from resource - {}",
         "BMP Unit"},
        {"BmpFileMissing", "nothing.bmp", std::nullopt, false, "Error opening {}", "BMP Unit"},
        {"BmpShortColourTable", "palette.bmp", Patched(bmp, 46, 9), false, "Error reading palette",
         "BMP Unit"},
        {"BmpShortData", "data.bmp", Cut(bmp, 60), false, "Error reading bitmap data", "BMP Unit"},
        {"BmpShortHeader", "header.bmp", Cut(bmp, 30), false, "Error reading bitmap header",
         "BMP Unit"},
        {"BmpEightBit", "eight.bmp", Patched(bmp, 28, 8), false,
         "Couldn't load \"{}\". Only uncompressed 24 bit BMP files supported.", "BMP Unit"},
        {"BmpZeroWidth", "empty.bmp", Patched(bmp, 18, 0), false,
         "Couldn't load \"{}\". Image size not supported.", "BMP Unit"},
        {"JpgResourceMissing", "nothing.jpg", std::nullopt, true, "File not found in resource - {}",
         "JPG Texture"},
        {"JpgResourceDamaged", "junk.jpg", junk, true, "Couldn't load JPG Resource - \"{}\"",
         "BMP Unit"},
        {"JpgFileMissing", "nothing.jpg", std::nullopt, false, "Couldn't load JPG - \"{}\"",
         "BMP Unit"},
        {"JpgFileDamaged", "junk.jpg", Cut(jpg, 60), false, "Couldn't load JPG - \"{}\"",
         "BMP Unit"},
        {"TgaResourceMissing", "nothing.tga", std::nullopt, true, "File not found in resource - {}",
         "TGA Texture"},
        {"TgaResourceShort", "short.tga", Cut(tga, 20), true, "Unable to read from resource - {}",
         "BMP Unit"},
        {"TgaFileMissing", "nothing.tga", std::nullopt, false, "File not found  - {}",
         "TGA Texture"},
        {"TgaGreyType", "grey.tga", Patched(tga, 2, 3), false,
         "Couldn't load \"{}\". Only 24 and 32bit TGA supported.", "TGA File Error"},
        {"TgaColourMapWithType2", "mapped.tga", Patched(tga, 1, 1), false,
         "Couldn't load \"{}\". Colormapped TGA files not supported.", "TGA File Error"},
        {"TgaSixteenBit", "sixteen.tga", Patched(tga, 16, 16), false,
         "Couldn't load \"{}\". Only 24 and 32 bit TGA files supported.", "TGA File Error"},
        {"TgaShortData", "data.tga", Cut(tga, 25), false, "Couldn't read file \"{}\".",
         "TGA File Error"},
        {"TgaShortHeader", "header.tga", Cut(tga, 10), false, "Couldn't read file \"{}\".",
         "TGA File Error"},
        {"TgaRleDataEnds", "rle.tga", Cut(rle, rle.size() - 2), false, "Couldn't read file \"{}\".",
         "TGA File Error"},
        {"TgaZeroHeight", "flat.tga", Patched(Patched(tga, 14, 0), 15, 0), false,
         "Couldn't load \"{}\". Image size not supported.", "TGA File Error"},
    };
}

// Takes the parameter through WithParamInterface because Textures already brings the test base
// class, and TestWithParam would add a second one.
class TexturesFailure : public Textures, public ::testing::WithParamInterface<TFailure> {};

TEST_P(TexturesFailure, ShowsItsMessageAndLeavesTheTextureAlone) {
    const TFailure& f = GetParam();
    std::string name = f.FileName;
    if (f.FromResource) {
        if (f.Bytes) {
            const std::string type = name.ends_with(".bmp")   ? "BMP"
                                     : name.ends_with(".jpg") ? "JPEG"
                                                              : "TGA";
            // Registered under the name without its extension, "short" for "short.bmp", while the
            // loader is still given the full name.
            RegisterTextureResource(name.substr(0, name.find('.')), type, *f.Bytes);
        }
    } else {
        // From here on the name is the full path, and that is what the message must contain.
        name = f.Bytes ? File(name, *f.Bytes) : Missing(name);
    }
    std::string text = f.Text;
    // Some texts, such as "Error reading palette", name no file and stay as they are.
    if (const size_t at = text.find("{}"); at != std::string::npos) text.replace(at, 2, name);

    GLuint texture = 4242;
    EXPECT_FALSE(LoadTextureFile(name, texture, f.FromResource));
    EXPECT_EQ(texture, 4242u);
    // ElementsAre also fails on an extra message, so each failure must be reported exactly once.
    EXPECT_THAT(Messages, ::testing::ElementsAre(TMessage{text, f.Caption}));
}

// The case names become test names, so they too must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Loaders, TexturesFailure, ::testing::ValuesIn(Failures()),
                         [](const auto& testCase) { return std::string(testCase.param.Name); });

} // namespace
