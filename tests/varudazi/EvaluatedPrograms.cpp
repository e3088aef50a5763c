// Random programs and their meaning. Every expression is made as its text together with a
// function that computes its value, every statement as its text with a function that carries it
// out under a condition mask; running the main block's statements gives the expected values.
//
// The rules followed: a single lives in w and is read as that value in all four components; an
// assignment to a single takes the value's w, an assignment through a mask takes the masked
// components; a swizzle picks components; truth values are 1 and 0 per component; an if runs
// its branch where its condition (and every enclosing one) holds and the else branch where the
// condition fails but the enclosing ones hold; a for loop runs its body for each counter value;
// a routine call copies its value and const arguments into the parameters, and var arguments
// too, runs the body under the caller's condition, then copies var and out parameters back.
#include "EvaluatedPrograms.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <random>

namespace {

using TVec = TValue4;
using TScope = std::map<std::string, TVec>; // the values of the names one body can see
using TMask = TVec;                         // 1 where the running branch is taken, else 0

// Singles, numbers and the loop counter are held this way, so per-component code needs no separate
// scalar path and a read of w finds the value.
TVec Splat(double v) {
    return {v, v, v, v};
}
const TMask Everywhere = Splat(1);

double Dot3(const TVec& a, const TVec& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The letter must be one of x, y, z or w: find returns npos for any other, and the result is used
// as an index.
int Component(char letter) {
    return int(std::string("xyzw").find(letter));
}

// letters must be empty, one letter or four, since the loop below reads four of them. With v = (1,
// 2, 3, 4), "yzwx" gives (2, 3, 4, 1) and "y" gives (2, 2, 2, 2).
TVec Swizzle(const TVec& v, const std::string& letters) {
    if (letters.empty()) return v;
    if (letters.size() == 1) return Splat(v[size_t(Component(letters[0]))]);
    TVec r{};
    for (size_t i = 0; i < 4; ++i)
        r[i] = v[size_t(Component(letters[i]))];
    return r;
}

// Text and Eval have to stay in step: a change to what one spells must be matched in what the
// other computes.
struct TExpr {
    std::string Text;
    // May run several times, once per pass of a loop or call of a routine, so all random choices
    // are made while the expression is built and only their results are captured.
    std::function<TVec(TScope&)> Eval;
    bool Scalar = false;    // the same value in all four components
    bool OneLetter = false; // compiled to an operand with a one-letter swizzle
};

struct TStmt {
    std::string Text; // whole lines, indented
    std::function<void(TScope&, const TMask&)> Run;
};

// In ProcedureCall an empty Name marks an argument that is not copied back.
struct TName {
    std::string Name;
    bool Scalar = false;
};

// The order matters: MakeRoutine indexes its table of keywords with these values.
enum TMode { pmValue, pmConst, pmVar, pmOut };

struct TParam {
    std::string Name;
    TMode Mode = pmValue;
    bool Scalar = false;
};

struct TRoutine {
    std::string Name;
    bool Function = true;
    bool ScalarResult = false;
    std::vector<TParam> Params;
    std::vector<TStmt> Body;
};

// Writes value into the variable under the mask: a single takes w, a vector the masked letters.
void Store(TScope& scope, const TName& target, const std::string& mask, const TVec& value,
           const TMask& where) {
    // operator[] creates the entry when the name is new, so a later read finds a value even if the
    // mask lets nothing through here.
    TVec& slot = scope[target.Name];
    if (target.Scalar) {
        // Only the w of the condition counts for a single: under the mask (1, 1, 1, 0) it keeps
        // its old value.
        if (where[3] != 0) slot = Splat(value[3]);
        return;
    }
    for (char letter : mask.empty() ? std::string("xyzw") : mask) {
        size_t c = size_t(Component(letter));
        if (where[c] != 0) slot[c] = value[c];
    }
}

// Builds one program from one seed. Many closures capture this to reach the constants, the
// routines and Fragile, so the object must stay in place until the statements have run; Build runs
// them before it returns.
class TGenerator {
  public:
    TGenerator(TProgramTarget target, uint32_t seed)
        : Vertex(target == TProgramTarget::Vertex), Random(seed) {}

    // Generates the declarations and routines, then the main block, and finally runs the main
    // block. Source and Expected are filled in either case; false means that some value or
    // comparison was too delicate to compare against.
    bool Build(TEvaluatedProgram& program) {
        // Rounded to float first, so that the computation here starts from exactly the value that
        // single precision can hold.
        for (auto& parameter : program.Parameters)
            for (double& v : parameter)
                v = double(float(Real(-2, 2)));
        std::string text = "program evaluated;\n";
        text += Vertex ? "uses arb_vertex_program;\n" : "uses arb_fragment_program;\n";
        text += "param p0, p1, p2, p3: vec4;\n";
        // Numbers are positive, so y and w are negative here and a clamp of c0 has components to
        // change.
        C0 = {Number(), -Number(), Number(), -Number()};
        C1 = Number();
        text += "const c0: vec4 = " + VectorText(C0) + ";\n      c1: single = " + Text(C1) +
                ";\n      kv: array[0..2] of vec4 = (";
        for (int k = 0; k < 3; ++k) {
            Rows[k] = {Number(), -Number(), Number(), Number()};
            text += (k ? ", " : "") + VectorText(Rows[k]);
        }
        text += ");\n";
        text += "var v0, v1, v2, v3: vec4;\n    s0, s1: single;\n    i: integer;\n";

        int routines = Pick(2, 4);
        Routines.reserve(size_t(routines));
        // Only the last routine can be a procedure, so there is at most one, at least one function
        // comes before it, and it can call all of them.
        for (int r = 0; r < routines; ++r)
            text += MakeRoutine(r, r == routines - 1 && Chance(70));

        // The main block.
        Scope = MainNames();
        Writable = MainNames();
        CallableRoutines = Routines.size();
        InRoutine = false;
        std::vector<TStmt> body;
        // Each main-block variable gets a value before anything can read it, because later
        // statements pick freely from all six.
        for (int k = 0; k < 4; ++k) {
            TExpr init = Parameter();
            body.push_back(Line(Assignment({"v" + std::to_string(k), false}, "", init), "  "));
        }
        body.push_back(Line(Assignment({"s0", true}, "", Parameter()), "  "));
        body.push_back(Line(Assignment({"s1", true}, "", Parameter()), "  "));
        // Every routine runs once outside any if first: a routine's registers are written
        // under the condition by a call inside an if, which blends them with their old
        // contents, and registers never written hold no defined value to blend.
        for (size_t r = 0; r < Routines.size(); ++r) {
            if (!Routines[r].Function) {
                TStmt call = ProcedureCall();
                if (!call.Text.empty()) body.push_back(Line(call, "  "));
                continue;
            }
            // Depth 1 makes the arguments plain leaves. The result goes to a variable of its own
            // kind: function 1 writes s1 if it returns a single, else v1.
            TExpr value = CallOf(r, 1);
            body.push_back(Line(Assignment(value.Scalar ? TName{"s" + std::to_string(r % 2), true}
                                                        : TName{"v" + std::to_string(r % 4), false},
                                           "", value),
                                "  "));
        }
        int statements = Pick(6, 12);
        for (int k = 0; k < statements; ++k)
            body.push_back(Statement(2, "  "));

        // These are the running values, apart from the member Scope, which only lists names during
        // generation. The kv rows are not entered, since the closures read them from Rows.
        TScope scope;
        for (int k = 0; k < 4; ++k)
            scope["p" + std::to_string(k)] = program.Parameters[size_t(k)];
        scope["c0"] = C0;
        scope["c1"] = Splat(C1);
        text += "begin\n";
        // The text is joined in the same order as the statements run, all on one scope, so each
        // sees what the earlier ones stored.
        for (const TStmt& statement : body) {
            text += statement.Text;
            statement.Run(scope, Everywhere);
        }
        const std::string in = Vertex ? "vertex.texcoord" : "fragment.texcoord";
        if (Vertex) text += "  result.position := vertex.position;\n";
        // The texture coordinates select what is shown: with texcoord[0] = (1, 0, 0, 0) and
        // texcoord[1].x = 0 the output is v0 alone, and a single 1 elsewhere picks v1, v2, v3 or
        // the pair of singles.
        text += std::string("  ") + (Vertex ? "result.texcoord[0]" : "result.color") + " := v0 * " +
                in + "[0].x + v1 * " + in + "[0].y + v2 * " + in + "[0].z + v3 * " + in +
                "[0].w + vector(s0, s1, 0, 0) * " + in + "[1].x;\nend.\n";
        program.Source = text;
        // Same order as the terms of the output expression; the last entry packs s0 and s1 as the
        // vector(s0, s1, 0, 0) there does.
        program.Expected = {scope["v0"],
                            scope["v1"],
                            scope["v2"],
                            scope["v3"],
                            {scope["s0"][3], scope["s1"][3], 0, 0}};
        return !Fragile;
    }

  private:
    bool Vertex;
    // The single source of all choices. Adding, removing or moving a draw changes everything
    // generated after it for the same seed.
    std::mt19937 Random;
    // Set while statements run and not cleared again. Branches whose mask is 0 are computed too,
    // so a value that is never stored can also set it.
    bool Fragile = false;
    std::vector<TRoutine> Routines;
    std::array<TVec, 3> Rows{}; // kv
    TVec C0{};
    double C1 = 0;

    // What the code being generated can see.
    std::vector<TName> Scope;
    std::vector<TName> Writable;
    bool InRoutine = false;
    // Set while a loop body is generated: it allows i and kv[i] and forbids a second loop, which
    // would reuse the same counter.
    bool InLoop = false;
    size_t CallableRoutines = 0; // functions that may be called from here

    // Both ends are included.
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(Random); }
    bool Chance(int percent) { return Pick(0, 99) < percent; }
    double Real(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(Random);
    }
    // items must not be empty, as the upper bound would then be -1. The reference points into
    // items, so the vector has to outlive its use.
    template <typename T> const T& OneOf(const std::vector<T>& items) {
        return items[size_t(Pick(0, int(items.size()) - 1))];
    }

    // All of these are exact in binary and print exactly with %g, so the value in the text and the
    // one computed with are the same.
    double Number() {
        static const std::vector<double> numbers = {0.25, 0.5, 0.75, 1, 1.5, 2, 3};
        return OneOf(numbers);
    }
    // Negative values are bracketed so that they can follow an operator: -0.5 becomes (-0.5).
    static std::string Text(double v) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%g", std::fabs(v));
        return v < 0 ? "(-" + std::string(buffer) + ")" : std::string(buffer);
    }
    static std::string VectorText(const TVec& v) {
        return "vector(" + Text(v[0]) + ", " + Text(v[1]) + ", " + Text(v[2]) + ", " + Text(v[3]) +
               ")";
    }

