// The GLSL targets: the optimized instruction list written as a GLSL vertex or fragment shader,
// one statement per instruction. Registers are vec4 variables under their source names;
// parameters are elements of the uniform array program_local, program.env[n] of program_env;
// state, inputs and results map to the gl_ built-ins (glsl120) or to named uniforms, inputs and
// outputs (glsl330, essl100, essl300), as the table in README.md lists. Inline constants are
// declared once, as named constants. What a target cannot express is refused on the line of
// the instruction that needs it.
#include "FragmentProgram.h"
#include "Numbers.h"
#include "PascalShader.h"
#include "TargetWriter.h"
#include "VertexProgram.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

// Turns the instruction list of a compiled program into shader text and a list of its uniforms and
// attributes. Write first settles the names of bindings and variables, then has Statement convert
// each instruction, with ParseSource and Source supplying the operands and OutputTarget the
// destination. These helpers collect declarations, constants, array sizes and interface entries in
// the writer as they go, so the text can be put together only after the last statement is
// converted. Nothing collected is ever cleared, so a second Write on the same writer would start
// with the names and declarations of the first.
std::unique_ptr<TTargetWriter> NewGlslWriter(TShaderTarget target);

namespace {

// GLSL and ESSL keywords, reserved words and the built-in functions a shader may call: a source
// name equal to one of them is renamed.
const char* const ReservedNames[] = {"attribute",
                                     "const",
                                     "uniform",
                                     "varying",
                                     "layout",
                                     "centroid",
                                     "flat",
                                     "smooth",
                                     "noperspective",
                                     "break",
                                     "continue",
                                     "do",
                                     "for",
                                     "while",
                                     "switch",
                                     "case",
                                     "default",
                                     "if",
                                     "else",
                                     "in",
                                     "out",
                                     "inout",
                                     "float",
                                     "int",
                                     "void",
                                     "bool",
                                     "true",
                                     "false",
                                     "invariant",
                                     "discard",
                                     "return",
                                     "mat2",
                                     "mat3",
                                     "mat4",
                                     "mat2x2",
                                     "mat2x3",
                                     "mat2x4",
                                     "mat3x2",
                                     "mat3x3",
                                     "mat3x4",
                                     "mat4x2",
                                     "mat4x3",
                                     "mat4x4",
                                     "vec2",
                                     "vec3",
                                     "vec4",
                                     "ivec2",
                                     "ivec3",
                                     "ivec4",
                                     "bvec2",
                                     "bvec3",
                                     "bvec4",
                                     "uint",
                                     "uvec2",
                                     "uvec3",
                                     "uvec4",
                                     "lowp",
                                     "mediump",
                                     "highp",
                                     "precision",
                                     "sampler1D",
                                     "sampler2D",
                                     "sampler3D",
                                     "samplerCube",
                                     "sampler2DRect",
                                     "sampler1DShadow",
                                     "sampler2DShadow",
                                     "struct",
                                     "common",
                                     "partition",
                                     "active",
                                     "asm",
                                     "class",
                                     "union",
                                     "enum",
                                     "typedef",
                                     "template",
                                     "this",
                                     "packed",
                                     "goto",
                                     "inline",
                                     "noinline",
                                     "volatile",
                                     "public",
                                     "static",
                                     "extern",
                                     "external",
                                     "interface",
                                     "long",
                                     "short",
                                     "double",
                                     "half",
                                     "fixed",
                                     "unsigned",
                                     "superp",
                                     "input",
                                     "output",
                                     "hvec2",
                                     "hvec3",
                                     "hvec4",
                                     "dvec2",
                                     "dvec3",
                                     "dvec4",
                                     "fvec2",
                                     "fvec3",
                                     "fvec4",
                                     "sampler3DRect",
                                     "filter",
                                     "sizeof",
                                     "cast",
                                     "namespace",
                                     "using",
                                     "row_major",
                                     "patch",
                                     "sample",
                                     "subroutine",
                                     "resource",
                                     "buffer",
                                     "shared",
                                     "coherent",
                                     "restrict",
                                     "readonly",
                                     "writeonly",
                                     "precise",
                                     "main",
                                     "radians",
                                     "degrees",
                                     "sin",
                                     "cos",
                                     "tan",
                                     "asin",
                                     "acos",
                                     "atan",
                                     "sinh",
                                     "cosh",
                                     "tanh",
                                     "pow",
                                     "exp",
                                     "log",
                                     "exp2",
                                     "log2",
                                     "sqrt",
                                     "inversesqrt",
                                     "abs",
                                     "sign",
                                     "floor",
                                     "trunc",
                                     "round",
                                     "ceil",
                                     "fract",
                                     "mod",
                                     "min",
                                     "max",
                                     "clamp",
                                     "mix",
                                     "step",
                                     "smoothstep",
                                     "isnan",
                                     "isinf",
                                     "length",
                                     "distance",
                                     "dot",
                                     "cross",
                                     "normalize",
                                     "ftransform",
                                     "faceforward",
                                     "reflect",
                                     "refract",
                                     "matrixCompMult",
                                     "transpose",
                                     "inverse",
                                     "determinant",
                                     "outerProduct",
                                     "lessThan",
                                     "lessThanEqual",
                                     "greaterThan",
                                     "greaterThanEqual",
                                     "equal",
                                     "notEqual",
                                     "any",
                                     "all",
                                     "not",
                                     "texture",
                                     "textureProj",
                                     "texture1D",
                                     "texture2D",
                                     "texture3D",
                                     "textureCube",
                                     "texture2DRect",
                                     "texture1DProj",
                                     "texture2DProj",
                                     "texture3DProj",
                                     "texture2DRectProj",
                                     "textureSize",
                                     "texelFetch",
                                     "dFdx",
                                     "dFdy",
                                     "fwidth",
                                     "noise1",
                                     "noise2",
                                     "noise3",
                                     "noise4"};

// Component letters by lane number: lane 0 is x and lane 3 is w.
const char* const Letters = "xyzw";

// The parts joined in the order written. The operands of an instruction are named (constants
// numbered) as they are converted, so they must be converted left to right: a braced list is
// evaluated in order, where the operands of a chain of + are not, and the numbering would
// depend on the C++ compiler.
std::string Cat(std::initializer_list<std::string> parts) {
    std::string text;
    for (const std::string& part : parts)
        text += part;
    return text;
}

std::string VectorType(size_t count) {
    // GLSL has no vec1, so a single component is a plain float; 3 gives "vec3".
    return count == 1 ? "float" : "vec" + std::to_string(count);
}

// A number of the ARB text as a GLSL float literal.
std::string FloatLiteral(std::string text) {
    text = Trim(text);
    // "2" becomes "2.0", while ".5" and "1e-3" already read as floats. ESSL does not convert an
    // int literal to float implicitly, so a bare "2" would not compile in a float expression
    // there.
    if (text.find_first_of(".eE") == std::string::npos) text += ".0";
    return text;
}

std::string LowerName(const std::string& name) {
    // This is the form in which names are kept in Taken: two names that differ only in case count
    // as the same, and the later one gets a number.
    return LowerCase(name);
}

// "state.light[0].spot.direction" -> "state_light0_spot_direction".
std::string UniformName(const std::string& name) {
    std::string result;
    for (char c : name)
        if (c == '.')
            result += '_';
        else if (c != '[' && c != ']')
            result += c;
    return result;
}

// The n of "prefix[n]" at the start of text (after prefix), or -1.
int IndexAfter(const std::string& text, const std::string& prefix, size_t* end = nullptr) {
    // The bracket must follow the prefix directly, so "state.lightprod[0]" does not match the
    // prefix "state.light" and the callers may test the shorter name first.
    if (text.compare(0, prefix.size(), prefix) != 0 || text.size() <= prefix.size() ||
        text[prefix.size()] != '[')
        return -1;
    size_t close = text.find(']', prefix.size());
    if (close == std::string::npos) return -1;
    int32_t value = 0;
    if (!ParseInteger(text.substr(prefix.size() + 1, close - prefix.size() - 1), value)) return -1;
    // For "state.light[2].half" with the prefix "state.light" the result is 2 and end is 14, the
    // position of the dot; callers read the rest of the name from end + 1. On failure end is left
    // untouched.
    if (end) *end = close + 1;
    return value;
}

struct TSampler {
    const char* Arb;
    const char* Type;
    const char* Legacy;     // glsl120 and essl100 function
    const char* LegacyProj; // the same, projective
    // The number of components a plain lookup passes. A projective one passes all four.
    size_t Coordinates;
};
// Rows are found by the ARB target name. GLSL has no projective cube lookup, so CUBE carries the
// plain function in both columns.
const TSampler Samplers[] = {{"1D", "sampler1D", "texture1D", "texture1DProj", 1},
                             {"2D", "sampler2D", "texture2D", "texture2DProj", 2},
                             {"3D", "sampler3D", "texture3D", "texture3DProj", 3},
                             {"CUBE", "samplerCube", "textureCube", "textureCube", 3},
                             {"RECT", "sampler2DRect", "texture2DRect", "texture2DRectProj", 2}};

// Vertex inputs of the core and ES targets: name, GLSL name, location.
struct TAttribute {
    const char* Arb;
    const char* Name;
    int Location;
};
// Several ARB names may share one GLSL input; their declarations are then the same text, which
// Declare writes once. The locations are the generic attribute numbers that ARB vertex programs
// pair with these inputs, which is why numbered texture coordinates continue at 8 + n and
// vertex.attrib[n] takes location n.
const TAttribute Attributes[] = {{"vertex.position", "vertex_position", 0},
                                 {"vertex.weight", "vertex_weight", 1},
                                 {"vertex.weight[0]", "vertex_weight", 1},
                                 {"vertex.normal", "vertex_normal", 2},
                                 {"vertex.color", "vertex_color", 3},
                                 {"vertex.color.primary", "vertex_color", 3},
                                 {"vertex.color.secondary", "vertex_secondarycolor", 4},
                                 {"vertex.fogcoord", "vertex_fogcoord", 5},
                                 {"vertex.texcoord", "vertex_texcoord0", 8}};

// Converts one shader for one target. Its methods both return expression text and record what that
// text depends on, such as a declaration or an array size, so asking for an expression is never
// free of side effects. Repeated requests are harmless: declarations, interface entries and names
// are kept once.
class TGlslWriter : public TTargetWriter {
  public:
    // The flags split the targets by what the code asks most often: Legacy means the gl_ state
    // built-ins are there, Es that the target is an ESSL one, and OldSyntax that it has attribute,
    // varying and per-type texture functions. essl100 has the old syntax without the state
    // built-ins, so Legacy and OldSyntax differ.
    explicit TGlslWriter(TShaderTarget target)
        : Target(target), Legacy(target == TShaderTarget::Glsl120),
          Es(target == TShaderTarget::Essl100 || target == TShaderTarget::Essl300),
          OldSyntax(target == TShaderTarget::Glsl120 || target == TShaderTarget::Essl100) {}

