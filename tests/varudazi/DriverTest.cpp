// The compiler against a real OpenGL driver (off-screen llvmpipe): every example program and
// every program the tests compile is accepted by glProgramStringARB, and compiled programs
// compute what their source says. Values are drawn into a floating-point framebuffer and
// compared with the same computation in C++. Vertex programs pass their result through
// result.texcoord[0] to a one-line fragment program, so nothing is clamped.
//
// Bindings this driver lacks are listed at DocumentedAsMissing below; the programs of the
// examples and of the tests use none of them.
#include "GLTest.h"
#include "OutputCases.h"
#include "TestSupport.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

using TVec = std::array<float, 4>;

// The expected results rest on these exact numbers, and several cases write them out as constants:
// Comparisons expects 1, 0, 1, 0 because 0.5 < 1.5, -1.25 < 0.25, 2 > -0.75 and 3 > 2. Changing a
// component means working those cases out again. The w components are positive because they go
// into log2 and reciprocal roots, and B has no zero because cases divide by it.
const TVec A = {0.5f, -1.25f, 2.0f, 3.0f};
const TVec B = {1.5f, 0.25f, -0.75f, 2.0f};
const TVec C = {0.3f, 0.7f, -0.2f, 1.1f};

// Copies the interpolated coordinate set unchanged. Every corner of the quad carries the same
// value, so interpolation has nothing to alter.
const char* const PassThrough = "!!ARBfp1.0\nMOV result.color,fragment.texcoord[0];\nEND\n";

// Fixture that owns a 4x4 floating-point render target for one test. Load and Accepts ask the
// driver about a text; Draw also runs it and returns one pixel.
class VaruDriver : public GLTest {
  protected:
    // The base class goes first, and the entry points are asserted before any of them is called. A
    // failed ASSERT here ends SetUp, and the test body does not run.
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_NE(gl::ProgramStringARB, nullptr);
        ASSERT_NE(gl::GenFramebuffersEXT, nullptr);
        gl::GenTextures(1, &ColorTexture);
        gl::BindTexture(GL_TEXTURE_2D, ColorTexture);
        // The texture has a single level, and GL's default minifying filter expects mipmaps, which
        // would leave the texture incomplete.
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // The 32-bit float format stores negative values and values above 1 as they are, which the
        // expected results and the clear colour of -7 need.
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F_ARB, 4, 4, 0, GL_RGBA, GL_FLOAT, nullptr);
        gl::GenFramebuffersEXT(1, &Framebuffer);
        gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, Framebuffer);
        gl::FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                    ColorTexture, 0);
        ASSERT_EQ(gl::CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT),
                  GLenum(GL_FRAMEBUFFER_COMPLETE_EXT));
        // The render target should not stay bound for sampling while it is drawn into.
        gl::BindTexture(GL_TEXTURE_2D, 0);
        gl::Viewport(0, 0, 4, 4);
        // The entry point may be null, so it is tested rather than asserted. With fragment
        // clamping on, a result such as 17 would arrive as 1.
        if (gl::ClampColorARB) {
            gl::ClampColorARB(GL_CLAMP_VERTEX_COLOR_ARB, GL_FALSE);
            gl::ClampColorARB(GL_CLAMP_FRAGMENT_COLOR_ARB, GL_FALSE);
        }
    }

    // Framebuffer 0 is bound again before the objects are deleted, and the base class's TearDown
    // comes last, after the GL calls of this one.
    void TearDown() override {
        gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        gl::DeleteFramebuffersEXT(1, &Framebuffer);
        gl::DeleteTextures(1, &ColorTexture);
        GLTest::TearDown();
    }

    // Loads program text into a new program object; returns the driver's complaint, or empty.
    std::string Load(GLenum target, const std::string& text, GLuint& program) {
        const std::string complaint = LoadARBProgram(target, program, text);
        // The text is added only to a complaint, so an empty string still means that the program
        // was accepted.
        return complaint.empty() ? complaint : complaint + "\n" + text;
    }

    // Searching backwards from position 0 can match only at the start, so this is a prefix test. A
    // text without the vertex header counts as a fragment program.
    static GLenum TargetOf(const std::string& text) {
        return text.rfind("!!ARBvp1.0", 0) == 0 ? GL_VERTEX_PROGRAM_ARB : GL_FRAGMENT_PROGRAM_ARB;
    }

  public:
    // Public way in for RejectedBindings, a free function that cannot call the protected Accepts.
    std::string AcceptsText(const std::string& text) { return Accepts(text); }

  protected:
    // Loads the text without drawing. The program object is deleted whether or not the text was
    // accepted, so long loops over programs do not pile up objects.
    std::string Accepts(const std::string& text) {
        GLuint program = 0;
        std::string complaint = Load(TargetOf(text), text, program);
        gl::DeleteProgramsARB(1, &program);
        return complaint;
    }

    // Draws a quad covering the framebuffer with the given program (and the pass-through
    // fragment program for a vertex program), after setting program.local[0..] to locals.
    TVec Draw(const std::string& text, const std::vector<TVec>& locals,
              const std::function<void()>& setup = {},
              const std::string& fragmentText = PassThrough) {
        GLenum target = TargetOf(text);
        // The name fragment stays 0 unless a vertex program needs a partner; the clean-up below
        // tests for that.
        GLuint program = 0, fragment = 0;
        std::string complaint = Load(target, text, program);
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void.
        // After a rejected text the drawing still goes on and returns some pixel.
        EXPECT_EQ(complaint, "");
        // Local parameters belong to the program bound to the target, so this needs Load to leave
        // it bound. The sources declare a, b, c in that order and the tests pass {A, B, C},
        // relying on the compiler to number parameters in order of declaration. The accompanying
        // fragment program gets no parameters.
        for (size_t i = 0; i < locals.size(); ++i)
            gl::ProgramLocalParameter4fARB(target, GLuint(i), locals[i][0], locals[i][1],
                                           locals[i][2], locals[i][3]);
        gl::Enable(target);
        if (target == GL_VERTEX_PROGRAM_ARB) {
            EXPECT_EQ(Load(GL_FRAGMENT_PROGRAM_ARB, fragmentText, fragment), "");
            gl::Enable(GL_FRAGMENT_PROGRAM_ARB);
        }
        // The hook runs once programs are loaded and enabled, just before drawing. Callers use it
        // to load a matrix or bind a texture.
        if (setup) setup();
        // No expected value of a drawn fragment is -7 in all components, so a pixel the program
        // never wrote is recognisable. The discard test compares with exactly this value.
        gl::ClearColor(-7, -7, -7, -7);
        gl::Clear(GL_COLOR_BUFFER_BIT);
        gl::Begin(GL_QUADS);
        // glVertex takes the attributes current at that moment, so they are set before it for each
        // corner. They are the same at all four corners, which makes every fragment compute the
        // same value. The cases Inputs and FragmentInputs and the texture tests have these numbers
        // built into their expected results.
        for (auto [x, y] : {std::pair{-1.f, -1.f}, {1.f, -1.f}, {1.f, 1.f}, {-1.f, 1.f}}) {
            gl::TexCoord4f(0.25f, 0.75f, 0.5f, 1.0f);
            gl::Color4f(0.2f, 0.4f, 0.6f, 0.8f);
            gl::Normal3f(0.0f, 0.6f, 0.8f);
            gl::Vertex4f(x, y, 0, 1);
        }
        gl::End();
        TVec pixel{};
        // One pixel inside the 4x4 target stands for all, since the inputs do not vary over the
        // quad.
        gl::ReadPixels(1, 1, 1, 1, GL_RGBA, GL_FLOAT, pixel.data());
        // Both targets are switched off whichever was used. A vertex program left enabled would
        // otherwise take part in the next draw of a fragment program, which counts on
        // fixed-function vertex processing.
        gl::Disable(GL_VERTEX_PROGRAM_ARB);
        gl::Disable(GL_FRAGMENT_PROGRAM_ARB);
        gl::DeleteProgramsARB(1, &program);
        if (fragment) gl::DeleteProgramsARB(1, &fragment);
        return pixel;
    }

    // Created in SetUp and deleted in TearDown; the texture is the framebuffer's only colour
    // attachment.
    GLuint Framebuffer = 0, ColorTexture = 0;
};