    // Values beyond this, or comparisons closer than this to a tie, are where single precision
    // on the driver and double precision here may part.
    TVec Checked(const TVec& v) {
        for (double x : v)
            if (!std::isfinite(x) || std::fabs(x) > 1000) Fragile = true;
        return v;
    }
    // The margin grows with the operands: 2 and 2.004 differ by 0.004, below 0.001 * 5.004, and
    // count as a tie, while 2 and 2.01 do not. Equal operands count as a tie as well.
    void CheckTie(double a, double b) {
        if (std::fabs(a - b) < 1e-3 * (1 + std::fabs(a) + std::fabs(b))) Fragile = true;
    }

    // The parameters and the loop counter are left out because this list also serves as Writable,
    // and neither may be assigned to. Leaf offers them separately.
    std::vector<TName> MainNames() const {
        return {{"v0", false}, {"v1", false}, {"v2", false},
                {"v3", false}, {"s0", true},  {"s1", true}};
    }

    // ---- Expressions --------------------------------------------------------------------

    TExpr NumberLeaf() {
        double v = Number();
        return {Text(v), [v](TScope&) { return Splat(v); }, true, true};
    }

    // Only vectors get a swizzle, and one of a single letter turns the result into a scalar. The
    // listed swizzles have one or four letters, the lengths Swizzle accepts.
    TExpr Named(const TName& name, bool mayHaveSwizzle = true) {
        static const std::vector<std::string> swizzles = {"x",    "y",    "z",    "w",
                                                          "yzwx", "wzyx", "xxyy", "zwzw"};
        std::string letters = !name.Scalar && mayHaveSwizzle && Chance(35) ? OneOf(swizzles) : "";
        std::string key = name.Name;
        return {key + (letters.empty() ? "" : "." + letters),
                [key, letters](TScope& scope) { return Swizzle(scope[key], letters); },
                name.Scalar || letters.size() == 1,
                // a component of a vector constant becomes a constant vector
                (name.Scalar || letters.size() == 1) && key != "c0"};
    }