    void Write(TPascalShader& shader) override;

  private:
    // A source operand taken apart: the vec4 expression of its register, whether a swizzle may
    // follow it directly, the four components it reads and its sign. Constants carry their
    // four component literals instead.
    struct TSource {
        // Stays empty for a constant, whose text is chosen in Source by the components needed.
        std::string Expr;
        // Indexed by lane: the letter at position 1 is the component that lane y reads.
        std::string Swizzle = "xyzw";
        bool Negative = false;
        bool Constant = false;
        std::string Values[4];
    };
    // An output: its GLSL variable and the one component it holds (-1: all four).
    struct TTarget {
        std::string Name;
        // A lane of 0 or more marks a GLSL variable of type float, which is assigned without a
        // write mask.
        int Lane = -1;
    };

    // Raises the error through Fail and does not return, so callers may end on it without a return
    // value.
    [[noreturn]] void Refuse(const std::string& what) const;
    std::string Unique(const std::string& wanted);
    std::string UserName(TSymbolInfo* symbol);
    void Declare(std::string line) {
        // Lines are compared as whole text and keep the order of their first use, so callers may
        // declare the same thing at each use.
        if (DeclaredLines.insert(line).second) Declarations.push_back(line);
    }
    void AddUniform(const std::string& source, const std::string& binding, int32_t size,
                    const std::string& declaration);
    void AddAttribute(const std::string& source, const std::string& binding, int location);
    std::string Varying(const std::string& name, bool output, const std::string& type = "vec4");
    std::string StateUniform(const std::string& name, const std::string& type);
    std::string MatrixRow(const std::string& name);
    std::string LegacyState(const std::string& name);
    std::string BindingExpr(const std::string& name);
    TTarget OutputTarget(const std::string& name);
    // The operand taken apart, once per operand text.
    TSource ParseSource(const std::string& operand);
    TSource ParseOperand(const std::string& operand);
    std::string ConstantName(const TSource& source);
    std::string Source(const std::string& operand, const std::vector<int>& lanes);
    std::string SourceLane(const std::string& operand, int lane) { return Source(operand, {lane}); }
    std::string Sampler(const std::string& unit, const std::string& target);
    std::string Statement(const TARBCommand& command);