// A compile error is reported together with the source, but the caller still receives Output and
// carries on with it.
std::string Compiled(const std::string& source) {
    TCompiled compiled = CompileText(source);
    EXPECT_EQ(compiled.Error, "") << source;
    return compiled.Output;
}

// A vertex program computing r from the parameters a, b, c; r goes to result.texcoord[0].
std::string VertexSource(const std::string& decls, const std::string& body) {
    // The declarations land between the variables and begin, so they can hold constants,
    // variables, routines or a directive such as {$regcount+}. The position is passed on
    // untransformed, which keeps the quad over the whole framebuffer whatever the modelview matrix
    // is.
    return "program t;\nuses arb_vertex_program;\nparam a, b, c: vec4;\nvar r: vec4;\n" + decls +
           "\nbegin\nresult.position := vertex.position;\n" + body +
           "\nresult.texcoord[0] := r;\nend.\n";
}

// Same frame as VertexSource with the same names a, b, c and r, so one body can serve both
// targets. No position is written here.
std::string FragmentSource(const std::string& decls, const std::string& body) {
    return "program t;\nuses arb_fragment_program;\nparam a, b, c: vec4;\nvar r: vec4;\n" + decls +
           "\nbegin\n" + body + "\nresult.color := r;\nend.\n";
}

// The tolerance is absolute up to a magnitude of 1 and relative above it: with 1e-4, an expected
// 0.25 may be off by 0.0001 and an expected 17 by 0.0017.
void ExpectNear(const TVec& actual, const TVec& expected, float tolerance,
                const std::string& what) {
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance * std::max(1.0f, std::fabs(expected[i])))
            << what << " component " << i;
}

// Applies f to each component of A, B and C in turn, as the shader's vector arithmetic does.
// Lambdas leave unnamed the parameters they do not use.
TVec Map(const std::function<float(float, float, float)>& f) {
    return {f(A[0], B[0], C[0]), f(A[1], B[1], C[1]), f(A[2], B[2], C[2]), f(A[3], B[3], C[3])};
}
float Dot3(const TVec& x, const TVec& y) {
    return x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
}
float Dot4(const TVec& x, const TVec& y) {
    return Dot3(x, y) + x[3] * y[3];
}
TVec Splat(float v) {
    return {v, v, v, v};
}

// One program and the same computation in C++. Decls and Body go into VertexSource or
// FragmentSource, and Body has to leave its result in r. Expected is called when the case is
// checked. A case that reads inputs of one target clears the flag of the other.
struct TValueCase {
    const char* Name;
    const char* Decls;
    const char* Body;
    std::function<TVec()> Expected;
    bool Vertex = true, Fragment = true;
};