    TExpr Parameter() { return Named({"p" + std::to_string(Pick(0, 3)), false}); }

    TExpr ConstantLeaf() {
        switch (Pick(0, 2)) {
        case 0:
            return Named({"c0", false});
        case 1:
            return Named({"c1", true});
        default: {
            // The counter runs from 0 to 2, which matches the three rows. It is read at run time,
            // so each pass of the loop gets its own row.
            if (InLoop && Chance(60))
                return {"kv[i]", [this](TScope& scope) { return Rows[size_t(scope["i"][3])]; }};
            size_t k = size_t(Pick(0, 2));
            return {"kv[" + std::to_string(k) + "]", [this, k](TScope&) { return Rows[k]; }};
        }
        }
    }

    // In the main block half of the leaves are variables, a fifth parameters or constants, a tenth
    // the counter when inside a loop, and the rest numbers. In a routine the middle cases do not
    // apply, so the other half are all numbers.
    TExpr Leaf() {
        int choice = Pick(0, 9);
        if (choice < 5 && !Scope.empty()) {
            std::vector<TName> readable = Scope;
            return Named(OneOf(readable));
        }
        if (choice < 7 && !InRoutine) return Pick(0, 1) ? Parameter() : ConstantLeaf();
        if (choice < 8 && InLoop)
            return {"i", [](TScope& scope) { return scope["i"]; }, true, true};
        return NumberLeaf();
    }

    // The text is always bracketed, so operands can be nested without regard to precedence.
    // Assignments that accumulate rely on these brackets and strip them.
    TExpr Binary(const TExpr& a, const TExpr& b, char op) {
        // Copies, because the closure outlives the operands that a and b refer to.
        auto fa = a.Eval, fb = b.Eval;
        std::function<double(double, double)> f;
        switch (op) {
        case '+':
            f = [](double x, double y) { return x + y; };
            break;
        case '-':
            f = [](double x, double y) { return x - y; };
            break;
        default:
            f = [](double x, double y) { return x * y; };
            break;
        }
        return {"(" + a.Text + " " + op + " " + b.Text + ")",
                [this, fa, fb, f](TScope& scope) {
                    TVec x = fa(scope), y = fb(scope), r{};
                    for (size_t i = 0; i < 4; ++i)
                        r[i] = f(x[i], y[i]);
                    return Checked(r);
                },
                a.Scalar && b.Scalar, a.OneLetter && b.OneLetter};
    }

    using TUnaryFn = std::function<TVec(const TVec&)>;
    // A clamp may go through a whole register, so a clamped value is never taken as one letter.
    TExpr Unary(const std::string& open, const std::string& close, const TExpr& a, TUnaryFn f,
                bool scalar) {
        auto fa = a.Eval;
        // A clamp is recognised by its opening text, so "sat(" must be spelled just so for the
        // result to lose OneLetter.
        return {open + a.Text + close,
                [this, fa, f](TScope& scope) { return Checked(f(fa(scope))); }, scalar,
                a.OneLetter && open != "sat("};
    }

    static TVec Clamp01(const TVec& v) {
        TVec r{};
        for (size_t i = 0; i < 4; ++i)
            r[i] = std::clamp(v[i], 0.0, 1.0);
        return r;
    }