    TShaderTarget Target;
    bool Legacy, Es, OldSyntax;
    bool Vertex = false;
    TPascalShader* Shader = nullptr;
    // The instruction being converted, kept for the line in an error message; null outside the
    // passes over the commands.
    const TARBCommand* Current = nullptr;
    // Written out in this order, after the two parameter arrays and before main.
    std::vector<std::string> Declarations, ConstantLines;
    std::set<std::string> DeclaredLines;
    std::unordered_set<std::string> Taken; // lower-case names in use
    std::unordered_map<TSymbolInfo*, std::string> Names;
    std::map<std::string, std::string> Constants; // vec4(...) text -> name
    std::unordered_map<std::string, TSource> Parsed;
    // Keyed by source name, so the interface list comes out sorted by name and a binding used many
    // times has one entry.
    std::map<std::string, TInterfaceEntry> Uniforms, InputAttributes;
    // One more than the highest index used in program_local and program_env; an array of size 0 is
    // not declared.
    int32_t LocalSize = 0, EnvSize = 0;
    // Set once a rectangle texture is sampled, as glsl120 then needs an extension line ahead of
    // the declarations.
    bool Rectangle = false;
};

void TGlslWriter::Refuse(const std::string& what) const {
    TTokenInfo at;
    at.Line = Current ? CommandLine(*Current) : 0;
    Fail(at, "Not supported by target " + std::string(TargetName(Target)) + ": " + Quoted(what));
}

std::string TGlslWriter::Unique(const std::string& wanted) {
    std::string name = wanted;
    // A taken "color" becomes "color_1", then "color_2". A name that already ends in an underscore
    // gets the number alone, as in "mix_1", because GLSL reserves names with two underscores in a
    // row. The wanted name must not be empty, since its last character is read.
    for (int n = 1; Taken.count(LowerName(name)); ++n)
        name = wanted + (wanted.back() == '_' ? "" : "_") + std::to_string(n);
    Taken.insert(LowerName(name));
    return name;
}

std::string TGlslWriter::UserName(TSymbolInfo* symbol) {
    // A symbol keeps its first name; without this lookup each use would go through Unique again
    // and come back with a new number.
    auto found = Names.find(symbol);
    if (found != Names.end()) return found->second;
    std::string name = symbol->Name;
    // One pair at a time is shortened until none is left, so "a___b" ends as "a_b". This comes
    // before the prefix tests: "__tmp" turns into "_tmp" here and into "u_tmp" below.
    while (name.find("__") != std::string::npos)
        name.replace(name.find("__"), 2, "_");
    // GLSL keeps the gl_ prefix for its own names, so "gl_x" becomes "ugl_x".
    if (LowerName(name).compare(0, 3, "gl_") == 0) name = "u" + name;
    if (name.empty() || name[0] == '_') name = "u" + name;
    static const std::unordered_set<std::string> reserved(std::begin(ReservedNames),
                                                          std::end(ReservedNames));
    // The match is exact, as GLSL tells case apart: "mix" becomes "mix_", while "Mix" stays.
    // Unique comes afterwards, so a source variable that is itself called "mix_" cannot clash with
    // the result.
    if (reserved.count(name)) name += "_";
    name = Unique(name);
    Names.emplace(symbol, name);
    return name;
}

void TGlslWriter::AddUniform(const std::string& source, const std::string& binding, int32_t size,
                             const std::string& declaration) {
    Declare(declaration);
    TInterfaceEntry entry;
    entry.SourceName = source;
    entry.Binding = binding;
    entry.Size = size;
    // emplace keeps the entry already there, so later uses of the same source name change nothing.
    Uniforms.emplace(source, entry);
}

void TGlslWriter::AddAttribute(const std::string& source, const std::string& binding,
                               int location) {
    TInterfaceEntry entry;
    entry.Attribute = true;
    entry.SourceName = source;
    entry.Binding = binding;
    // For an attribute Size carries its location, or -1 for a gl_ built-in. An attribute
    // declaration in the old syntax has no place for a location, so there the entry is what passes
    // it on.
    entry.Size = location;
    InputAttributes.emplace(source, entry);
    // Built-ins are recorded in the interface but exist without a declaration, and their names
    // cannot clash with a source name.
    if (location < 0) return;
    Taken.insert(LowerName(binding));
    if (Target == TShaderTarget::Essl100)
        Declare("attribute vec4 " + binding + ";");
    else if (Legacy)
        Declare("attribute vec4 " + binding + ";");
    else
        Declare("layout(location = " + std::to_string(location) + ") in vec4 " + binding + ";");
}

// A value passed from the vertex to the fragment stage under a fixed name (core and ES).
std::string TGlslWriter::Varying(const std::string& name, bool output, const std::string& type) {
    Taken.insert(LowerName(name));
    // The old syntax uses "varying" in both stages, so the direction matters only for the newer
    // targets. Name and type must agree between the two stages for them to link, which is why
    // callers use the same fixed names on both sides.
    if (OldSyntax)
        Declare("varying " + type + " " + name + ";");
    else
        Declare(std::string(output ? "out " : "in ") + type + " " + name + ";");
    return name;
}

std::string TGlslWriter::StateUniform(const std::string& name, const std::string& type) {
    std::string binding = UniformName(name);
    // Reserving the name here, ahead of the source variables, makes a variable of the same name
    // take a number instead of the uniform.
    Taken.insert(LowerName(binding));
    AddUniform(name, binding, 1, "uniform " + type + " " + binding + ";");
    return binding;
}

// "state.matrix.X[.form].row[i]": the matrix's row i.
std::string TGlslWriter::MatrixRow(const std::string& name) {
    // "state.matrix.texture[1].inverse.row[2]" is split into the matrix "state.matrix.texture[1]",
    // the form "inverse" and the row "2". The row is a single digit, so one character after
    // ".row[" is enough.
    size_t rowAt = name.rfind(".row[");
    std::string matrix = name.substr(0, rowAt);
    std::string row = name.substr(rowAt + 5, 1);
    std::string form;
    for (const char* f : {".inverse", ".transpose", ".invtrans"})
        if (matrix.size() > strlen(f) &&
            matrix.compare(matrix.size() - strlen(f), std::string::npos, f) == 0) {
            form = f + 1;
            matrix.erase(matrix.size() - strlen(f));
        }
    // The unnumbered texture and modelview matrices are those of unit 0.
    if (matrix == "state.matrix.texture") matrix = "state.matrix.texture[0]";
    // Both spellings of a unit 0 matrix end up as one, so they share one uniform. The texture
    // matrix takes the numbered form because its index is read below, and the modelview matrix the
    // plain one because it is compared as a whole.
    if (matrix == "state.matrix.modelview[0]") matrix = "state.matrix.modelview";
    if (Legacy) {
        std::string base, index;
        if (matrix == "state.matrix.modelview")
            base = "gl_ModelViewMatrix";
        else if (matrix == "state.matrix.projection")
            base = "gl_ProjectionMatrix";
        else if (matrix == "state.matrix.mvp")
            base = "gl_ModelViewProjectionMatrix";
        else if (int n = IndexAfter(matrix, "state.matrix.texture"); n >= 0) {
            base = "gl_TextureMatrix";
            index = "[" + std::to_string(n) + "]";
        } else
            Refuse(matrix + (form.empty() ? "" : "." + form));
        // Row i of M is column i of M's transpose; the inverse's rows are the columns of the
        // inverse transpose, and so on.
        const char* suffix = form.empty()          ? "Transpose"
                             : form == "transpose" ? ""
                             : form == "inverse"   ? "InverseTranspose"
                                                   : "Inverse";
        // The inverse of texture matrix 1, row 2, comes out as
        // gl_TextureMatrixInverseTranspose[1][2].
        return base + suffix + index + "[" + row + "]";
    }
    // The form is part of the uniform's name, so the application supplies the inverse or transpose
    // itself and the shader inverts nothing. All rows of one matrix and form share that uniform.
    std::string uniform = StateUniform(matrix + (form.empty() ? "" : "." + form), "mat4");
    // GLSL indexes a matrix by column first, so row 1 gathers element 1 of the four columns:
    // [0][1], [1][1], [2][1] and [3][1].
    return "vec4(" + uniform + "[0][" + row + "], " + uniform + "[1][" + row + "], " + uniform +
           "[2][" + row + "], " + uniform + "[3][" + row + "])";
}

// The glsl120 built-in of a state binding (other than a matrix row); refused without one.
std::string TGlslWriter::LegacyState(const std::string& name) {
    // Splits off the face: "back.diffuse" gives "Back" with the item "diffuse". A name without a
    // face means the front one, so "diffuse" and "front.diffuse" give the same result.
    auto side = [](const std::string& rest, std::string& item) {
        if (rest.compare(0, 5, "back.") == 0) {
            item = rest.substr(5);
            return std::string("Back");
        }
        item = rest.compare(0, 6, "front.") == 0 ? rest.substr(6) : rest;
        return std::string("Front");
    };
    std::string item;
    size_t end = 0;
    if (name.compare(0, 15, "state.material.") == 0) {
        std::string face = side(name.substr(15), item);
        // The built-in is a float, and it is filled up to a vec4 because the callers put swizzles
        // on whatever comes back.
        if (item == "shininess") return "vec4(gl_" + face + "Material.shininess, 0.0, 0.0, 1.0)";
        return "gl_" + face + "Material." + item;
    }
    if (int n = IndexAfter(name, "state.light", &end); n >= 0) {
        std::string light = "gl_LightSource[" + std::to_string(n) + "].";
        // end is the position of the dot after the closing bracket, so the item starts one further
        // on.
        item = name.substr(end + 1);
        // ARB packs separate GLSL fields into one vector here, in the order constant, linear,
        // quadratic, spot exponent. Items without a case of their own, such as diffuse or
        // position, have the same name in gl_LightSource and are appended as they are.
        if (item == "attenuation")
            return "vec4(" + light + "constantAttenuation, " + light + "linearAttenuation, " +
                   light + "quadraticAttenuation, " + light + "spotExponent)";
        if (item == "spot.direction")
            return "vec4(" + light + "spotDirection, " + light + "spotCosCutoff)";
        if (item == "half") return "vec4(" + light + "halfVector.xyz, 1.0)";
        return light + item;
    }
    if (int n = IndexAfter(name, "state.lightprod", &end); n >= 0) {
        std::string face = side(name.substr(end + 1), item);
        return "gl_" + face + "LightProduct[" + std::to_string(n) + "]." + item;
    }
    // Must stand before the next test, whose prefix matches this name too and would turn it into a
    // scene colour.
    if (name == "state.lightmodel.ambient") return "gl_LightModel.ambient";
    if (name.compare(0, 17, "state.lightmodel.") == 0) {
        std::string face = side(name.substr(17), item);
        return "gl_" + face + "LightModelProduct.sceneColor";
    }
    if (int n = IndexAfter(name, "state.texgen", &end); n >= 0) {
        // "state.texgen[0].eye.s" leaves "eye.s": the part before the dot picks gl_EyePlane, the
        // last letter is raised to S, and the result is gl_EyePlaneS[0].
        item = name.substr(end + 1); // eye.s
        std::string plane =
            item.substr(0, item.find('.')) == "eye" ? "gl_EyePlane" : "gl_ObjectPlane";
        const char coordinate = UpperChar(item.back());
        return plane + coordinate + "[" + std::to_string(n) + "]";
    }
    if (name == "state.fog.color") return "gl_Fog.color";
    // The last component is the reciprocal of end minus start, which GLSL keeps as gl_Fog.scale.
    if (name == "state.fog.params")
        return "vec4(gl_Fog.density, gl_Fog.start, gl_Fog.end, gl_Fog.scale)";
    if (int n = IndexAfter(name, "state.clip"); n >= 0)
        return "gl_ClipPlane[" + std::to_string(n) + "]";
    if (name == "state.point.size")
        return "vec4(gl_Point.size, gl_Point.sizeMin, gl_Point.sizeMax, "
               "gl_Point.fadeThresholdSize)";
    if (name == "state.point.attenuation")
        return "vec4(gl_Point.distanceConstantAttenuation, gl_Point.distanceLinearAttenuation, "
               "gl_Point.distanceQuadraticAttenuation, 1.0)";
    Refuse(name);
}

// The vec4 expression of a register, parameter or input.
std::string TGlslWriter::BindingExpr(const std::string& name) {
    // Environment parameters are recognised by their text, before any symbol is looked up. Each
    // element used gets an interface entry of its own, and the array is made long enough for the
    // highest: program.env[5] alone makes it 6 elements long.
    if (int n = IndexAfter(name, "program.env"); n >= 0) {
        EnvSize = std::max(EnvSize, n + 1);
        Uniforms.emplace(name,
                         TInterfaceEntry{false, name, "program_env[" + std::to_string(n) + "]", 1});
        return "program_env[" + std::to_string(n) + "]";
    }
    TSymbolInfo* symbol = Shader->FindSymbolByName(name);
    if (!symbol) Refuse(name);
    if (symbol->IsVarying) {
        // Index is the varying's position among all varyings, given at the start of Write. A
        // vertex and a fragment program that declare their varyings in the same order therefore
        // meet in the same sets.
        if (Legacy) return "gl_TexCoord[" + std::to_string(symbol->Index) + "]";
        return Varying("v_texcoord" + std::to_string(symbol->Index), Vertex);
    }
    if (!symbol->IsBuiltin) {
        if (symbol->SymbolKind == skParameter) {
            if (symbol->Value) return {}; // a constant: see ParseSource
            LocalSize = std::max(LocalSize, symbol->Index + 1);
            // An element is reported as its whole array. If the array starts at index 2, has 4
            // elements and this one has index 5, the entry is program_local[2] with size 4, while
            // the expression returned is program_local[5]. A parameter that is no array is
            // reported with size 1.
            TSymbolInfo* first = symbol->FirstElement ? symbol->FirstElement : symbol;
            std::string source = first->ArrayLength > 0 ? first->ArrayName : first->Name;
            Uniforms.emplace(source,
                             TInterfaceEntry{false, source,
                                             "program_local[" + std::to_string(first->Index) + "]",
                                             std::max(first->ArrayLength, int32_t(1))});
            return "program_local[" + std::to_string(symbol->Index) + "]";
        }
        return UserName(symbol);
    }
    const std::string& n = symbol->Name;
    // Rows must be picked out before the general state case, which would make a separate vec4
    // uniform of each row instead of one matrix.
    if (n.compare(0, 13, "state.matrix.") == 0 && n.find(".row[") != std::string::npos)
        return MatrixRow(n);
    if (n.compare(0, 6, "state.") == 0) return Legacy ? LegacyState(n) : StateUniform(n, "vec4");
    if (Vertex) {
        if (n.compare(0, 18, "vertex.matrixindex") == 0) Refuse(n);
        // Generic attributes are declared under their own number in each target, glsl120 included,
        // so this comes before the built-ins.
        if (int a = IndexAfter(n, "vertex.attrib"); a >= 0) {
            std::string binding = "vertex_attrib" + std::to_string(a);
            AddAttribute(n, binding, a);
            return binding;
        }
        if (Legacy) {
            struct TBuiltin {
                const char* Arb;
                const char* Glsl;
            };
            // gl_Normal has three components and gl_FogCoord is a float; both are widened to vec4
            // with w set to 1, so a swizzle can follow them as it can follow the others.
            static const TBuiltin builtins[] = {
                {"vertex.position", "gl_Vertex"},
                {"vertex.normal", "vec4(gl_Normal, 1.0)"},
                {"vertex.color", "gl_Color"},
                {"vertex.color.primary", "gl_Color"},
                {"vertex.color.secondary", "gl_SecondaryColor"},
                {"vertex.fogcoord", "vec4(gl_FogCoord, 0.0, 0.0, 1.0)"},
                {"vertex.texcoord", "gl_MultiTexCoord0"}};
            for (const TBuiltin& b : builtins)
                if (n == b.Arb) {
                    // The interface entry holds the built-in expression itself as its binding, and
                    // location -1 keeps it from being declared.
                    AddAttribute(n, b.Glsl, -1);
                    return b.Glsl;
                }
            if (int t = IndexAfter(n, "vertex.texcoord"); t >= 0) {
                std::string glsl = "gl_MultiTexCoord" + std::to_string(t);
                AddAttribute(n, glsl, -1);
                return glsl;
            }
            Refuse(n);
        }
        for (const TAttribute& a : Attributes)
            if (n == a.Arb) {
                AddAttribute(n, a.Name, a.Location);
                return a.Name;
            }
        // Set 0 written with its number gets the same name and location as the unnumbered entry of
        // the table, so the two share one input.
        if (int t = IndexAfter(n, "vertex.texcoord"); t >= 0) {
            std::string binding = "vertex_texcoord" + std::to_string(t);
            AddAttribute(n, binding, 8 + t);
            return binding;
        }
        Refuse(n);
    }
    if (n == "fragment.position") return "gl_FragCoord";
    std::string texcoord;
    // texcoord holds the set's number as text and stays empty for any other input, which the tests
    // below rely on.
    if (int t = IndexAfter(n, "fragment.texcoord"); t >= 0)
        texcoord = std::to_string(t);
    else if (n == "fragment.texcoord")
        texcoord = "0";
    if (Legacy) {
        if (!texcoord.empty()) return "gl_TexCoord[" + texcoord + "]";
        if (n == "fragment.color" || n == "fragment.color.primary") return "gl_Color";
        if (n == "fragment.color.secondary") return "gl_SecondaryColor";
        if (n == "fragment.fogcoord") return "vec4(gl_FogFragCoord, 0.0, 0.0, 1.0)";
        Refuse(n);
    }
    // These names must match those that OutputTarget gives the vertex stage, or the two shaders
    // would not link.
    if (!texcoord.empty()) return Varying("v_texcoord" + texcoord, false);
    if (n == "fragment.color" || n == "fragment.color.primary") return Varying("v_color", false);
    if (n == "fragment.color.secondary") return Varying("v_secondarycolor", false);
    // The fog coordinate travels as a float in both stages and is widened to a vec4 only where it
    // is read.
    if (n == "fragment.fogcoord")
        return "vec4(" + Varying("v_fogcoord", false, "float") + ", 0.0, 0.0, 1.0)";
    Refuse(n);
}

TGlslWriter::TTarget TGlslWriter::OutputTarget(const std::string& name) {
    TSymbolInfo* symbol = Shader->FindSymbolByName(name);
    if (!symbol) Refuse(name);
    // Source variables and varyings are written under the same expression by which they are read.
    if (!symbol->IsBuiltin || symbol->IsVarying) return {BindingExpr(name), -1};
    const std::string& n = symbol->Name;
    if (Vertex) {
        if (n == "result.position") return {"gl_Position", -1};
        std::string texcoord;
        if (int t = IndexAfter(n, "result.texcoord"); t >= 0)
            texcoord = std::to_string(t);
        else if (n == "result.texcoord")
            texcoord = "0";
        // The unqualified names and the front ones are the same output. Only glsl120 has outputs
        // for the back colours; the other vertex targets refuse them below.
        bool primary = n == "result.color" || n == "result.color.primary" ||
                       n == "result.color.front" || n == "result.color.front.primary";
        bool secondary = n == "result.color.secondary" || n == "result.color.front.secondary";
        if (Legacy) {
            if (!texcoord.empty()) return {"gl_TexCoord[" + texcoord + "]", -1};
            if (primary) return {"gl_FrontColor", -1};
            if (secondary) return {"gl_FrontSecondaryColor", -1};
            if (n == "result.color.back" || n == "result.color.back.primary")
                return {"gl_BackColor", -1};
            if (n == "result.color.back.secondary") return {"gl_BackSecondaryColor", -1};
            // The built-in is a float, so lane 0 is the only component of the destination that is
            // kept.
            if (n == "result.fogcoord") return {"gl_FogFragCoord", 0};
            Refuse(n);
        }
        if (!texcoord.empty()) return {Varying("v_texcoord" + texcoord, true), -1};
        if (primary) return {Varying("v_color", true), -1};
        if (secondary) return {Varying("v_secondarycolor", true), -1};
        if (n == "result.fogcoord") return {Varying("v_fogcoord", true, "float"), 0};
        Refuse(n);
    }
    // Here the shader must be a fragment program: a null cast would be dereferenced.
    auto drawBuffers = dynamic_cast<TFragmentProgram*>(Shader)->OptionOn;
    int buffer = IndexAfter(n, "result.color");
    // Three cases share this number: 0 and up is a draw buffer, -1 is no colour output at all, and
    // -2 is the single result.color of a program without the draw-buffers option. With the option,
    // result.color means buffer 0.
    if (n == "result.color") buffer = drawBuffers ? 0 : -2;
    if (n == "result.depth") {
        if (Target == TShaderTarget::Essl100) Refuse(n);
        // An ARB program writes its depth to the z component, so lane 2 is the one that reaches
        // the float gl_FragDepth.
        return {"gl_FragDepth", 2};
    }
    if (buffer == -1) Refuse(n);
    if (Legacy || Target == TShaderTarget::Essl100) {
        // GLSL forbids writing both gl_FragColor and gl_FragData in one shader. The option decides
        // for the whole program: without it there is only result.color, and with it each colour
        // output has a buffer number.
        if (buffer == -2) return {"gl_FragColor", -1};
        if (Target == TShaderTarget::Essl100 && buffer > 0) Refuse(n);
        return {"gl_FragData[" + std::to_string(buffer) + "]", -1};
    }
    std::string output = buffer == -2 ? "result_color" : "result_color" + std::to_string(buffer);
    Taken.insert(output);
    // The single output has the number -2, which max turns into location 0.
    Declare("layout(location = " + std::to_string(std::max(buffer, 0)) + ") out vec4 " + output +
            ";");
    return {output, -1};
}

TGlslWriter::TSource TGlslWriter::ParseSource(const std::string& operand) {
    // The first parse is the one that declares bindings and counts array sizes; later ones return
    // a copy. The key is the operand's full text, so "a.x" and "-a.x" are parsed separately.
    auto cached = Parsed.find(operand);
    if (cached != Parsed.end()) return cached->second;
    TSource source = ParseOperand(operand);
    Parsed.emplace(operand, source);
    return source;
}

TGlslWriter::TSource TGlslWriter::ParseOperand(const std::string& operand) {
    TSource source;
    std::string text = Trim(operand);
    if (!text.empty() && text[0] == '-') {
        source.Negative = true;
        text.erase(0, 1);
    }
    std::string base = text, suffix;
    // A binding whose name ends like a swizzle (state.texgen[0].eye.r) is a name as a whole.
    if (!Shader->FindSymbolByName(text)) {
        suffix = OperandSuffix(text);
        base = StripSuffix(text);
    }
    if (!suffix.empty()) {
        std::string letters;
        // Each letter goes through its lane number, so whatever spelling the operand uses, the
        // result is written with x, y, z and w.
        for (char c : suffix)
            letters += Letters[ComponentLane(c)];
        // A single letter is read by all lanes: ".y" becomes "yyyy", and each lane then finds y.
        source.Swizzle = letters.size() == 1 ? std::string(4, letters[0]) : letters;
    }
    std::string constant;
    if (IsConstantOperand(base)) {
        constant = base;
    } else {
        TSymbolInfo* symbol = Shader->FindSymbolByName(base);
        // A named parameter with a value is a constant too: its text is taken apart like an inline
        // one, and it needs no place in program_local.
        if (symbol && !symbol->IsBuiltin && symbol->SymbolKind == skParameter && symbol->Value)
            constant = Shader->ConstantText(symbol->Value);
    }
    if (constant.empty()) {
        source.Expr = BindingExpr(base);
        return source;
    }
    source.Constant = true;
    std::vector<std::string> items;
    if (constant[0] == '{') {
        std::string inner = constant.substr(1, constant.find('}') - 1);
        size_t start = 0;
        for (;;) {
            size_t comma = inner.find(',', start);
            // Without a further comma the length runs far past the end, and substr stops at the
            // end of the text.
            items.push_back(inner.substr(start, comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    } else {
        items.push_back(constant);
    }
    // A plain number fills all four components. In a shorter list a missing third component is 0
    // and a missing fourth is 1, so "{1,2}" gives 1.0, 2.0, 0.0, 1.0.
    for (size_t i = 0; i < 4; ++i)
        source.Values[i] = FloatLiteral(items.size() == 1  ? items[0]
                                        : i < items.size() ? items[i]
                                        : i == 3           ? "1"
                                                           : "0");
    return source;
}

std::string TGlslWriter::ConstantName(const TSource& source) {
    std::string value = "vec4(" + source.Values[0] + ", " + source.Values[1] + ", " +
                        source.Values[2] + ", " + source.Values[3] + ")";
    // Constants are shared by their literal text, whatever sign or swizzle the operand has, since
    // those are applied outside the name.
    auto found = Constants.find(value);
    if (found != Constants.end()) return found->second;
    // Source variables have their names by now, so a variable called k0 keeps it and the constant
    // becomes "k0_1".
    std::string name = Unique("k" + std::to_string(Constants.size()));
    Constants.emplace(value, name);
    ConstantLines.push_back("const vec4 " + name + " = " + value + ";");
    return name;
}

// The operand's components for the given lanes: a float for one lane, a vector for more.
std::string TGlslWriter::Source(const std::string& operand, const std::vector<int>& lanes) {
    TSource source = ParseSource(operand);
    std::string picked;
    // The lanes go through the operand's swizzle: lanes 0 and 2 of "wzyx" pick "wy".
    for (int lane : lanes)
        picked += source.Swizzle[size_t(lane)];
    std::string expr;
    if (source.Constant) {
        const std::string& first = source.Values[ComponentLane(picked[0])];
        // When the picked components are all the same number, a literal is written in place of a
        // named constant: {0.5,0.5,0.5,1.0} read for x, y and z gives vec3(0.5). One lane is
        // always such a case, so single components never need a name.
        bool same = std::all_of(picked.begin(), picked.end(),
                                [&](char c) { return source.Values[ComponentLane(c)] == first; });
        if (same) {
            std::string literal = first;
            // Putting a minus before a literal that has one would give "--", the decrement
            // operator, so the two signs cancel instead.
            if (source.Negative) literal = literal[0] == '-' ? literal.substr(1) : "-" + literal;
            return lanes.size() == 1 ? literal : VectorType(lanes.size()) + "(" + literal + ")";
        }
        expr = ConstantName(source);
    } else {
        expr = source.Expr;
    }
    // The swizzle is left out only when all four components are read in order. Fewer lanes need it
    // even without a swizzle in the source, as it cuts the vec4 down to their number.
    if (picked != "xyzw") expr += "." + picked;
    return source.Negative ? "-" + expr : expr;
}

std::string TGlslWriter::Sampler(const std::string& unit, const std::string& target) {
    // The unit is an operand such as "texture[2]", whose sampler is then called texture2.
    int n = IndexAfter(unit, "texture");
    for (const TSampler& s : Samplers) {
        if (target != s.Arb) continue;
        // ESSL has no one-dimensional or rectangle samplers, and ESSL 1.00 has no
        // three-dimensional ones without an extension.
        bool missing = (Es && (target == "1D" || target == "RECT")) ||
                       (Target == TShaderTarget::Essl100 && target == "3D");
        if (missing) Refuse("texture" + LowerCase(target == "CUBE" ? "cubemap" : target));
        if (target == "RECT") Rectangle = true;
        std::string name = "texture" + std::to_string(n);
        Taken.insert(name);
        // ESSL gives samplers a low default precision, or none for types such as sampler3D, so the
        // precision is always written out for those targets.
        AddUniform(unit, name, 1,
                   std::string("uniform ") + (Es ? "highp " : "") + s.Type + " " + name + ";");
        return name;
    }
    Refuse(target);
}

std::string TGlslWriter::Statement(const TARBCommand& command) {
    // Set before anything is converted, so that a refusal from any helper names this instruction's
    // line.
    Current = &command;
    std::string opcode = command.Opcode;
    bool saturate = false;
    // The suffix is cut off before the opcode is compared, so "MUL_SAT" takes the MUL branch and
    // the clamp is added to its value at the end.
    if (size_t sat = opcode.find("_SAT"); sat != std::string::npos) {
        saturate = true;
        opcode.erase(sat);
    }
    // KIL has no destination, so it is finished before one is looked for. The fragment is dropped
    // when any of the four components read is below zero.
    if (opcode == "KIL")
        return "if (any(lessThan(" + Source(command.Src1, {0, 1, 2, 3}) + ", vec4(0.0)))) discard;";

    // The destination: its variable, the components written and the lanes they come from.
    std::string destText = Trim(command.Dest);
    std::string destBase = destText, mask;
    // The whole text is tried as a name first, since a binding's name may itself end like a write
    // mask.
    if (!Shader->FindSymbolByName(destText)) {
        mask = OperandSuffix(destText);
        destBase = StripSuffix(destText);
    }
    TTarget dest = OutputTarget(destBase);
    std::vector<int> lanes;
    TLanes maskLanes = mask.empty() ? AllLanes : SuffixLanes(mask);
    if (opcode == "XPD") maskLanes &= 0x7; // XPD leaves w undefined: it is not written
    // A float output keeps one component: a full write to the depth leaves lane 2 alone.
    if (dest.Lane >= 0) maskLanes &= TLanes(1u << dest.Lane);
    for (int lane = 0; lane < 4; ++lane)
        if (maskLanes & (1u << lane)) lanes.push_back(lane);
    // Nothing is left when the mask misses the one component that a float output has. The empty
    // statement is skipped by Write.
    if (lanes.empty()) return {};
    const size_t k = lanes.size();
    const std::string type = VectorType(k);
    // Sources are read just for the lanes written, so "MOV a.xz, b.wzyx" becomes "a.xz = b.wy" and
    // both sides have the same size.
    auto S = [&](const std::string& operand) { return Source(operand, lanes); };
    // Opcodes with one number as their result, such as dot products, RCP or POW, read fixed source
    // lanes whatever the mask is. Their number is then spread over the lanes written, as in
    // vec3(dot(...)).
    auto replicate = [&](const std::string& scalar) {
        return k == 1 ? scalar : type + "(" + scalar + ")";
    };
    std::string value;
    if (opcode == "MOV")
        value = S(command.Src1);
    else if (opcode == "ADD")
        value = Cat({S(command.Src1), " + ", S(command.Src2)});
    else if (opcode == "SUB")
        value = Cat({S(command.Src1), " - ", S(command.Src2)});
    else if (opcode == "MUL")
        value = Cat({S(command.Src1), " * ", S(command.Src2)});
    else if (opcode == "MAD")
        value = Cat({S(command.Src1), " * ", S(command.Src2), " + ", S(command.Src3)});
    else if (opcode == "ABS")
        value = "abs(" + S(command.Src1) + ")";
    else if (opcode == "FLR")
        value = "floor(" + S(command.Src1) + ")";
    else if (opcode == "FRC")
        value = "fract(" + S(command.Src1) + ")";
    else if (opcode == "MIN" || opcode == "MAX")
        value = Cat({LowerCase(opcode), "(", S(command.Src1), ", ", S(command.Src2), ")"});
    else if (opcode == "SLT" || opcode == "SGE") {
        // The comparison functions of GLSL take vectors only, so a single lane uses the operator.
        // Either way the conversion from bool gives the 1.0 or 0.0 that SLT and SGE stand for.
        if (k == 1)
            value = Cat({"float(", S(command.Src1),
                         opcode == "SLT" ? " < " : " >= ", S(command.Src2), ")"});
        else
            value = Cat({type, opcode == "SLT" ? "(lessThan(" : "(greaterThanEqual(",
                         S(command.Src1), ", ", S(command.Src2), "))"});
    } else if (opcode == "CMP") {
        // CMP takes the second operand where the first is below zero and the third elsewhere. The
        // conditional operator chooses by a single bool, which fits one lane only.
        if (k == 1) {
            value = Cat({S(command.Src1), " < 0.0 ? ", S(command.Src2), " : ", S(command.Src3)});
        } else if (OldSyntax) {
            // The old targets lack the mix that selects by a vector of bools, so each lane gets a
            // conditional of its own inside one constructor.
            value = type + "(";
            for (size_t i = 0; i < k; ++i)
                value += Cat({i ? ", " : "", SourceLane(command.Src1, lanes[i]), " < 0.0 ? ",
                              SourceLane(command.Src2, lanes[i]), " : ",
                              SourceLane(command.Src3, lanes[i])});
            value += ")";
        } else {
            // mix returns its second argument where the condition is true, so the third operand of
            // CMP comes first.
            value = Cat({"mix(", S(command.Src3), ", ", S(command.Src2), ", lessThan(",
                         S(command.Src1), ", ", type, "(0.0)))"});
        }
    } else if (opcode == "LRP")
        value = Cat({"mix(", S(command.Src3), ", ", S(command.Src2), ", ", S(command.Src1), ")"});
    else if (opcode == "DP3")
        value = replicate(Cat(
            {"dot(", Source(command.Src1, {0, 1, 2}), ", ", Source(command.Src2, {0, 1, 2}), ")"}));
    else if (opcode == "DP4")
        value = replicate(Cat({"dot(", Source(command.Src1, {0, 1, 2, 3}), ", ",
                               Source(command.Src2, {0, 1, 2, 3}), ")"}));
    else if (opcode == "DPH")
        value =
            replicate(Cat({"dot(", Source(command.Src1, {0, 1, 2}), ", ",
                           Source(command.Src2, {0, 1, 2}), ") + ", SourceLane(command.Src2, 3)}));
    else if (opcode == "RCP")
        value = replicate("1.0 / " + SourceLane(command.Src1, 0));
    else if (opcode == "RSQ")
        value = replicate("inversesqrt(abs(" + SourceLane(command.Src1, 0) + "))");
    else if (opcode == "EX2")
        value = replicate("exp2(" + SourceLane(command.Src1, 0) + ")");
    else if (opcode == "LG2")
        value = replicate("log2(" + SourceLane(command.Src1, 0) + ")");
    else if (opcode == "POW")
        value = replicate(
            Cat({"pow(", SourceLane(command.Src1, 0), ", ", SourceLane(command.Src2, 0), ")"}));
    else if (opcode == "SIN" || opcode == "COS")
        value = replicate(LowerCase(opcode) + "(" + SourceLane(command.Src1, 0) + ")");
    else if (opcode == "XPD") {
        // The cross product has three components and w was removed from the mask above, so the
        // letters are a subset of xyz. The full set needs no swizzle.
        std::string letters;
        for (int lane : lanes)
            letters += Letters[lane];
        value = Cat({"cross(", Source(command.Src1, {0, 1, 2}), ", ",
                     Source(command.Src2, {0, 1, 2}), ")", letters == "xyz" ? "" : "." + letters});
    } else if (opcode == "DST") {
        // DST builds its vector from fixed components: 1, the product of both y, the first
        // operand's z and the second's w. Only the parts of the written lanes are used.
        std::string parts[4] = {
            "1.0", Cat({SourceLane(command.Src1, 1), " * ", SourceLane(command.Src2, 1)}),
            SourceLane(command.Src1, 2), SourceLane(command.Src2, 3)};
        value = k == 1 ? parts[lanes[0]] : type + "(";
        if (k > 1) {
            for (size_t i = 0; i < k; ++i)
                value += (i ? ", " : "") + parts[lanes[i]];
            value += ")";
        }
    } else if (opcode == "TEX" || opcode == "TXB" || opcode == "TXP") {
        // Comes before the search for the table row: a texture target that is not listed is
        // refused here, so s is set when it is used below.
        std::string sampler = Sampler(command.Src2, command.Src3);
        const TSampler* s = nullptr;
        for (const TSampler& candidate : Samplers)
            if (command.Src3 == candidate.Arb) s = &candidate;
        // A cube lookup is made as a plain one even for TXP, with three coordinates and no
        // division.
        bool projective = opcode == "TXP" && command.Src3 != "CUBE";
        std::vector<int> coordinates;
        // The projective functions divide by the last component of what they are given. All four
        // are passed so that w is the divisor for each target, as TXP has it.
        for (int i = 0; i < int(projective ? 4 : s->Coordinates); ++i)
            coordinates.push_back(i);
        // The newer targets choose the lookup by the sampler's type, so two function names serve
        // all textures.
        std::string function = OldSyntax ? (projective ? s->LegacyProj : s->Legacy)
                                         : (projective ? "textureProj" : "texture");
        value = Cat({function, "(", sampler, ", ", Source(command.Src1, coordinates),
                     opcode == "TXB" ? ", " + SourceLane(command.Src1, 3) : "", ")"});
        std::string letters;
        for (int lane : lanes)
            letters += Letters[lane];
        // A lookup returns four components, so it is cut down to the lanes written to match the
        // left side.
        if (letters != "xyzw") value += "." + letters;
    } else {
        Refuse(command.Opcode);
    }
    if (saturate) value = "clamp(" + value + ", 0.0, 1.0)";
    std::string target = dest.Name;
    // No mask is written for a float output, which cannot take one, or when all four components
    // are assigned.
    if (dest.Lane < 0 && k < 4) {
        target += ".";
        for (int lane : lanes)
            target += Letters[lane];
    }
    return target + " = " + value + ";";
}

void TGlslWriter::Write(TPascalShader& shader) {
    Shader = &shader;
    // A shader that is not a vertex program is treated as a fragment program from here on.
    Vertex = dynamic_cast<TVertexProgram*>(&shader) != nullptr;
    // These names are written into the shader as they stand, so they are reserved before any other
    // name is chosen.
    for (const char* name : {"program_local", "program_env", "main"})
        Taken.insert(name);
    // Varyings take the texture-coordinate sets in declaration order, as in the arb text.
    int32_t varying = 0;
    // Each declared varying counts, used or not. Skipping unused ones would shift the numbers in
    // one stage and not in the other.
    for (const auto& symbol : shader.Symbols)
        if (symbol->IsVarying) symbol->Index = varying++;
    // Every binding and source name is resolved before the first statement is written, so that
    // the interface names are settled before source names and constants are given theirs.
    for (const TARBCommand& command : shader.Commands) {
        // A command without an opcode produces no statement, and the passes below skip it too.
        if (command.Opcode.empty()) continue;
        Current = &command;
        if (!command.Dest.empty()) {
            TSymbolInfo* dest = shader.FindSymbolByName(Trim(command.Dest));
            if (!dest) dest = shader.FindSymbolByName(OperandBase(command.Dest));
            // The result is not needed here: the call reserves and declares the output's name.
            if (dest && (dest->IsBuiltin || dest->IsVarying)) OutputTarget(dest->Name);
        }
        for (const std::string* operand : {&command.Src1, &command.Src2, &command.Src3}) {
            if (operand->empty() || IsConstantOperand(*operand)) continue;
            std::string base = OperandBase(*operand);
            TSymbolInfo* symbol = shader.FindSymbolByName(base);
            if (!symbol) symbol = shader.FindSymbolByName(Trim(*operand));
            // Only bindings are parsed in this pass. Variables wait for the next one, so that an
            // interface name wins over an equal source name.
            if (symbol && (symbol->IsBuiltin || symbol->IsVarying)) ParseSource(*operand);
        }
    }
    for (const TARBCommand& command : shader.Commands)
        for (const std::string* operand :
             {&command.Dest, &command.Src1, &command.Src2, &command.Src3}) {
            if (command.Opcode.empty() || operand->empty() || IsConstantOperand(*operand)) continue;
            TSymbolInfo* symbol = shader.FindSymbolByName(OperandBase(*operand));
            // Variables are named in the order of their use by the instructions, after the
            // interface and before the constants, which Statement names as it meets them.
            if (symbol && !symbol->IsBuiltin && !symbol->IsVarying &&
                symbol->SymbolKind == skVariable)
                UserName(symbol);
        }
    std::vector<std::string> statements;
    for (const TARBCommand& command : shader.Commands)
        if (!command.Opcode.empty())
            if (std::string line = Statement(command); !line.empty()) statements.push_back(line);
    Current = nullptr;
    // With the option on, the position does not come from the program's instructions but from the
    // standard transformation written as the last statement of main.
    bool invariant = Vertex && dynamic_cast<TVertexProgram*>(&shader)->OptionOn;
    std::string position;
    if (invariant) {
        if (Legacy) {
            position = "gl_Position = ftransform();";
        } else {
            // The matrix and the position input are recorded like bindings the program uses
            // itself; if it does use them, the declarations fall together.
            std::string mvp = StateUniform("state.matrix.mvp", "mat4");
            AddAttribute("vertex.position", "vertex_position", 0);
            position = "gl_Position = " + mvp + " * vertex_position;";
        }
    }

    // A vertex shader of GLSL 1.20 to 1.30 that never writes gl_Position does not link; the
    // position of a program that leaves it unwritten (the compiler has warned) is undefined
    // anyway, so it is set to zero.
    if (Vertex && position.empty() &&
        std::none_of(statements.begin(), statements.end(), [](const std::string& statement) {
            // A search backwards from position 0 can match only at the start, so this tests for a
            // prefix. Writes to some components, such as "gl_Position.xy", count as well.
            return statement.rfind("gl_Position", 0) == 0;
        }))
        statements.insert(statements.begin(), "gl_Position = vec4(0.0);");
    std::string text;
    auto line = [&](const std::string& l) { text += l + "\n"; };
    switch (Target) {
    case TShaderTarget::Glsl120:
        // The version must come before everything else but comments and white space, and the
        // extension line before the first declaration.
        line("#version 120");
        if (Rectangle) line("#extension GL_ARB_texture_rectangle : require");
        break;
    case TShaderTarget::Glsl330:
        line("#version 330");
        break;
    case TShaderTarget::Essl100:
        line("#version 100");
        // ESSL gives fragment shaders no default precision for float, so without this line their
        // float declarations would not compile.
        line("precision highp float;");
        break;
    default:
        line("#version 300 es");
        line("precision highp float;");
        break;
    }
    // The sizes are known only now, after all operands have been converted, which is why the two
    // arrays are not among the collected declarations.
    if (LocalSize > 0) line("uniform vec4 program_local[" + std::to_string(LocalSize) + "];");
    if (EnvSize > 0) line("uniform vec4 program_env[" + std::to_string(EnvSize) + "];");
    for (const std::string& declaration : Declarations)
        line(declaration);
    for (const std::string& constant : ConstantLines)
        line(constant);
    line("void main() {");
    // Registers are local to main. UserName returns the names given before the statements were
    // built, so declarations and uses agree.
    for (const auto& symbol : shader.Symbols)
        if (symbol->SymbolKind == skVariable && symbol->Used && !symbol->IsBuiltin &&
            !symbol->IsVarying)
            line("    vec4 " + UserName(symbol.get()) + ";");
    for (const std::string& statement : statements)
        line("    " + statement);
    if (!position.empty()) line("    " + position);
    line("}");
    // The text is appended, so whatever Output already holds stays in front of it.
    shader.Output += text;

    // Uniforms are listed before attributes, each group sorted by source name.
    for (auto& [name, entry] : Uniforms)
        Interface.push_back(entry);
    for (auto& [name, entry] : InputAttributes)
        Interface.push_back(entry);
}

} // namespace

// The class lives in the unnamed namespace, so this function is how code outside gets a GLSL
// writer.
std::unique_ptr<TTargetWriter> NewGlslWriter(TShaderTarget target) {
    return std::make_unique<TGlslWriter>(target);
}