const std::vector<TValueCase>& ValueCases() {
    static const std::vector<TValueCase> cases = {
        {"MultiplyAdd", "", "r := a * b + c;",
         [] { return Map([](float x, float y, float z) { return x * y + z; }); }},
        {"ProductSubtracted", "", "r := a - b * c;",
         [] { return Map([](float x, float y, float z) { return x - y * z; }); }},
        {"Grouping", "", "r := (a + b) * (a - c) / 2;",
         [] { return Map([](float x, float y, float z) { return (x + y) * (x - z) / 2; }); }},
        {"VectorDivision", "", "r := a / b;",
         [] { return Map([](float x, float y, float) { return x / y; }); }},
        {"ScalarsAndFolding", "var s: single;",
         "s := a.x * b.y + 1;\nr := vector(s, a.y / b.z, -a.w, 2 * 3);",
         [] {
             // By the numbers: s = 0.5 * 0.25 + 1 = 1.125, then -1.25 / -0.75 = 1.667, then -3,
             // and 6 from constants alone.
             return TVec{A[0] * B[1] + 1, A[1] / B[2], -A[3], 6};
         }},
        {"Comparisons", "", "r := vector(a.x < b.x, a.y >= b.y, a.z > b.z, a.w <= b.w);",
         [] {
             return TVec{1, 0, 1, 0};
         }},
        {"EqualityAndLogic", "",
         "r := vector(a.x = 0.5, a.x <> 0.5, (a.x < 1) and (b.x > 1), (a.x > 1) or (b.y > 1));",
         [] {
             // Testing a.x = 0.5 for equality is reliable because 0.5 is exact in binary.
             return TVec{1, 0, 1, 0};
         }},
        {"Not", "var s: single;", "s := a.x > 1;\nr := vector(0, 0, 0, 0);\nr.y := not s;",
         [] {
             // 0.5 > 1 is false, so s is 0 and its negation 1. Only r.y is written after the
             // zeroing, so the others must stay 0.
             return TVec{0, 1, 0, 0};
         }},
        {"NestedIfElse", "",
         "r := vector(0, 0, 0, 0);\n"
         "if a.x > 0 then begin\n r.x := 1;\n if b.x > 2 then r.y := 2 else r.y := 3;\n r.z := 4;\n"
         "end else\n r.x := 5;\n"
         "if a.y > 0 then r.w := 6 else begin if b.y > 0 then r.w := 7 else r.w := 8 end;",
         [] {
             // a.x is 0.5, so the first branch runs: x = 1, then y = 3 as b.x is 1.5 and not above
             // 2, then z = 4 after the inner if. a.y is negative and b.y positive, which gives w =
             // 7.
             return TVec{1, 3, 4, 7};
         }},
        {"AccumulateUnderCondition", "",
         "r := a;\nif b.w > 1 then r := r + c;\nif b.w > 5 then r := r - c;\nif c.x < 1 then r := "
         "2 * r;",
         [] { return Map([](float x, float, float z) { return 2 * (x + z); }); }},
        {"UnrolledLoops", "var i: integer; s: single;",
         "r := vector(0, 0, 0, 0);\nfor i := 0 to 3 do r := r + vector(i, i * i, 1, 0);\n"
         "s := 0;\nfor i := 3 downto 1 do s := s * 2 + i;\nr.w := s;",
         [] {
             // The upward loop sums i to 0+1+2+3 = 6, i * i to 14 and the ones to 4. The downward
             // loop gives 3, then 3*2+2 = 8, then 8*2+1 = 17, which would differ if the order were
             // reversed.
             return TVec{6, 14, 4, 17};
         }},
        {"Routines",
         "var t: vec4; s: single;\n"
         "function f(x: single; const y: vec4): vec4;\nbegin Result := y * x + 1; end;\n"
         "procedure g(var p: vec4; out q: single);\nbegin p := p * 2; q := p.x + p.y; end;\n",
         "r := f(a.x, b);\nt := c;\ng(t, s);\nr := r + t * s;",
         [] {
             // g doubles t in place before it sums x and y into q, so s is 0.6 + 1.4 = 2 and t
             // arrives doubled in the last line of the body.
             float s = 2 * C[0] + 2 * C[1];
             return Map([s](float, float y, float z) { return y * A[0] + 1 + 2 * z * s; });
         }},
        {"MinMaxAbsFloorFrac", "",
         "r := min(a, b) + max(a, c) * 2 + abs(b) * 4 + floor(a) * 8 + frac(b) * 16;",
         [] {
             return Map([](float x, float y, float z) {
                 return std::min(x, y) + std::max(x, z) * 2 + std::fabs(y) * 4 + std::floor(x) * 8 +
                        (y - std::floor(y)) * 16;
             });
         }},
        {"Products", "",
         "r := cross(a, b) + vector(dot(a, b), dot3(a, c), dot4(a, b), 0);\nr.w := doth(a, b);",
         [] {
             // The fourth component is a placeholder: r.w is replaced by doth(a, b), the
             // three-component product plus b.w, that is -1.0625 + 2 = 0.9375.
             TVec cr = {A[1] * B[2] - A[2] * B[1], A[2] * B[0] - A[0] * B[2],
                        A[0] * B[1] - A[1] * B[0], 0};
             return TVec{Dot3(A, B) + cr[0], Dot3(A, C) + cr[1], Dot4(A, B) + cr[2],
                         Dot3(A, B) + B[3]};
         }},
        {"ScalarFunctions", "", "r := vector(exp2(b.x), log2(a.w), power(b.w, a.x), rcp(b.z));",
         [] {
             // The arguments of log2 and power are chosen positive: log2(3) = 1.585 and 2 to the
             // power 0.5 = 1.414.
             return TVec{std::exp2(B[0]), std::log2(A[3]), std::pow(B[3], A[0]), 1 / B[2]};
         }},
        {"RootsAndSquares", "", "r := vector(rsq(a.w), rsqrt(b.w), sqrt(a.z), sqr(a.y));",
         [] {
             return TVec{1 / std::sqrt(A[3]), 1 / std::sqrt(B[3]), std::sqrt(A[2]), A[1] * A[1]};
         }},
        {"Lengths", "", "r := vector(length(a), sqrlength(b), invlength(c), dist(a, b));",
         [] {
             // Lengths and distances count x, y and z only, although the arguments are vec4.
             TVec d = Map([](float x, float y, float) { return x - y; });
             return TVec{std::sqrt(Dot3(A, A)), Dot3(B, B), 1 / std::sqrt(Dot3(C, C)),
                         std::sqrt(Dot3(d, d))};
         }},
        {"Distances", "var s: single;",
         "s := length(a) * length(a);\nr := vector(sqrdist(a, c), invdist(b, c), s, 1 / "
         "length(b));",
         [] {
             // The product of two equal lengths is expected as the plain square sum, 0.25 + 1.5625
             // + 4 = 5.8125.
             TVec ac = Map([](float x, float, float z) { return x - z; });
             TVec bc = Map([](float, float y, float z) { return y - z; });
             return TVec{Dot3(ac, ac), 1 / std::sqrt(Dot3(bc, bc)), Dot3(A, A),
                         1 / std::sqrt(Dot3(B, B))};
         }},
        {"Normalize", "", "r := normalize(a);\nr.w := 0;",
         [] {
             // The body sets r.w to 0 afterwards, so what normalize leaves in w is not checked.
             float l = std::sqrt(Dot3(A, A));
             return TVec{A[0] / l, A[1] / l, A[2] / l, 0};
         }},
        {"SatAndClamp", "", "r := sat(a) + clamp(b, 0.25, 0.75) * 2;",
         [] {
             // By the numbers: sat(a) is (0.5, 0, 1, 1) and the clamped b is (0.75, 0.25, 0.25,
             // 0.75), so r is (2, 0.5, 1.5, 2.5).
             return Map([](float x, float y, float) {
                 return std::clamp(x, 0.f, 1.f) + std::clamp(y, 0.25f, 0.75f) * 2;
             });
         }},
        {"ReflectAndLightatten", "", "r := reflect(a, c);\nr.w := lightatten(b, c);",
         [] {
             // The attenuation is 1 minus the squared length of b * c over x, y and z: 1 - (0.2025
             // + 0.030625 + 0.0225) = 0.744375.
             float d = Dot3(A, C);
             TVec bc = Map([](float, float y, float z) { return y * z; });
             return TVec{A[0] - 2 * d * C[0], A[1] - 2 * d * C[1], A[2] - 2 * d * C[2],
                         1 - Dot3(bc, bc)};
         }},
        {"ExplicitMatrix", "var t: vec4;",
         "r := matrixmult4(matrix(a, b, c, vector(0, 0, 0, 1)), c);\nt := matrixmult3(matrix(a, b, "
         "c), b);\nr.w := t.y;",
         [] {
             // The arguments of matrix are its rows, so each result component is the product of
             // one row with the vector. The fourth is overwritten by t.y, the second row times b,
             // which is b with itself: 2.875.
             return TVec{Dot4(A, C), Dot4(B, C), Dot4(C, C), Dot3(B, B)};
         }},
        {"NamedMatrix", "var t: vec4;",
         "r := matrixmult4(state.matrix.modelview, a);\nwith state.matrix do t := "
         "matrixmult3(modelview, b);\nr.w := t.x;",
         [] {
             // Needs the matrix of LoadModelview: the first row is (2, 0, 0, 1), so x is 2 * 0.5 +
             // 3 = 4. The three-component product leaves out the translation, so w is 2 * 1.5 = 3.
             return TVec{2 * A[0] + 1 * A[3], 3 * A[1], 4 * A[2], 2 * B[0]};
         }},
        {"VectorConstructor", "var s: single;",
         "s := b.y;\nr := vector(1, s, a.z, 4) + vector(1, 2, 3, 4) * pi;",
         [] {
             float pi = 3.1415926535f;
             return TVec{1 + pi, B[1] + 2 * pi, A[2] + 3 * pi, 4 + 4 * pi};
         }},
        {"Lerp", "var s: single;", "s := lerp(a.x, b.x, c.x);\nr := lerp(a, b, c);\nr.w := s;",
         [] {
             // The third argument is the weight of the second. The scalar form is checked through
             // w: 0.5 + 0.3 * 1 = 0.8.
             TVec v = Map([](float x, float y, float z) { return x + z * (y - x); });
             v[3] = A[0] + C[0] * (B[0] - A[0]);
             return v;
         }},
        {"ConditionVariableChangedInItsBranch", "var t: single;",
         "r := vector(0, 0, 0, 0);\nt := 1;\nif t then begin t := 0; r.x := 5; end;",
         [] {
             // The branch clears its own condition before assigning r.x. The 5 arrives only if the
             // condition is decided once, on entry, and not read again from t.
             return TVec{5, 0, 0, 0};
         }},
        {"SwizzledSelfAssignmentUnderCondition", "", "r := a;\nif b.w > 1 then r := r.yzwx;",
         [] {
             // All four components have to be read before r is overwritten; writing x first would
             // put the new x into w.
             return TVec{A[1], A[2], A[3], A[0]};
         }},
        {"OutParameterUnderCondition",
         "var s, t: single;\nprocedure put(out q: single; v: single);\nbegin q := v; end;\n",
         "s := 3;\nt := 3;\nif a.x > 1 then put(s, 7);\nif a.x < 1 then put(t, 7);\nr := vector(s, "
         "t, 0, 0);",
         [] {
             // a.x is 0.5, so the first call must leave s at 3 and the second must set t to 7. An
             // out parameter is written only where the call is taken.
             return TVec{3, 7, 0, 0};
         }},
        {"DestinationReadByItsOwnValue", "var t: vec4;",
         "r := a;\nr := vector(r.y, r.x, 0, 1);\nt := c;\nt := matrixmult4(matrix(a, b, c, "
         "vector(0, 0, 0, 1)), t);\nr := r + t;",
         [] {
             // Both assignments read the variable they write. Writing r.x early would spoil the
             // swap with r.y, and writing t.x early would spoil the remaining rows of the matrix
             // product.
             return TVec{A[1] + Dot4(A, C), A[0] + Dot4(B, C), Dot4(C, C), 1 + C[3]};
         }},
        {"RegisterReuse", "{$regcount+}",
         "r := (a + b) / (a - c) + lerp(a + b, b - c, c + a) + clamp(a * b, c - a, c + b);",
         [] {
             // The upper bound is applied first and the lower one last, which matters where they
             // cross. In y the bounds are 1.95 and 0.95 and the product is -0.3125, so the result
             // is 1.95. std::clamp is undefined for such bounds, hence the explicit min and max.
             return Map([](float x, float y, float z) {
                 float lerp = (x + y) + (z + x) * ((y - z) - (x + y));
                 return (x + y) / (x - z) + lerp + std::max(std::min(x * y, z + y), z - x);
             });
         }},
        {"LerpEnds", "", "r := lerp(a, b, 0) + lerp(a, b, 1) * 2;",
         [] { return Map([](float x, float y, float) { return x + 2 * y; }); }},
        {"IntegerParametersAndLoopsInRoutines",
         "var i: integer;\nfunction times(x: vec4; n: integer): vec4;\nbegin Result := x * n; "
         "end;\n",
         "r := vector(0, 0, 0, 0);\nfor i := 1 to 3 do r := r + times(a, i);",
         [] { return Map([](float x, float, float) { return 6 * x; }); }},
        {"SinCos", "", "r := vector(sin(a.x), cos(a.y), sin(b.z) * 2, cos(c));",
         [] {
             // cos(c) passes a vector where a scalar is wanted, and the x component is expected to
             // be used.
             return TVec{std::sin(A[0]), std::cos(A[1]), std::sin(B[2]) * 2, std::cos(C[0])};
         }},
        {"Inputs", "", "r := vector(vertex.normal.y, vertex.color.z, vertex.texcoord[0].x, 1);",
         [] {
             // These are the normal, colour and texture coordinate that Draw sets at each corner.
             return TVec{0.6f, 0.6f, 0.25f, 1};
         },
         true, false},
        {"FragmentInputs", "", "r := fragment.texcoord[0] + fragment.color.x;",
         [] {
             // The scalar fragment.color.x, 0.2, is added to all four components of the texture
             // coordinate (0.25, 0.75, 0.5, 1).
             return TVec{0.45f, 0.95f, 0.7f, 1.2f};
         },
         false, true},
    };
    return cases;
}