    // Comparisons, alone or joined with and/or; 1 or 0 per component.
    TExpr Comparison(int depth) {
        // The two sides are made with depth 0, so joined comparisons do not nest.
        if (depth > 0 && Chance(25)) {
            TExpr a = Comparison(0), b = Comparison(0);
            bool both = Chance(50);
            auto fa = a.Eval, fb = b.Eval;
            return {"(" + a.Text + (both ? " and " : " or ") + b.Text + ")",
                    [fa, fb, both](TScope& scope) {
                        // On truth values of 1 and 0 the minimum is "and" and the maximum is "or":
                        // 1 and 0 give 0 and 1. Both sides are computed whatever the first yields,
                        // so their tie checks both run.
                        TVec x = fa(scope), y = fb(scope), r{};
                        for (size_t i = 0; i < 4; ++i)
                            r[i] = both ? std::min(x[i], y[i]) : std::max(x[i], y[i]);
                        return r;
                    },
                    a.Scalar && b.Scalar, a.OneLetter && b.OneLetter};
        }
        // A vector comparison can hold in some components and fail in others, which gives the
        // branches of an if a mixed mask. Scalar operands make all four components agree.
        bool vector = Chance(20);
        TExpr a = vector ? Expression(1) : ScalarExpression(1);
        TExpr b = vector ? Expression(1) : ScalarExpression(1);
        static const std::vector<std::string> operators = {"<", ">", "<=", ">="};
        std::string op = OneOf(operators);
        auto fa = a.Eval, fb = b.Eval;
        return {"(" + a.Text + " " + op + " " + b.Text + ")",
                [this, fa, fb, op](TScope& scope) {
                    TVec x = fa(scope), y = fb(scope), r{};
                    for (size_t i = 0; i < 4; ++i) {
                        // A near tie could fall either way in single precision and so flip a whole
                        // branch, hence the check on each component before it is decided.
                        CheckTie(x[i], y[i]);
                        bool less = x[i]<y[i], greater = x[i]> y[i];
                        bool holds = op == "<"    ? less
                                     : op == ">"  ? greater
                                     : op == "<=" ? !greater
                                                  : !less;
                        r[i] = holds ? 1 : 0;
                    }
                    return r;
                },
                a.Scalar && b.Scalar, a.OneLetter && b.OneLetter};
    }

    // A scalar value; with oneLetter, one that is compiled to a one-letter operand.
    TExpr ScalarExpression(int depth, bool oneLetter = false) {
        for (int attempt = 0; attempt < 20; ++attempt) {
            TExpr e = Expression(depth);
            if (e.Scalar && (e.OneLetter || !oneLetter)) return e;
        }
        return NumberLeaf();
    }

    // A clamp of a constant: a whole vector, one component, a number, or a vector() of them.
    TExpr SatConstant() {
        // Routines see no global constants.
        int choice = InRoutine ? 1 + 2 * Pick(0, 1) : Pick(0, 3);
        if (InRoutine && choice == 3 && Chance(50)) choice = 1;
        switch (choice) {
        case 0: {
            std::string letters = Chance(50) ? "" : std::string(1, "xyzw"[Pick(0, 3)]);
            return {"sat(c0" + (letters.empty() ? "" : "." + letters) + ")",
                    [this, letters](TScope&) { return Clamp01(Swizzle(C0, letters)); },
                    !letters.empty()};
        }
        case 1: {
            // Covers both ends of the clamp as well as values inside it: -0.5 gives 0, 3 gives 1
            // and 0.75 stays.
            double v = Chance(50) ? Number() : -Number();
            return {"sat(" + Text(v) + ")", [v](TScope&) { return Splat(std::clamp(v, 0.0, 1.0)); },
                    true};
        }
        case 2:
            return {"sat(c1)", [this](TScope&) { return Clamp01(Splat(C1)); }, true};
        default: {
            // The recursion ends because the other cases do not recurse and are drawn more often
            // than this one.
            TExpr a = SatConstant(), b = ScalarExpression(0);
            // vector() takes scalars here, so a clamp of the whole c0 is replaced by sat(1.5),
            // whose value is 1.
            if (!a.Scalar) a = {"sat(1.5)", [](TScope&) { return Splat(1); }, true};
            auto fa = a.Eval, fb = b.Eval;
            // Clamped and unclamped components stand side by side: z is 0 because -0.5 is clamped,
            // while w stays 2, so a clamp applied to the whole vector would show.
            return {"vector(" + a.Text + ", " + b.Text + ", sat((-0.5)), 2)",
                    [fa, fb](TScope& scope) {
                        return TVec{fa(scope)[0], fb(scope)[1], 0, 2};
                    },
                    false};
        }
        }
    }
    // Skips the procedure, which has no value. In the first routine nothing is callable yet, and a
    // leaf is returned instead.
    TExpr Call(int depth) {
        std::vector<size_t> functions;
        for (size_t r = 0; r < CallableRoutines; ++r)
            if (Routines[r].Function) functions.push_back(r);
        if (functions.empty()) return Leaf();
        return CallOf(OneOf(functions), depth);
    }

    // Function arguments need no copying back, since MakeRoutine gives functions only value and
    // const parameters.
    TExpr CallOf(size_t index, int depth) {
        const TRoutine& routine = Routines[index];
        std::vector<TExpr> args;
        std::string text = routine.Name + "(";
        for (size_t k = 0; k < routine.Params.size(); ++k) {
            // The kind of an argument is not fitted to the parameter. Invoke stores it through
            // Store, which takes w for a single, and a scalar fills all components of a vec4.
            args.push_back(depth > 1 && Chance(30) ? Call(depth - 1) : Expression(depth - 1));
            text += (k ? ", " : "") + args.back().Text;
        }
        text += ")";
        return {text,
                [this, index, args](TScope& scope) {
                    std::vector<TVec> values;
                    for (const TExpr& arg : args)
                        values.push_back(arg.Eval(scope));
                    // The caller's mask is not needed: a function changes nothing but its own
                    // scope, and the assignment that uses the result applies the mask.
                    return Checked(Invoke(index, values, Everywhere));
                },
                routine.ScalarResult, routine.ScalarResult};
    }

