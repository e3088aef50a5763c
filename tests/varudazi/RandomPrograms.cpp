// Random varudazi programs: six vec4 and three single variables initialised from the inputs,
// then random assignments (whole registers, masks, scalars) of expressions over variables,
// inputs, constants, arithmetic, comparisons and built-ins; the predicated form adds if/else
// (with conditions that often tie, through floor), for loops, a function and a procedure with
// a var parameter, and in fragment programs discard.
#include "RandomPrograms.h"

#include <random>
#include <vector>

namespace {

// Builds program text by recursive descent, from statements to expressions to atoms. Random is the
// only source of chance, so one build gives the same text for the same target, flag and seed. An
// added or removed draw changes everything chosen after it.
class TGenerator {
  public:
    TGenerator(TProgramTarget target, bool predicated, uint32_t seed)
        : Target(target), Predicated(predicated), Random(seed) {}

    // Meant to run once per generator: a second call would go on from the advanced random state
    // and give another program.
    std::string Program() {
        bool vertex = Target == TProgramTarget::Vertex;
        std::string text = "program random;\n";
        text += vertex ? "uses arb_vertex_program;\n" : "uses arb_fragment_program;\n";
        text += "var v0, v1, v2, v3, v4, v5: vec4;\n    s0, s1, s2: single;\n    i: integer;\n";
        text += "param tint: vec4;\n";
        // Both routines are declared only here because only Statement with nesting above zero
        // calls them, and that needs the predicated form.
        if (Predicated) {
            text +=
                "function blend(a, b: vec4): vec4;\nbegin\n  Result := a * 0.5 + b * 0.25;\nend;\n";
            text +=
                "procedure twist(var x: vec4; y: single);\nbegin\n  x := x * y + x.yzwx;\nend;\n";
        }
        text += "begin\n";
        const std::vector<std::string> inputs = Inputs();
        // Every variable gets a value before the random statements, which may read any of them.
        // Both targets have at least six inputs, so v0 to v5 start from different ones.
        for (int k = 0; k < 6; ++k)
            text += "  v" + std::to_string(k) + " := " + inputs[size_t(k) % inputs.size()] + ";\n";
        // Starts one input later and takes a different component each time: in a vertex program s0
        // is vertex.color.x, s1 is vertex.texcoord[0].y and s2 is vertex.texcoord[1].z.
        for (int k = 0; k < 3; ++k)
            text += "  s" + std::to_string(k) + " := " + inputs[size_t(k + 1) % inputs.size()] +
                    "." + "xyzw"[k] + ";\n";
        int statements = Pick(12, 24);
        // Depth 2 allows an if inside an if; depth 0 leaves plain assignments only.
        for (int k = 0; k < statements; ++k)
            text += Statement(Predicated ? 2 : 0, "  ");
        // The outputs read randomly picked variables, so results of the statements above can reach
        // the output.
        if (vertex) {
            text += "  result.position := vertex.position;\n";
            text += "  result.color := " + Variable() + ";\n";
            text += "  result.color.secondary := " + Variable() + ";\n";
            for (int k = 0; k < 4; ++k)
                text += "  result.texcoord[" + std::to_string(k) + "] := " + Variable() + ";\n";
        } else {
            text += "  result.color := " + Variable() + " + " + Variable() + " * 0.25;\n";
        }
        return text + "end.\n";
    }

  private:
    // Both ends are included, so Pick(0, 5) has six outcomes.
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(Random); }
    bool Chance(int percent) { return Pick(0, 99) < percent; }
    // The list must not be empty, as Pick would get the range 0 to -1. The result refers into the
    // list, so callers that pass a temporary must copy the string within the same expression, as
    // they do here.
    template <typename T> const T& OneOf(const std::vector<T>& items) {
        return items[size_t(Pick(0, int(items.size()) - 1))];
    }

    std::vector<std::string> Inputs() const {
        if (Target == TProgramTarget::Vertex)
            return {"vertex.normal",
                    "vertex.color",
                    "vertex.texcoord[0]",
                    "vertex.texcoord[1]",
                    "vertex.texcoord[2]",
                    "program_env[0]",
                    "tint"};
        return {"fragment.texcoord[0]", "fragment.texcoord[1]", "fragment.texcoord[2]",
                "fragment.color",       "program_env[0]",       "tint"};
    }

    std::string Variable() { return "v" + std::to_string(Pick(0, 5)); }
    std::string Scalar() { return "s" + std::to_string(Pick(0, 2)); }

    std::string Swizzled(const std::string& name) {
        static const std::vector<std::string> swizzles = {"x",    "y",    "z",    "w",
                                                          "yzwx", "wzyx", "xxyy", "zwzw"};
        return Chance(35) ? name + "." + OneOf(swizzles) : name;
    }

    std::string Atom() {
        // Values 4 and 5 both reach the default, so a variable is twice as likely as each other
        // kind.
        switch (Pick(0, 5)) {
        case 0:
            return Swizzled(OneOf(Inputs()));
        case 1:
            return OneOf(std::vector<std::string>{"0.5", "2", "1", "0.25", "3", "0"});
        case 2:
            return Scalar();
        case 3:
            return "vector(" + OneOf(std::vector<std::string>{"1", "0", "0.5"}) + ", 2, " +
                   Scalar() + ", -1)";
        default:
            return Swizzled(Variable());
        }
    }