// Scales x, y, z by 2, 3, 4 and shifts x by 1; NamedMatrix expects these numbers. Draws of
// fragment programs go through fixed-function vertices and so are transformed by it too: x then
// runs from -1 to 3 and y from -3 to 3, which still covers the framebuffer. A matrix that shrinks
// the quad could uncover the pixel that is read.
void LoadModelview() {
    const float m[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 0, 0, 1}; // column-major
    gl::MatrixMode(GL_MODELVIEW);
    gl::LoadMatrixf(m);
}

// A compile error ends the test, while a rejection by the driver is recorded and the loop goes on
// to the next program.
TEST_F(VaruDriver, ExampleProgramsAreAccepted) {
    for (const auto& path : ExamplePrograms()) {
        TCompiled compiled = CompileText(ReadFile(path));
        ASSERT_EQ(compiled.Error, "") << path;
        EXPECT_EQ(Accepts(compiled.Output), "") << path;
    }
}

TEST_F(VaruDriver, ProgramsOfTheCompilerTestsAreAccepted) {
    // Each source is expected to begin with {$optimize-}. The second compilation cuts off that
    // many characters without looking at them, so a case starting differently would lose the start
    // of its program.
    for (const TOutputCase& c : OutputCases()) {
        TCompiled compiled = CompileText(c.Source);
        ASSERT_EQ(compiled.Error, "") << c.Name;
        EXPECT_EQ(Accepts(compiled.Output), "") << c.Name;
        // The optimised form of the same program as well.
        compiled = CompileText(c.Source.substr(std::string("{$optimize-}").size()));
        ASSERT_EQ(compiled.Error, "") << c.Name;
        EXPECT_EQ(Accepts(compiled.Output), "") << c.Name << " (optimised)";
    }
}