    // Runs a routine on argument values; returns the result, and the parameters' final values
    // in values (for var and out arguments).
    TVec Invoke(size_t index, std::vector<TVec>& values, const TMask& where) {
        const TRoutine& routine = Routines[index];
        // A fresh scope for each call keeps the routine from seeing the caller's names, and its
        // parameters and t from touching them.
        TScope scope;
        for (size_t k = 0; k < routine.Params.size(); ++k) {
            const TParam& param = routine.Params[k];
            // Out parameters are loaded as well. Where the mask is off the body leaves them alone,
            // so they still hold the caller's value when copied back.
            Store(scope, {param.Name, param.Scalar}, "", values[k], Everywhere);
        }
        for (const TStmt& statement : routine.Body)
            statement.Run(scope, where);
        for (size_t k = 0; k < routine.Params.size(); ++k)
            values[k] = scope[routine.Params[k].Name];
        // A procedure has no Result; the lookup then creates an entry that ProcedureCall
        // disregards.
        return scope["Result"];
    }

    // Nested operands use a smaller depth, so the recursion ends in leaves. Of 100 draws, 25 give
    // arithmetic, 7 a clamped product, 6 a clamped constant, 14 a call, 4 a negation and 44 one of
    // the built-in forms below.
    TExpr Expression(int depth) {
        if (depth <= 0) return Leaf();
        int choice = Pick(0, 99);
        if (choice < 25)
            return Binary(Expression(depth - 1), Expression(depth - 1), "+-*"[Pick(0, 2)]);
        if (choice < 32) {
            // A clamped product, often beside a sum: no multiply-add may swallow the clamp.
            TExpr p = Binary(Expression(depth - 1), Expression(depth - 1), '*');
            TExpr s = Unary("sat(", ")", p, Clamp01, p.Scalar);
            if (Chance(60)) return Binary(Expression(depth - 1), s, Chance(50) ? '+' : '-');
            return Chance(50) ? Binary(s, Expression(depth - 1), '+') : s;
        }
        if (choice < 38) return SatConstant();
        if (choice < 52) {
            TExpr call = Call(depth);
            if (Chance(30)) return Unary("sat(", ")", call, Clamp01, call.Scalar);
            return call;
        }
        if (choice < 56) {
            TExpr a = Expression(depth - 1);
            return Unary(
                "(-", ")", a,
                [](const TVec& v) {
                    return TVec{-v[0], -v[1], -v[2], -v[3]};
                },
                a.Scalar);
        }
        // Drawn before the form is chosen. The cross product ignores it, and vector() uses it only
        // if it is scalar.
        TExpr a = Expression(depth - 1);
        switch (Pick(0, 10)) {
        case 0:
            return Unary("sat(", ")", a, Clamp01, a.Scalar);
        case 1:
        case 2: {
            TExpr b = Expression(depth - 1);
            bool low = Chance(50);
            auto fa = a.Eval, fb = b.Eval;
            // No Checked is needed, as the result is one of the operand values and so brings in no
            // new magnitude.
            return {std::string(low ? "min(" : "max(") + a.Text + ", " + b.Text + ")",
                    [fa, fb, low](TScope& scope) {
                        TVec x = fa(scope), y = fb(scope), r{};
                        for (size_t i = 0; i < 4; ++i)
                            r[i] = low ? std::min(x[i], y[i]) : std::max(x[i], y[i]);
                        return r;
                    },
                    a.Scalar && b.Scalar, a.OneLetter && b.OneLetter};
        }
        case 3:
            return Unary(
                "abs(", ")", a,
                [](const TVec& v) {
                    return TVec{std::fabs(v[0]), std::fabs(v[1]), std::fabs(v[2]), std::fabs(v[3])};
                },
                a.Scalar);
        case 4: {
            TExpr lo = Expression(depth - 1), hi = Expression(depth - 1);
            auto fa = a.Eval, fl = lo.Eval, fh = hi.Eval;
            return {"clamp(" + a.Text + ", " + lo.Text + ", " + hi.Text + ")",
                    [fa, fl, fh](TScope& scope) {
                        TVec x = fa(scope), l = fl(scope), h = fh(scope), r{};
                        // The upper bound is applied first and the lower one last, so the lower
                        // wins if they are crossed: x = 5, lo = 3, hi = 1 gives min 1, then max 3.
                        // The bounds are random, and std::clamp is undefined for lo above hi.
                        for (size_t i = 0; i < 4; ++i)
                            r[i] = std::max(std::min(x[i], h[i]), l[i]);
                        return r;
                    },
                    a.Scalar && lo.Scalar && hi.Scalar,
                    a.OneLetter && lo.OneLetter && hi.OneLetter};
        }
        case 5: {
            TExpr b = Expression(depth - 1);
            auto fa = a.Eval, fb = b.Eval;
            // Only x, y and z take part. Scalars count as three equal components, so dot(2, 3) is
            // 18.
            return {"dot(" + a.Text + ", " + b.Text + ")",
                    [this, fa, fb](TScope& scope) {
                        return Checked(Splat(Dot3(fa(scope), fb(scope))));
                    },
                    true, a.OneLetter && b.OneLetter};
        }
        case 6: {
            TExpr n = Expression(depth - 1);
            auto fi = a.Eval, fn = n.Eval;
            return {"reflect(" + a.Text + ", " + n.Text + ")",
                    [this, fi, fn](TScope& scope) {
                        TVec i = fi(scope), m = fn(scope), r{};
                        // The three-component dot is used for w too, and the normal is not
                        // normalized: i = (1, 2, 0, 0) with m = (0, 1, 0, 0) gives d = 2 and the
                        // result (1, -2, 0, 0).
                        double d = Dot3(i, m);
                        for (size_t k = 0; k < 4; ++k)
                            r[k] = i[k] - 2 * d * m[k];
                        return Checked(r);
                    },
                    a.Scalar && n.Scalar};
        }
        case 7: {
            TExpr b = Expression(depth - 1), f = Expression(depth - 1);
            auto fa = a.Eval, fb = b.Eval, ff = f.Eval;
            return {"lerp(" + a.Text + ", " + b.Text + ", " + f.Text + ")",
                    [this, fa, fb, ff](TScope& scope) {
                        TVec x = fa(scope), y = fb(scope), t = ff(scope), r{};
                        // The factor is not limited to 0..1: between 1 and 3 a factor of 2 gives 1
                        // + 2 * 2 = 5.
                        for (size_t i = 0; i < 4; ++i)
                            r[i] = x[i] + t[i] * (y[i] - x[i]);
                        return Checked(r);
                    },
                    a.Scalar && b.Scalar && f.Scalar, a.OneLetter && b.OneLetter && f.OneLetter};
        }
        case 8: {
            // The cross product of two scalars (parallel vectors) is 0.
            TExpr s = ScalarExpression(depth - 1, true), t = ScalarExpression(depth - 1, true);
            auto fs = s.Eval, ft = t.Eval;
            return {"cross(" + s.Text + ", " + t.Text + ")",
                    [fs, ft](TScope& scope) {
                        // The values are not needed, but computing them runs the range and tie
                        // checks inside the operands, as the program computes them too.
                        fs(scope);
                        ft(scope);
                        return Splat(0);
                    },
                    true, true};
        }
        case 9: {
            TExpr b = Expression(depth - 1);
            auto fa = a.Eval, fb = b.Eval;
            // The divisor is at least 0.5, so it cannot be 0 and the quotient is at most twice the
            // size of a.
            return {"(" + a.Text + " / (abs(" + b.Text + ") + 0.5))",
                    [this, fa, fb](TScope& scope) {
                        TVec x = fa(scope), y = fb(scope), r{};
                        for (size_t i = 0; i < 4; ++i)
                            r[i] = x[i] / (std::fabs(y[i]) + 0.5);
                        return Checked(r);
                    },
                    a.Scalar && b.Scalar, a.OneLetter && b.OneLetter};
        }
        default: {
            TExpr x = ScalarExpression(depth - 1), y = ScalarExpression(depth - 1);
            auto fa = a.Eval, fx = x.Eval, fy = y.Eval;
            bool scalarFirst = a.Scalar;
            // The first argument has to be scalar; text and function are both switched to 1 so
            // that they still agree.
            if (!scalarFirst) fa = [](TScope&) { return Splat(1); };
            std::string first = scalarFirst ? a.Text : "1";
            return {"vector(" + first + ", " + x.Text + ", 0.5, " + y.Text + ")",
                    [fa, fx, fy](TScope& scope) {
                        return TVec{fa(scope)[0], fx(scope)[1], 0.5, fy(scope)[3]};
                    },
                    false};
        }
        }
    }