    std::string Expression(int depth) {
        // The depth limit ends the recursion, and the 25 percent chance of stopping early varies
        // the size of the trees.
        if (depth <= 0 || Chance(25)) return Atom();
        std::string a = Expression(depth - 1);
        switch (Pick(0, 17)) {
        case 0:
        case 1:
            return "(" + a + " + " + Expression(depth - 1) + ")";
        case 2:
        case 3:
            return "(" + a + " - " + Expression(depth - 1) + ")";
        case 4:
        case 5:
            return "(" + a + " * " + Expression(depth - 1) + ")";
        case 6:
            return "min(" + a + ", " + Expression(depth - 1) + ")";
        case 7:
            return "max(" + a + ", " + Expression(depth - 1) + ")";
        case 8:
            return "abs(" + a + ")";
        case 9:
            return "frac(" + a + ")";
        case 10:
            return "dot(" + a + ", " + Expression(depth - 1) + ")";
        case 11:
            return "(" + a + " < " + Expression(depth - 1) + ")";
        case 12:
            return "(" + a + " >= " + Expression(depth - 1) + ")";
        case 13:
            return "lerp(" + a + ", " + Expression(depth - 1) + ", " + Atom() + ")";
        case 14:
            return OneOf(std::vector<std::string>{"sin(", "cos("}) + a + ")";
        case 15:
            // The divisor is an absolute value plus 1, so it is at least 1 and the division never
            // meets zero.
            return "(" + a + " / (abs(" + Expression(depth - 1) + ") + 1))";
        case 16:
            if (Target == TProgramTarget::Fragment) return "texture2d(0, " + a + ")";
            return "floor(" + a + ")";
        default:
            return "sqr(" + a + ")";
        }
    }

    std::string Condition(int depth) {
        static const std::vector<std::string> comparisons = {
            " < ", " > ", " <= ", " >= ", " = ", " <> "};
        auto compare = [&]() {
            // For example 0.3 and 0.8 both floor to 0, so " <= " and " < " give different answers.
            if (Chance(40)) // floors of nearby values tie often
                return "(floor(" + Swizzled(Variable()) + ") " + OneOf(comparisons) + "floor(" +
                       Swizzled(Variable()) + "))";
            return "(" + Expression(depth) + OneOf(comparisons) + Expression(depth) + ")";
        };
        std::string condition = compare();
        if (Chance(25))
            condition = "(" + condition + (Chance(50) ? " and " : " or ") + compare() + ")";
        return condition;
    }

    // Inside an if the target is also read (blended with the condition) under its mask.
    std::string Assignment(const std::string& indent) {
        static const std::vector<std::string> masks = {"x", "y", "xy", "xz", "yzw", "w", "xyz"};
        // Out of ten draws, two assign a scalar, one a masked register, one accumulates and six
        // assign a whole register.
        switch (Pick(0, 9)) {
        case 0:
        case 1:
            return indent + Scalar() + " := " + Expression(2) + ";\n";
        case 2:
            return indent + Variable() + "." + OneOf(masks) + " := " + Expression(2) + ";\n";
        case 3: {
            // Drawn once and kept, because the same variable must stand on both sides.
            std::string v = Variable();
            return indent + v + " := " + v + " + " + Expression(2) + ";\n"; // accumulation form
        }
        default:
            return indent + Variable() + " := " + Expression(3) + ";\n";
        }
    }

    // Each nested body is made with nesting - 1, so at 0 only assignments remain and the recursion
    // ends.
    std::string Statement(int nesting, const std::string& indent) {
        if (nesting > 0) {
            int kind = Pick(0, 99);
            if (kind < 20) {
                std::string text = indent + "if " + Condition(1) + " then\n" + indent + "begin\n";
                int count = Pick(1, 3);
                for (int k = 0; k < count; ++k)
                    text += Statement(nesting - 1, indent + "  ");
                text += indent + "end";
                // The semicolon is added only after the optional else part, since in Pascal syntax
                // one before "else" would end the if.
                if (Chance(60)) {
                    text += "\n" + indent + "else\n" + indent + "begin\n";
                    count = Pick(1, 3);
                    for (int k = 0; k < count; ++k)
                        text += Statement(nesting - 1, indent + "  ");
                    text += indent + "end";
                }
                return text + ";\n";
            }
            // A vertex program has no discard, so draws 20 to 24 fall through to the loop there:
            // 12 percent loops instead of 7.
            if (kind < 25 && Target == TProgramTarget::Fragment)
                return indent + "if " + Condition(1) + " then discard;\n";
            if (kind < 32) {
                std::string v = Variable();
                // The upper bound is included, so the body runs two to four times; the first pass
                // has i = 0 and only halves v.
                return indent + "for i := 0 to " + std::to_string(Pick(1, 3)) + " do " + v +
                       " := " + v + " * 0.5 + " + Swizzled(Variable()) + " * i;\n";
            }
            if (kind < 38)
                return indent + Variable() + " := blend(" + Expression(1) + ", " + Variable() +
                       ");\n";
            // The first argument is a bare variable, without swizzle or expression, because twist
            // writes back through its var parameter.
            if (kind < 42) return indent + "twist(" + Variable() + ", " + Scalar() + ");\n";
        }
        return Assignment(indent);
    }

    TProgramTarget Target;
    bool Predicated;
    std::mt19937 Random;
};

} // namespace

// A new generator per call means that no random state carries over from one program to the next.
std::string RandomProgram(TProgramTarget target, bool predicated, uint32_t seed) {
    return TGenerator(target, predicated, seed).Program();
}