// Every predefined binding, read (or, for results, written) by a one-instruction program in the
// text the compiler writes for it. Returns the names the driver rejects.
std::vector<std::string> RejectedBindings(VaruDriver& test, const TPascalShader& compiler,
                                          const std::string& header) {
    std::vector<std::string> rejected;
    for (const auto& symbol : compiler.Symbols) {
        if (!symbol->IsBuiltin) continue;
        // A symbol with an alias is written under the alias with a full swizzle, others under
        // their own name.
        std::string name = symbol->Alias.empty() ? symbol->Name : symbol->Alias + ".xyzw";
        // Outputs can only be written and the rest are read, so the symbol kind decides the
        // direction of the move. The temporary is set to zero beforehand, so an output never
        // receives an undefined value.
        std::string line =
            symbol->SymbolKind == skOutput ? "MOV " + name + ",t;" : "MOV t," + name + ";";
        std::string text = header + "\nTEMP t;\nMOV t,{0,0,0,0};\n" + line + "\nEND\n";
        // The symbol's own name is returned, not the alias, because DocumentedAsMissing matches
        // names.
        if (!test.AcceptsText(text).empty()) rejected.push_back(symbol->Name);
    }
    return rejected;
}

// The bindings this driver (llvmpipe) rejects, all of them binding names it does not offer:
// - program matrices beyond the eighth (state.matrix.program[8] to [31]), and
//   state.matrix.program without an index, which the ARB grammar does not know;
// - state.matrix.modelview[1] to [3] (ARB_vertex_blend), vertex.weight and
//   vertex.matrixindex (ARB_vertex_blend, ARB_matrix_palette);
// - in fragment programs, state.texgen, state.clip and state.point, which exist only in vertex
//   programs.
bool DocumentedAsMissing(const std::string& name, bool fragment) {
    auto starts = [&](const char* prefix) { return name.rfind(prefix, 0) == 0; };
    // The trailing dot picks the forms without an index; state.matrix.program[3] does not match
    // and goes on to the test below.
    if (starts("state.matrix.program.") || starts("vertex.weight") || starts("vertex.matrixindex"))
        return true;
    // sscanf returns 1 once the number is read, so whatever follows the index is ignored. Program
    // matrix 7 has to be accepted while 8 may be missing; for modelview, 0 has to be accepted and
    // 1 may be missing. A name without an index falls through.
    int index = -1;
    if (std::sscanf(name.c_str(), "state.matrix.program[%d]", &index) == 1) return index >= 8;
    if (std::sscanf(name.c_str(), "state.matrix.modelview[%d]", &index) == 1) return index >= 1;
    return fragment && (starts("state.texgen") || starts("state.clip") || starts("state.point"));
}