    // ---- Statements ---------------------------------------------------------------------

    TStmt Assignment(const TName& target, const std::string& mask, const TExpr& value) {
        auto f = value.Eval;
        std::string text = target.Name + (mask.empty() ? "" : "." + mask) + " := " + value.Text;
        return {text, [this, target, mask, f](TScope& scope, const TMask& where) {
                    Store(scope, target, mask, Checked(f(scope)), where);
                }};
    }

    TStmt Line(TStmt statement, const std::string& indent) {
        statement.Text = indent + statement.Text + ";\n";
        return statement;
    }

    // In the main block with depth left, 22 in 100 are ifs, 8 loops and 12 procedure calls. A
    // choice that is not allowed falls through to the next kind, down to a plain assignment, so a
    // statement always results.
    TStmt Statement(int depth, const std::string& indent) {
        int choice = Pick(0, 99);
        if (depth > 0 && choice < 22) return If(depth, indent);
        if (depth > 0 && !InRoutine && !InLoop && choice < 30) {
            // Stays set through ifs and blocks nested in the body, and must be cleared before the
            // next statement, where i has no meaning.
            InLoop = true;
            TStmt body = Statement(depth - 1, indent + "  ");
            InLoop = false;
            auto run = body.Run;
            // The body's text already has its own indent and final semicolon, so the loop adds
            // none.
            return {indent + "for i := 0 to 2 do\n" + body.Text,
                    [run](TScope& scope, const TMask& where) {
                        for (int i = 0; i <= 2; ++i) {
                            // Stored as a splat because i is read like a single, and kv[i] takes
                            // its w. The mask is the same for all three passes.
                            scope["i"] = Splat(i);
                            run(scope, where);
                        }
                    }};
        }
        if (!InRoutine && choice < 42) {
            TStmt call = ProcedureCall();
            // An empty text means that no call could be made; the choice then falls through to the
            // assignments.
            if (!call.Text.empty()) return Line(call, indent);
        }
        const TName& target = OneOf(Writable);
        if (choice < 50 && !target.Scalar) {
            // normalize, written through a mask within x, y, z.
            static const std::vector<std::string> masks = {"x", "y", "xy", "xyz", "yz"};
            std::string mask = OneOf(masks);
            TExpr e = mask.size() == 1 && Chance(50) ? ScalarExpression(1) : Expression(1);
            auto f = e.Eval;
            return Line(
                {target.Name + "." + mask + " := normalize(" + e.Text + ")",
                 [this, target, mask, f](TScope& scope, const TMask& where) {
                     // The length comes from x, y and z alone: a scalar 2 has l = 12 and gives
                     // about 0.577 in each. A length near 0 marks the program fragile, since the
                     // division would magnify small differences.
                     TVec v = f(scope);
                     double l = Dot3(v, v);
                     if (l < 1e-3) Fragile = true;
                     double s = 1 / std::sqrt(l);
                     // The 0 for w is a filler that no mask in the list lets through.
                     Store(scope, target, mask, Checked({v[0] * s, v[1] * s, v[2] * s, 0}), where);
                 }},
                indent);
        }
        std::string mask;
        if (!target.Scalar && Chance(35)) {
            static const std::vector<std::string> masks = {"x",  "y",   "z",  "w",
                                                           "xy", "xyz", "zw", "xzw"};
            mask = OneOf(masks);
        }
        TExpr value = Expression(Pick(1, 3));
        if (mask.size() <= 1 && Chance(25)) {
            // An accumulation, which a predicated assignment compiles in one instruction.
            TExpr self = {target.Name + (mask.empty() ? "" : "." + mask),
                          [name = target.Name](TScope& scope) { return scope[name]; },
                          target.Scalar, target.Scalar};
            // With a mask such as y the operand is that one component, spread to all four so that
            // Binary can combine it and Store can pick y again.
            if (mask.size() == 1)
                self.Eval = [name = target.Name, c = size_t(Component(mask[0]))](TScope& scope) {
                    return Splat(scope[name][c]);
                };
            value = Binary(self, value, Chance(70) ? '+' : '-');
            // Removes the outer brackets that Binary adds, turning (v0 + x) into v0 + x.
            value.Text = value.Text.substr(1, value.Text.size() - 2);
        }
        return Line(Assignment(target, mask, value), indent);
    }