TEST_F(VaruDriver, EveryBindingIsAcceptedExceptTheDocumentedOnes) {
    // The bodies are empty; the compilers are created for their symbol tables.
    auto vertex = TVertexProgram::Create(Vertex("begin end."));
    // ATI_draw_buffers is used here, so the header given to RejectedBindings below has to carry
    // the matching OPTION line.
    auto fragment = TFragmentProgram::Create(
        "program t;\nuses arb_fragment_program, ATI_draw_buffers;\nbegin end.");
    // Names are gathered into one string so that a single failure lists all of them. The check
    // goes one way: a documented name that the driver does accept is not reported.
    std::string undocumented;
    for (const std::string& name : RejectedBindings(*this, *vertex, "!!ARBvp1.0"))
        if (!DocumentedAsMissing(name, false)) undocumented += name + "\n";
    for (const std::string& name :
         RejectedBindings(*this, *fragment, "!!ARBfp1.0\nOPTION ATI_draw_buffers;"))
        if (!DocumentedAsMissing(name, true)) undocumented += name + " (fragment)\n";
    EXPECT_EQ(undocumented, "");
}

TEST_F(VaruDriver, ComputedValuesMatchTheSource) {
    for (const TValueCase& c : ValueCases()) {
        for (bool vertex : {true, false}) {
            // Skips the target whose inputs the case does not have.
            if (vertex ? !c.Vertex : !c.Fragment) continue;
            std::string source =
                vertex ? VertexSource(c.Decls, c.Body) : FragmentSource(c.Decls, c.Body);
            std::string text = Compiled(source);
            gl::MatrixMode(GL_MODELVIEW);
            // The matrix is loaded for every case, though only some read it.
            TVec value = Draw(text, {A, B, C}, LoadModelview);
            // LoadModelview leaves the modelview matrix selected, so this resets that one and the
            // scaling does not reach later draws.
            gl::LoadIdentity();
            ExpectNear(value, c.Expected(), 1e-4f,
                       std::string(c.Name) + (vertex ? " (vertex)" : " (fragment)") + "\n" + text);
        }
    }
}

// Clamps of constants, products and calls, routines called more than once in an expression or
// in their own arguments, built-ins whose scratch register may be a released argument's, and
// cross products of scalars: each with and without the optimizer and register reuse.
const std::vector<TValueCase>& ValueKeepingCases() {
    // Static, so the lambdas in the table can use it without capturing it.
    static auto clamp01 = [](float v) { return std::clamp(v, 0.f, 1.f); };
    static const std::vector<TValueCase> cases = {
        {"SatOfConstants", "const k: vec4 = vector(2, -1, 0.5, 3);",
         "r := sat(k) + a + vector(sat(1.5), sat(-2), sat(k.w), sat(k.z)) * 2;\n"
         "r := r + sat(k.x) * 4 - sat(k.y) - sat(k.w) * 8 - (-sat(k.x));",
         [] {
             // v holds the four scalar clamps: 1.5 to 1, -2 to 0, k.w = 3 to 1 and k.z = 0.5
             // unchanged. The tail 4 - 0 - 8 + 1 is the second line of the body, where subtracting
             // -sat(k.x) adds 1.
             TVec k = {2, -1, 0.5f, 3}, v = {1, 0, 1, 0.5f};
             TVec r;
             for (int i = 0; i < 4; ++i)
                 r[i] = clamp01(k[i]) + A[i] + v[i] * 2 + 4 - 0 - 8 + 1;
             return r;
         }},
        {"SatOfProducts",
         "const kv: array[0..1] of vec4 = (vector(2, -1, 0.5, 3), vector(1, 1, 1, 1));\n"
         "var t: vec4;",
         "t := b;\nr := c + sat(a * b) + (sat(b * c) - a);\n"
         "if a.x > 0 then r := r + sat(kv[0] * t);",
         [] {
             // t is a copy of b, and a.x > 0 holds, so the conditional term kv[0] * t counts as k
             // * b.
             TVec k = {2, -1, 0.5f, 3};
             TVec r;
             for (int i = 0; i < 4; ++i)
                 r[i] = C[i] + clamp01(A[i] * B[i]) + clamp01(B[i] * C[i]) - A[i] +
                        clamp01(k[i] * B[i]);
             return r;
         }},
        {"SatOfCalls", "function f(x: vec4): vec4;\nbegin Result := x * 2; end;\n",
         "r := vector(0, 0, 0, 0);\nif b.x > 0 then r := sat(f(a));\nr := r + sat(f(c)) * 3;",
         [] {
             return Map(
                 [](float x, float, float z) { return clamp01(2 * x) + 3 * clamp01(2 * z); });
         }},
        {"CallsKeepTheirValues",
         "function f(x: vec4): vec4;\nbegin Result := x * 2; end;\n"
         "function g(x, y, z: vec4): vec4;\nbegin Result := x - y * 2 + z * 3; end;\n"
         "function h(x: single): single;\nbegin Result := x * x + 1; end;\n",
         "r := f(a) + f(b) * 3;\nr := r + g(a, c, g(b, c, a)) + lerp(f(a), f(b), 0.25);\n"
         "if a.x > 0 then r := r + max(f(b), f(c)) - f(a);\nr.w := h(a.x) + h(b.y) * h(c.z);",
         [] {
             TVec r;
             for (int i = 0; i < 4; ++i) {
                 float x = A[i], y = B[i], z = C[i];
                 // The inner call g(b, c, a), which serves as the third argument of the outer g.
                 // If the two calls shared storage for their parameters, the outer x and y would
                 // be lost here.
                 float inner = y - 2 * z + 3 * x;
                 r[i] = 2 * x + 6 * y + (x - 2 * z + 3 * inner) +
                        (2 * x + 0.25f * (2 * y - 2 * x)) + std::max(2 * y, 2 * z) - 2 * x;
             }
             // r.w is replaced by h(0.5) + h(0.25) * h(-0.2) = 1.25 + 1.0625 * 1.04 = 2.355, three
             // calls of one routine whose results must be kept apart.
             r[3] = A[0] * A[0] + 1 + (B[1] * B[1] + 1) * (C[2] * C[2] + 1);
             return r;
         }},
        {"ScratchRegisters", "",
         "r := a;\nr.x := normalize(a.x + 1);\nr.y := normalize(b.z * 2);\n"
         "r := r + reflect(a + b, c - a) + clamp(a * b, c - a, c + b);",
         [] {
             TVec i = Map([](float x, float y, float) { return x + y; });
             TVec n = Map([](float x, float, float z) { return z - x; });
             float d = Dot3(i, n);
             TVec r = A;
             // A scalar is normalized as a vector of three equal components, so its size cancels
             // and its sign stays: 1.5 gives 1/sqrt(3) and -1.5 gives -1/sqrt(3).
             r[0] = 1 / std::sqrt(3.f);
             r[1] = -1 / std::sqrt(3.f);
             for (int k = 0; k < 4; ++k)
                 r[k] += i[k] - 2 * d * n[k] +
                         std::max(std::min(A[k] * B[k], C[k] + B[k]), C[k] - A[k]);
             return r;
         }},
        {"CrossOfScalars", "var s: single;",
         "r := a;\nif a.x > 0 then r.x := cross(a.y, a.z);\nr.y := cross(b.x, b.y) + 1;\n"
         "r.w := cross(a.x, c.z);\ns := cross(c.x, c.y) + 2;\nr.z := s;",
         [] {
             // A scalar stands for a vector of equal components, and two such vectors are
             // parallel, so each cross product is 0. What remains are the added 1 and 2.
             return TVec{0, 1, 2, 0};
         }},
    };
    return cases;
}