    TStmt If(int depth, const std::string& indent) {
        TExpr condition = Comparison(1);
        bool otherwise = Chance(50);
        // With an else branch the then branch is a compound, so that the else cannot belong to
        // an if inside it.
        TStmt then = Block(depth - 1, indent + "  ", otherwise);
        TStmt other = otherwise ? Block(depth - 1, indent + "  ", false) : TStmt{};
        auto fc = condition.Eval;
        auto runThen = then.Run, runElse = other.Run;
        std::string text = indent + "if " + condition.Text + " then\n" + then.Text;
        if (otherwise) {
            // The then text is a compound here and ends in "end;" and a line break; both
            // characters go, as a semicolon may not stand before else.
            text.erase(text.size() - 2); // the ";" before else
            text += "\n" + indent + "else\n" + other.Text;
        }
        return {text, [fc, runThen, runElse](TScope& scope, const TMask& where) {
                    // Taken once, before either branch runs, so a then branch that changes the
                    // condition's operands does not affect which components the else branch takes.
                    TVec c = fc(scope);
                    TMask yes{}, no{};
                    for (size_t i = 0; i < 4; ++i) {
                        // With where = (1, 1, 0, 0) and c = (1, 0, 1, 0) this gives yes = (1, 0,
                        // 0, 0) and no = (0, 1, 0, 0): components that an enclosing condition
                        // switched off stay off in both.
                        yes[i] = where[i] * c[i];
                        no[i] = where[i] * (1 - c[i]);
                    }
                    // Both branches are carried out in turn on one scope, with the masks limiting
                    // what they store, so the else branch can read components the then branch has
                    // just written.
                    runThen(scope, yes);
                    // Without an else branch the function is empty, and calling it would throw.
                    if (runElse) runElse(scope, no);
                }};
    }

    // One statement, or a begin ... end of two or three; ends with ";\n".
    TStmt Block(int depth, const std::string& indent, bool compound) {
        if (!compound && Chance(65)) return Statement(depth, indent);
        std::vector<TStmt> statements;
        // A compound may also hold just one statement.
        int count = Pick(1, 3);
        std::string text = indent + "begin\n";
        for (int k = 0; k < count; ++k) {
            statements.push_back(Statement(depth, indent + "  "));
            text += statements.back().Text;
        }
        text += indent + "end;\n";
        return {text, [statements](TScope& scope, const TMask& where) {
                    for (const TStmt& statement : statements)
                        statement.Run(scope, where);
                }};
    }

    // A call of the procedure, if there is one, with main-block variables for its var and out
    // parameters.
    TStmt ProcedureCall() {
        for (size_t index = 0; index < Routines.size(); ++index) {
            const TRoutine& routine = Routines[index];
            if (routine.Function) continue;
            std::vector<TExpr> args;
            // Runs parallel to args and the parameters, with an empty name where nothing is copied
            // back.
            std::vector<TName> targets;
            std::string text = routine.Name + "(";
            for (size_t k = 0; k < routine.Params.size(); ++k) {
                const TParam& param = routine.Params[k];
                if (param.Mode == pmVar || param.Mode == pmOut) {
                    // A variable qualifies if it has the parameter's kind and is not already
                    // passed to another var or out parameter; with one variable in two places the
                    // order of copying back would decide its value.
                    std::vector<TName> candidates;
                    for (const TName& name : Writable)
                        if (name.Scalar == param.Scalar &&
                            std::none_of(targets.begin(), targets.end(),
                                         [&](const TName& t) { return t.Name == name.Name; }))
                            candidates.push_back(name);
                    // The empty statement tells callers to skip the call. A procedure has at most
                    // one var and one out parameter, and the main block offers two singles and
                    // four vectors, so there is enough to choose from.
                    if (candidates.empty()) return {};
                    targets.push_back(OneOf(candidates));
                    std::string key = targets.back().Name;
                    // Passed as a bare name without a swizzle, since the call has to write to it.
                    args.push_back({key, [key](TScope& scope) { return scope[key]; }});
                } else {
                    targets.push_back({});
                    args.push_back(Chance(30) ? Call(1) : Expression(2));
                }
                text += (k ? ", " : "") + args.back().Text;
            }
            return {text + ")", [this, index, args, targets](TScope& scope, const TMask& where) {
                        // All arguments are read before the body runs, so what it does cannot
                        // change them.
                        std::vector<TVec> values;
                        for (const TExpr& arg : args)
                            values.push_back(arg.Eval(scope));
                        Invoke(index, values, where);
                        // Copied back without the mask because Invoke has applied it already: if
                        // v0 is (1, 2, 3, 4) and the body sets 9 under (1, 0, 0, 0), the parameter
                        // comes back as (9, 2, 3, 4).
                        for (size_t k = 0; k < targets.size(); ++k)
                            if (!targets[k].Name.empty())
                                Store(scope, targets[k], "", values[k], Everywhere);
                    }};
        }
        return {};
    }

    // ---- Routines -----------------------------------------------------------------------

    std::string MakeRoutine(int number, bool procedure) {
        TRoutine routine;
        routine.Function = !procedure;
        routine.Name = (procedure ? "proc" : "fn") + std::to_string(number);
        routine.ScalarResult = !procedure && Chance(35);
        int count = Pick(1, 3);
        static const char* const names[] = {"a", "b", "c", "d"};
        for (int k = 0; k < count; ++k) {
            TParam param;
            param.Name = names[k];
            param.Scalar = Chance(35);
            param.Mode = Chance(30) ? pmConst : pmValue;
            // These override the drawn mode: the first parameter of a procedure is var, and the
            // last is out if there are two or more.
            if (procedure && k == 0) param.Mode = pmVar;
            if (procedure && k == count - 1 && k > 0) param.Mode = pmOut;
            routine.Params.push_back(param);
        }
        bool local = Chance(50);

        // The body sees only its parameters, locals and result; it may call the functions
        // declared before it.
        CallableRoutines = Routines.size();
        InRoutine = true;
        Scope.clear();
        Writable.clear();
        for (const TParam& param : routine.Params) {
            // An out parameter cannot be read until the body has set it, and a const one is not
            // offered for writing.
            if (param.Mode != pmOut) Scope.push_back({param.Name, param.Scalar});
            if (param.Mode != pmConst) Writable.push_back({param.Name, param.Scalar});
        }
        std::vector<TStmt> body;
        // Out parameters, the local and the result each get a full assignment first and become
        // readable only afterwards, so no expression in the body reads a name that has not been
        // assigned.
        for (const TParam& param : routine.Params)
            if (param.Mode == pmOut) {
                body.push_back(
                    Line(Assignment({param.Name, param.Scalar}, "", Expression(2)), "  "));
                Scope.push_back({param.Name, param.Scalar});
            }
        if (local) {
            body.push_back(Line(Assignment({"t", false}, "", Expression(2)), "  "));
            Scope.push_back({"t", false});
            Writable.push_back({"t", false});
        }
        if (routine.Function) {
            TName result = {"Result", routine.ScalarResult};
            body.push_back(Line(Assignment(result, "", Expression(2)), "  "));
            Scope.push_back(result);
            Writable.push_back(result);
        }
        // These may overwrite or build on the values set above. Loops and procedure calls do not
        // occur here, because InRoutine rules them out.
        int more = Pick(0, 2);
        for (int k = 0; k < more; ++k)
            body.push_back(Statement(1, "  "));

        std::string text = procedure ? "procedure " : "function ";
        text += routine.Name + "(";
        for (size_t k = 0; k < routine.Params.size(); ++k) {
            const TParam& param = routine.Params[k];
            static const char* const modes[] = {"", "const ", "var ", "out "};
            text += (k ? "; " : "") + std::string(modes[param.Mode]) + param.Name + ": " +
                    (param.Scalar ? "single" : "vec4");
        }
        text += ")";
        if (routine.Function) text += routine.ScalarResult ? ": single" : ": vec4";
        text += ";\n";
        if (local) text += "var t: vec4;\n";
        text += "begin\n";
        for (const TStmt& statement : body)
            text += statement.Text;
        text += "end;\n";
        routine.Body = body;
        Routines.push_back(routine);

        // Back to the main block's view, now with this routine among the callable ones.
        InRoutine = false;
        Scope = MainNames();
        Writable = MainNames();
        CallableRoutines = Routines.size();
        return text;
    }
};

} // namespace

bool EvaluatedProgram(TProgramTarget target, uint32_t seed, TEvaluatedProgram& program) {
    // The temporary generator lives until Build has returned, which covers the running of its
    // closures; program keeps only text and numbers.
    return TGenerator(target, seed).Build(program);
}