TEST_F(VaruDriver, ValuesSurviveClampsCallsAndScratchRegisters) {
    // Each case is drawn eight times, with four directive settings on two targets. The Vertex and
    // Fragment flags are not consulted here, so a case in this table has to compile for both.
    for (const TValueCase& c : ValueKeepingCases())
        for (const char* directives :
             {"", "{$optimize-}", "{$regcount+}", "{$optimize-}{$regcount+}"})
            for (bool vertex : {true, false}) {
                std::string source = directives + (vertex ? VertexSource(c.Decls, c.Body)
                                                          : FragmentSource(c.Decls, c.Body));
                std::string text = Compiled(source);
                ExpectNear(Draw(text, {A, B, C}), c.Expected(), 1e-4f,
                           std::string(c.Name) + (vertex ? " (vertex) " : " (fragment) ") +
                               directives + "\n" + text);
            }
}

// Sums of a thousand and more products whose factors emit instructions of their own compute
// their value: terms of the parameters a and b, whose sums are exact in single precision.
TEST_F(VaruDriver, LongSumsOfProductsComputeTheirValues) {
    // Term is repeated in the source and Value is the same term in C++. In the first shape, x
    // contributes 0.5 * (1.5 + 0.5) = 1 per term and w contributes 3 * (2 + 3) = 15.
    const struct {
        const char* Name;
        const char* Term;
        std::function<float(float, float)> Value; // of one term, per component
        bool Vertex = true;
    } shapes[] = {
        {"ParenthesisedSum", "a * (b + a)", [](float x, float y) { return x * (y + x); }},
        {"BuiltInCall", "a * abs(b)", [](float x, float y) { return x * std::fabs(y); }},
        {"RoutineCall", "a * f(b)", [](float x, float y) { return x * y * 2; }},
        {"NegatedFactor", "-a * b", [](float x, float y) { return -x * y; }},
        // Fragment programs only: a vertex program clamps each factor into a temporary of its
        // own, and all of them are live until the multiply-adds, beyond the driver's limit.
        {"ClampedFactor", "sat(a) * b",
         [](float x, float y) { return std::clamp(x, 0.f, 1.f) * y; }, false},
        {"ProductAndName", "a * (b + a) + b", [](float x, float y) { return x * (y + x) + y; }},
    };
    // The sanitizer build, whose compiler is built for debugging, draws the longest sums of the
    // first shape only: every shape would take the better part of twenty minutes there.
#if defined(__SANITIZE_ADDRESS__)
    const size_t longShapes = 1;
#else
    const size_t longShapes = std::size(shapes);
#endif
    for (size_t s = 0; s < std::size(shapes); ++s)
        for (int terms : {1000, 5000})
            for (bool vertex : {true, false}) {
                const auto& shape = shapes[s];
                // Sums of 1000 terms run for every shape; those of 5000 only for the first
                // longShapes entries, so the order of the table matters.
                if ((vertex && !shape.Vertex) || (terms > 1000 && s >= longShapes)) continue;
                // Declared for every shape, though only RoutineCall uses it.
                const char* decls = "function f(x: vec4): vec4;\nbegin Result := x * 2; end;";
                // The body starts with one term and the loop adds terms - 1 more.
                std::string body = "r := " + std::string(shape.Term);
                for (int i = 1; i < terms; ++i)
                    body += std::string(" + ") + shape.Term;
                body += ";";
                // Registers reused, so that the temporaries stay within the driver's limit.
                std::string text =
                    Compiled("{$regcount+}" +
                             (vertex ? VertexSource(decls, body) : FragmentSource(decls, body)));
                // Multiplying by the count replaces adding up term by term, which is valid because
                // the sums are exact.
                TVec expected =
                    Map([&](float x, float y, float) { return shape.Value(x, y) * float(terms); });
                // The tolerance has to stay well below one term's share of the sum. With 5000
                // terms a lost nonzero term shifts the result by 1/5000, or 2e-4, twenty times the
                // 1e-5 allowed.
                ExpectNear(Draw(text, {A, B, C}), expected, 1e-5f,
                           std::string(shape.Name) + " " + std::to_string(terms) +
                               (vertex ? " (vertex)" : " (fragment)"));
            }
}

TEST_F(VaruDriver, SineAndCosineHoldOverSeveralTurns) {
    // Compiled once per target; only the parameter changes from angle to angle.
    std::string vertex =
        Compiled(VertexSource("", "r := vector(sin(a.x), cos(a.x), sin(a.y), cos(a.y));"));
    std::string fragment =
        Compiled(FragmentSource("", "r := vector(sin(a.x), cos(a.x), sin(a.y), cos(a.y));"));
    // 20 radians is a little more than three full turns, so the range covers three turns on either
    // side of zero.
    for (float angle = -20.0f; angle <= 20.0f; angle += 0.37f) {
        // The second angle moves at half the pace with an offset, so each draw checks two
        // different phases. Only a is passed, as the program reads neither b nor c.
        TVec args = {angle, angle * 0.5f + 0.1f, 0, 0};
        TVec expected = {std::sin(args[0]), std::cos(args[0]), std::sin(args[1]),
                         std::cos(args[1])};
        ExpectNear(Draw(vertex, {args}), expected, 1e-4f, "vertex angle " + std::to_string(angle));
        ExpectNear(Draw(fragment, {args}), expected, 1e-4f,
                   "fragment angle " + std::to_string(angle));
    }
}

TEST_F(VaruDriver, TextureSamplingAndNormalMaps) {
    // A 2x2 float texture; the fixed texture coordinate (0.25, 0.75) picks the top-left texel.
    const float texels[16] = {0.1f, 0.2f,  0.3f,  0.4f, 0.5f, 0.6f, 0.7f, 0.8f,
                              0.9f, 0.25f, 0.75f, 1.0f, 0.0f, 0.5f, 1.0f, 0.5f};
    GLuint texture = 0;
    gl::GenTextures(1, &texture);
    // Passed to Draw as its setup, so the texture is bound and uploaded again for each case.
    auto bind = [&] {
        gl::BindTexture(GL_TEXTURE_2D, texture);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F_ARB, 2, 2, 0, GL_RGBA, GL_FLOAT, texels);
    };
    // GL stores the bottom row first, so column 0 of the second row is the third group of four in
    // texels.
    const TVec texel = {0.9f, 0.25f, 0.75f, 1.0f};
    // The normal map case expects each colour component c as 2 * c - 1: 0.9 becomes 0.8 and 0.25
    // becomes -0.5. The projective lookup finds the same texel because the coordinate's last
    // component is 1. The last case takes b since 0.9 > 0.5.
    struct TCase {
        const char* Body;
        TVec Expected;
    } cases[] = {
        {"r := texture2d(0, fragment.texcoord[0]);", texel},
        {"r := texture2d(0, fragment.texcoord[0], 0);", texel},
        {"r := texture2dproj(0, fragment.texcoord[0]);", texel},
        {"r := normalmap(0, fragment.texcoord[0]);", {0.8f, -0.5f, 0.5f, 1.0f}},
        {"r := lerp(a, texture2d(0, fragment.texcoord[0]), 0.5);",
         {(A[0] + texel[0]) / 2, (A[1] + texel[1]) / 2, (A[2] + texel[2]) / 2,
          (A[3] + texel[3]) / 2}},
        {"r := texture2d(0, fragment.texcoord[0]);\nif r.x > 0.5 then r := b else r := a;", B},
    };
    for (const TCase& c : cases) {
        std::string text = Compiled(FragmentSource("", c.Body));
        ExpectNear(Draw(text, {A, B, C}, bind), c.Expected, 1e-5f, text);
    }
    gl::DeleteTextures(1, &texture);
}

TEST_F(VaruDriver, VaryingsConnectTheTwoTargets) {
    // The unused varying keeps its texture-coordinate set, so both sides agree on the numbers.
    std::string vertex = Compiled("program v;\nuses arb_vertex_program;\nparam a, b: vec4;\n"
                                  "varying unused, first: vec4; second: single;\n"
                                  "begin result.position := vertex.position; first := a * 2; "
                                  "second := b.y; end.\n");
    // The varying list repeats that of the vertex program in the same order; the two programs are
    // compiled separately and share nothing else.
    std::string fragment = Compiled("program f;\nuses arb_fragment_program;\n"
                                    "varying unused, first: vec4; second: single;\n"
                                    "begin result.color := first + second; end.\n");
    // The compiled fragment program takes the place of PassThrough. The scalar second is added to
    // every component: x is 2 * 0.5 + 0.25 = 1.25.
    ExpectNear(Draw(vertex, {A, B}, {}, fragment),
               Map([](float x, float, float) { return 2 * x + B[1]; }), 1e-5f, vertex + fragment);
}

TEST_F(VaruDriver, DiscardKillsTheFragmentWhereTheBranchIsTaken) {
    // a.x is 0.5, so the first condition holds and the second does not; the two programs differ
    // only in that constant.
    std::string killed = Compiled(FragmentSource("", "r := a;\nif a.x > 0 then discard;"));
    std::string kept = Compiled(FragmentSource("", "r := a;\nif a.x > 1 then discard;"));
    // Exact comparison works here: the values are only copied, and -7 and the components of A are
    // exact in binary.
    EXPECT_EQ(Draw(killed, {A, B, C}), Splat(-7));
    EXPECT_EQ(Draw(kept, {A, B, C}), A);
}

} // namespace
