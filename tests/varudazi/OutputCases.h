// Small programs with the exact text the compiler writes for them (with $optimize-, so the
// code is seen as generated). The compiler tests check the text; the driver tests check that
// OpenGL accepts every one of them.
#pragma once

#include <string>
#include <vector>

// Lines 1 and 2 are the heading; declarations start on line 3.
inline std::string Vertex(const std::string& rest) {
    // Everything after the heading comes from rest, down to the final "end.". The uses clause
    // picks the target, so cases built here expect text that opens with !!ARBvp1.0. This target
    // turns an if into arithmetic. In GeneralFormUnderCondition temp0.w is 1 or 0 and temp1 is 1 -
    // temp0.w. With s = 0, x is multiplied by 0, gets 2*x times 1, and then loses s * 0. With s =
    // 2, x is kept, gets 2*x times 0, and loses s * 1. The product 2*x goes to temp2 first,
    // because the next instruction may clear x.
    return "program t;\nuses arb_vertex_program;\n" + rest;
}
// Fragment counterpart of Vertex, whose cases expect !!ARBfp1.0. Here an if becomes CMP, which
// takes its second source where the first is negative and its third otherwise. In FragmentSelect
// temp2 is 0.5 - temp0.w. With s = 0 that is -0.5, so the first CMP takes 2*x, and the else part
// tests -temp2 = 0.5 and keeps it. With s = 2 the signs swap and x ends as s. The offset of one
// half puts the flag values 0 and 1 strictly on either side of zero, which KIL in the Discard case
// needs as well.
inline std::string Fragment(const std::string& rest) {
    // Nested conditions share this form by joining their flags first. In
    // NestedElseUnderTheEnclosingCondition the inner then part runs under temp5 = min(temp0.w,
    // temp3.w), and its else part under temp0.w - temp5. With s = 0 and t = 2 the flags are 1 and
    // 0, so min gives 0 and the else part gets 1 - 0 = 1. With s = 2 both results are 0, so
    // neither assignment changes x.
    return "program t;\nuses arb_fragment_program;\n" + rest;
}
inline std::string Unoptimized(const std::string& source) {
    // The expected texts depend on this switch, because they hold instructions whose results
    // nobody reads. AccumulateUnderCondition keeps "SUB temp1,1,temp0.w" although the MAD after it
    // uses only temp0.w, and BuiltInsAsStatements keeps whole calculations whose values are
    // dropped. A source added without the switch would have to be matched against optimized text
    // instead.
    return "{$optimize-}" + source;
}

// One row of the table: a program and the text it must turn into. The rows are filled by position
// with braces, so the order of the fields is part of the format, and a new field belongs at the
// end, where existing rows stay valid. As Expected holds the whole output, a change in how
// temporaries are numbered or how an operator is translated affects every row that contains it,
// not just the row named after it.
struct TOutputCase {
    // Points to a string literal in each row, so it needs no owner and stays valid for the whole
    // run. The names are unique in the table, which lets a name identify a single row; keep that
    // when adding one.
    const char* Name;
    // A complete program, passed through Unoptimized in every row. Most rows get their heading
    // from Vertex or Fragment. PositionInvariant and DrawBuffers write their own, because they
    // name further units in the uses clause. The first of them lists the same unit twice in
    // different letter case and still expects a single OPTION line, so unit names ignore case and
    // repeats are dropped.
    std::string Source;
    // Order and spacing count. Options, parameters and varyings come first, then a TEMP line per
    // variable in declared order, then registers of routines, then numbered temporaries, then the
    // instructions and END. A single lives in the w component of its register, hence "x.w". Loop
    // counters get no register. In Varyings, a is unused and gets no line but still takes
    // result.texcoord[0], so b is bound to index 1 and c to index 2.
    std::string Expected; // whole program text, "\n" line endings
};

inline const std::vector<TOutputCase>& OutputCases() {
    // Built once, on the first call, and then shared by all callers. Loops appear in the rows
    // fully unrolled: in UnrolledLoops i goes 0, 1 and j goes 1, 0 inside it, so i * 2 + j gives
    // 1, 0, 3, 2 in that order. A loop whose start is already past its end, such as 0 downto 1,
    // writes nothing. After a loop the counter keeps the last value it ran with, 3 for "2 to 3",
    // not one step further.
    static const std::vector<TOutputCase> cases = {
        {"AddWritesTheTargetDirectly",
         Unoptimized(Vertex("var a, b, x: vec4;\nbegin x := a + b; end.")),
         "!!ARBvp1.0\nTEMP a;\nTEMP b;\nTEMP x;\nADD x,a,b;\nEND\n"},
        {"FoldedProduct", Unoptimized(Vertex("var x, y: single;\nbegin x := 2*3 + y; end.")),
         "!!ARBvp1.0\nTEMP x;\nTEMP y;\nADD x.w,{6,6,6,6}.w,y.w;\nEND\n"},
        {"ProductWithOneAndZero",
         Unoptimized(Vertex("var x, y: single; v: vec4;\nbegin x := y * 1; v := v * 0; end.")),
         "!!ARBvp1.0\nTEMP x;\nTEMP y;\nTEMP v;\nMOV x.w,y.w;\nMOV v,{0,0,0,0}.w;\nEND\n"},
        {"MultiplyAdd",
         Unoptimized(
             Vertex("var a, b, c, x: vec4;\nbegin x := a*b + c; x := a*b - c; x := c - a*b; end.")),
         "!!ARBvp1.0\nTEMP a;\nTEMP b;\nTEMP c;\nTEMP x;\nTEMP temp0;\nMAD x,a,b,c;\nMAD "
         "x,a,b,-c;\n"
         "MUL temp0,a,b;\nSUB x,c,temp0;\nEND\n"},
        {"SquareOfOneOperand",
         Unoptimized(Vertex("var x: single; v: vec4;\nbegin x := v.x * v.x; x := v.x * v.y; end.")),
         "!!ARBvp1.0\nTEMP x;\nTEMP v;\nMUL x.w,v.x,v.x;\nMUL x.w,v.x,v.y;\nEND\n"},
        {"SquaredLength",
         Unoptimized(Vertex("var x: single; v: vec4;\nbegin x := sqr(length(v)); end.")),
         "!!ARBvp1.0\nTEMP x;\nTEMP v;\nDP3 x.w,v,v;\nEND\n"},
        {"MultiplyAddAndSubtract",
         Unoptimized(Vertex("var a, b, c, x: vec4; s, t, u: single;\nbegin x := mad(a, b, c); s := "
                            "MSB(s, t, u); x := msb(a, b, c) + s; x := mad(s, t, u) * a; end.")),
         "!!ARBvp1.0\nTEMP a;\nTEMP b;\nTEMP c;\nTEMP x;\nTEMP s;\nTEMP t;\nTEMP u;\nTEMP temp0;\n"
         "TEMP temp1;\nMAD x,a,b,c;\nMAD s.w,s.w,t.w,-u.w;\nMAD temp0,a,b,-c;\nADD x,temp0,s.w;\n"
         "MAD temp1.w,s.w,t.w,u.w;\nMUL x,temp1.w,a;\nEND\n"},
        {"VectorDivision", Unoptimized(Vertex("var a, b, x: vec4;\nbegin x := a / b; end.")),
         "!!ARBvp1.0\nTEMP a;\nTEMP b;\nTEMP x;\nTEMP temp0;\nRCP temp0.x,b.x;\nRCP temp0.y,b.y;\n"
         "RCP temp0.z,b.z;\nRCP temp0.w,b.w;\nMUL x,temp0,a;\nEND\n"},
        {"ConstantsAreFoldedAndKept",
         Unoptimized(Vertex("const k: vec4 = vector(1, 2, 3, 4);\nvar x, y: vec4;\nbegin x := k * "
                            "2; y := k; y := k.y; end.")),
         "!!ARBvp1.0\nTEMP x;\nTEMP y;\nMOV x,{2,4,6,8};\nMOV y,{1,2,3,4};\nMOV "
         "y,{2,2,2,2};\nEND\n"},
        {"StatementsWithoutSemicolons",
         Unoptimized(
             Vertex("var a, b: vec4;\nbegin with vertex do begin a := position end b := a end.")),
         "!!ARBvp1.0\nTEMP a;\nTEMP b;\nMOV a,vertex.position;\nMOV b,a;\nEND\n"},
        {"AccumulateUnderCondition",
         Unoptimized(Vertex("var x, e: vec4; s: single;\nbegin if s < 1 then x := x + e; end.")),
         "!!ARBvp1.0\nTEMP x;\nTEMP e;\nTEMP s;\nTEMP temp0;\nTEMP temp1;\nMOV x,{0,0,0,0};\nSLT "
         "temp0.w,s.w,{1,1,1,1}.w;\n"
         "SUB temp1,1,temp0.w;\nMAD x,e,temp0.w,x;\nEND\n"},
        {"GeneralFormUnderCondition",
         Unoptimized(
             Vertex("var x: vec4; s: single;\nbegin if s < 1 then x := 2*x else x := x - s; end.")),
         "!!ARBvp1.0\nTEMP x;\nTEMP s;\nTEMP temp0;\nTEMP temp1;\nTEMP temp2;\nMOV "
         "x,{0,0,0,0};\nSLT "
         "temp0.w,s.w,{1,1,1,1}.w;\n"
         "SUB temp1,1,temp0.w;\nMUL temp2,{2,2,2,2}.w,x;\nMUL x,x,temp1;\nMAD x,temp2,temp0.w,x;\n"
         "MAD x,s.w,-temp1,x;\nEND\n"},
        {"FragmentSelect",
         Unoptimized(
             Fragment("var x: vec4; s: single;\nbegin if s < 1 then x := 2*x else x := s; end.")),
         "!!ARBfp1.0\nTEMP x;\nTEMP s;\nTEMP temp0;\nTEMP temp1;\nTEMP temp2;\nTEMP temp3;\n"
         "MOV x,{0,0,0,0};\nSLT temp0.w,s.w,{1,1,1,1}.w;\nSUB temp1,1,temp0.w;\nSUB "
         "temp2,{0.5,0.5,0.5,0.5},temp0.w;\n"
         "MUL temp3,{2,2,2,2}.w,x;\nCMP x,temp2,temp3,x;\nCMP x,-temp2,s.w,x;\nEND\n"},
        {"MaskedTargetUnderCondition",
         Unoptimized(Vertex("var x, e: vec4; s: single;\nbegin if s < 1 then x.xy := e else x.yz "
                            ":= x.yz + e; end.")),
         "!!ARBvp1.0\nTEMP x;\nTEMP e;\nTEMP s;\nTEMP temp0;\nTEMP temp1;\nMOV x,{0,0,0,0};\nSLT "
         "temp0.w,s.w,{1,1,1,1}.w;\nSUB temp1,1,temp0.w;\nMUL x.xy,x,temp1;\nMAD "
         "x.xy,e,temp0.w,x;\nMAD x.yz,e,temp1,x;\nEND\n"},
        {"FragmentMaskedSelect",
         Unoptimized(Fragment("var x, e: vec4; s: single;\nbegin if s < 1 then x.xyz := e; end.")),
         "!!ARBfp1.0\nTEMP x;\nTEMP e;\nTEMP s;\nTEMP temp0;\nTEMP temp1;\nTEMP temp2;\nMOV "
         "x,{0,0,0,0};\nSLT "
         "temp0.w,s.w,{1,1,1,1}.w;\nSUB temp1,1,temp0.w;\nSUB temp2,{0.5,0.5,0.5,0.5},temp0.w;\n"
         "CMP x.xyz,temp2,e,x;\nEND\n"},
        {"Discard",
         Unoptimized(Fragment("var s: single;\nbegin discard; if s < 1 then discard; end.")),
         "!!ARBfp1.0\nTEMP s;\nTEMP temp0;\nTEMP temp1;\nTEMP temp2;\nKIL {-1,-1,-1,-1};\n"
         "SLT temp0.w,s.w,{1,1,1,1}.w;\nSUB temp1,1,temp0.w;\nSUB "
         "temp2,{0.5,0.5,0.5,0.5},temp0.w;\nKIL temp2;\nEND\n"},
        {"UnrolledLoops",
         Unoptimized(Vertex("var v: vec4; i, j: integer;\nbegin for i := 0 to 1 do for j := 1 "
                            "downto 0 do v.x := i * 2 + j; end.")),
         "!!ARBvp1.0\nTEMP v;\nMOV v.x,{1,1,1,1}.w;\nMOV v.x,{0,0,0,0}.w;\nMOV "
         "v.x,{3,3,3,3}.w;\nMOV v.x,{2,2,2,2}.w;\nEND\n"},
        {"DowntoFromStartToEnd",
         Unoptimized(Vertex(
             "var v: vec4; i: integer;\nbegin for i := 0 downto 1 do v.x := i; v.y := 5; end.")),
         "!!ARBvp1.0\nTEMP v;\nMOV v.y,{5,5,5,5}.w;\nEND\n"},
        {"CounterKeepsItsLastValue",
         Unoptimized(
             Vertex("var v: vec4; i: integer;\nbegin for i := 2 to 3 do v.x := i; v.y := i; end.")),
         "!!ARBvp1.0\nTEMP v;\nMOV v.x,{2,2,2,2}.w;\nMOV v.x,{3,3,3,3}.w;\nMOV "
         "v.y,{3,3,3,3}.w;\nEND\n"},
        {"BuiltInsAsStatements",
         Unoptimized(Vertex("var s, t: single; v: vec4;\nbegin dot3(s, t); dot3(v, v); exp2(v); "
                            "dist(v, v); vector(1, 0, 0, s); end.")),
         "!!ARBvp1.0\nTEMP s;\nTEMP t;\nTEMP v;\nTEMP temp0;\nTEMP temp1;\nTEMP temp2;\nTEMP "
         "temp3;\nTEMP temp4;\n"
         "DP3 temp0.w,s.w,t.w;\nDP3 temp1,v,v;\nEX2 temp2.w,v.x;\nSUB temp3,v,v;\nDP3 "
         "temp3.w,temp3,temp3;\n"
         "RSQ temp3.w,temp3.w;\nRCP temp3.w,temp3.w;\nMOV temp4,{1,0,0,0};\nMOV "
         "temp4.w,s.w;\nEND\n"},
        {"NormalizeIntoW",
         Unoptimized(Vertex("var s: single; v: vec4;\nbegin s := normalize(v); end.")),
         "!!ARBvp1.0\nEND\n"},
        {"ConstantVector",
         Unoptimized(Vertex("var x, y: vec4;\nbegin x := vector(1, 2, 3, 4) + y; end.")),
         "!!ARBvp1.0\nTEMP x;\nTEMP y;\nADD x,{1,2,3,4},y;\nEND\n"},
        {"MatrixProduct",
         Unoptimized(Vertex(
             "begin result.position := matrixmult4(state.matrix.mvp, vertex.position); end.")),
         "!!ARBvp1.0\nDP4 result.position.x,state.matrix.mvp.row[0],vertex.position;\n"
         "DP4 result.position.y,state.matrix.mvp.row[1],vertex.position;\n"
         "DP4 result.position.z,state.matrix.mvp.row[2],vertex.position;\n"
         "DP4 result.position.w,state.matrix.mvp.row[3],vertex.position;\nEND\n"},
        {"SatInTheVertexTarget",
         Unoptimized(Vertex("var x, y: vec4;\nbegin x := sat(y); sat(y); end.")),
         "!!ARBvp1.0\nTEMP x;\nTEMP y;\nTEMP temp0;\nTEMP temp1;\nMIN temp0,y,1;\nMAX x,temp0,0;\n"
         "MIN temp1,y,{1,1,1,1}.w;\nMAX temp1,temp1,{0,0,0,0}.w;\nEND\n"},
        {"SatBecomesASuffix", Unoptimized(Fragment("var x, y: vec4;\nbegin x := sat(y * x); end.")),
         "!!ARBfp1.0\nTEMP x;\nTEMP y;\nMUL_SAT x,y,x;\nEND\n"},
        {"Cosine", Unoptimized(Vertex("var v, x: single;\nbegin v := cos(x); end.")),
         "!!ARBvp1.0\nTEMP v;\nTEMP x;\nTEMP temp0;\nTEMP temp1;\nTEMP temp2;\n"
         "MUL temp1.x,{0.1591549430,0.1591549430,0.1591549430,0.1591549430},x.w;\n"
         "FRC temp1.y,temp1.x;\nSLT temp2.x,temp1.y,{0.25,-9.0,0.75,0.1591549430};\n"
         "SGE temp2.yz,temp1.y,{0.25,-9.0,0.75,0.1591549430};\nDP3 "
         "temp2.y,temp2,{-1.0,1.0,-1.0,1.0};\n"
         "ADD temp0.xyz,-temp1.y,{0.0,0.5,1.0,0.0};\nMUL temp0,temp0,temp0;\n"
         "MAD "
         "temp1,{24.9808039603,-24.9808039603,24.9808039603,-24.9808039603},temp0,{-60.1458091736,"
         "60.1458091736,-60.1458091736,60.1458091736};\n"
         "MAD temp1,temp1,temp0,{85.4537887573,-85.4537887573,85.4537887573,-85.4537887573};\n"
         "MAD temp1,temp1,temp0,{-64.9393539429,64.9393539429,-64.9393539429,64.9393539429};\n"
         "MAD temp1,temp1,temp0,{19.7392082214,-19.7392082214,19.7392082214,-19.7392082214};\n"
         "MAD temp1,temp1,temp0,{-1.0,1.0,-1.0,1.0};\nDP3 v.w,temp1,-temp2;\nEND\n"},
        {"SineAndLerp",
         Unoptimized(Vertex("var a, b, f: single; v: vec4;\nbegin v.x := lerp(a, b, f) + sin(v); v "
                            ":= lerp(v, v, f); end.")),
         "!!ARBvp1.0\nTEMP a;\nTEMP b;\nTEMP f;\nTEMP v;\nTEMP temp0;\nTEMP temp1;\nTEMP "
         "temp2;\nTEMP temp3;\nTEMP temp4;\n"
         "MAD temp1.x,{0.1591549430,0.1591549430,0.1591549430,0.1591549430},v.x,{-0.25};\n"
         "FRC temp1.y,temp1.x;\nSLT temp2.x,temp1.y,{0.25,-9.0,0.75,0.1591549430};\n"
         "SGE temp2.yz,temp1.y,{0.25,-9.0,0.75,0.1591549430};\nDP3 "
         "temp2.y,temp2,{-1.0,1.0,-1.0,1.0};\n"
         "ADD temp0.xyz,-temp1.y,{0.0,0.5,1.0,0.0};\nMUL temp0,temp0,temp0;\n"
         "MAD "
         "temp1,{24.9808039603,-24.9808039603,24.9808039603,-24.9808039603},temp0,{-60.1458091736,"
         "60.1458091736,-60.1458091736,60.1458091736};\n"
         "MAD temp1,temp1,temp0,{85.4537887573,-85.4537887573,85.4537887573,-85.4537887573};\n"
         "MAD temp1,temp1,temp0,{-64.9393539429,64.9393539429,-64.9393539429,64.9393539429};\n"
         "MAD temp1,temp1,temp0,{19.7392082214,-19.7392082214,19.7392082214,-19.7392082214};\n"
         "MAD temp1,temp1,temp0,{-1.0,1.0,-1.0,1.0};\nDP3 temp0.w,temp1,-temp2;\n"
         "SUB temp3.w,b.w,a.w;\nMAD temp3.w,f.w,temp3.w,a.w;\nADD v.x,temp3.w,temp0.w;\nSUB "
         "temp4,v,v;\nMAD v,f.w,temp4,v;\nEND\n"},
        {"TextureLookups",
         Unoptimized(Fragment("var v, uv, bias: vec4;\nbegin v := texture2d(0, "
                              "fragment.texcoord[0]); v := texture2d(1, uv, bias);\n"
                              "v := texturecubemap(2, uv); v := texturerectproj(3, uv); v := "
                              "normalmap(0, uv); v := lerp(v, uv, bias); end.")),
         "!!ARBfp1.0\nTEMP v;\nTEMP uv;\nTEMP bias;\nTEMP temp0;\nTEMP temp1;\nTEX "
         "v,fragment.texcoord[0],texture[0],2D;\n"
         "MOV temp0.xyz,uv;\nMOV temp0.w,bias.x;\nTXB v,temp0,texture[1],2D;\nTEX "
         "v,uv,texture[2],CUBE;\n"
         "TXP v,uv,texture[3],RECT;\nTEX temp1,uv,texture[0],2D;\nMAD "
         "v,temp1,{2.0,2.0,2.0,1.0},{-1.0,-1.0,-1.0,0.0};\n"
         "LRP v,bias,uv,v;\nEND\n"},
        {"Declarations",
         Unoptimized(
             Vertex("const k: array[0..2] of single = (1, 2, 3); c: vec4 = vector(1, 0, 0, 1);\n"
                    "param light, eye: vec4; m: array[0..3] of vec4;\nvar x: single; v: vec4;\n"
                    "begin x := k[1]; v := m[2] + light + eye; end.")),
         "!!ARBvp1.0\nPARAM k[3]={1,2,3};\nPARAM light=program.local[0];\nPARAM "
         "eye=program.local[1];\n"
         "PARAM m[4]={program.local[2..5]};\nTEMP x;\nTEMP v;\nTEMP temp0;\nMOV x.w,k[1].w;\nADD "
         "temp0,m[2],light;\n"
         "ADD v,temp0,eye;\nEND\n"},
        {"RoutineRegisters",
         Unoptimized(Vertex("var v: vec4;\nfunction f(x: vec4): vec4;\nvar y: vec4;\nbegin y := x; "
                            "Result := y; end;\n"
                            "begin v := f(vertex.position); end.")),
         "!!ARBvp1.0\nTEMP v;\nTEMP f_Result;\nTEMP f_x;\nTEMP f_y;\nMOV f_x,vertex.position;\nMOV "
         "f_y,f_x;\n"
         "MOV f_Result,f_y;\nMOV v,f_Result;\nEND\n"},
        {"VarAndOutParameters",
         Unoptimized(Vertex("var v: vec4; s: single;\nprocedure p(var a: vec4; out b: "
                            "single);\nbegin with vertex do a := a + position; b := a.x; end;\n"
                            "begin p(v, s); end.")),
         "!!ARBvp1.0\nTEMP v;\nTEMP s;\nTEMP p_a;\nTEMP p_b;\nMOV p_a,v;\nADD "
         "p_a,p_a,vertex.position;\n"
         "MOV p_b.w,p_a.x;\nMOV v,p_a;\nMOV s.w,p_b.w;\nEND\n"},
        {"TemporariesAvoidDeclaredNames",
         Unoptimized(Vertex("var temp0, a, b: vec4;\nbegin temp0 := a * b + (a - b) * 2; end.")),
         "!!ARBvp1.0\nTEMP temp0;\nTEMP a;\nTEMP b;\nTEMP temp1;\nTEMP temp2;\nSUB temp1,a,b;\nMUL "
         "temp2,temp1,{2,2,2,2}.w;\n"
         "MAD temp0,a,b,temp2;\nEND\n"},
        {"ProgramEnvAlias",
         Unoptimized(Vertex("var v: vec4;\nbegin v := program_env[31]; v.x := program_env[3].y;\n"
                            "v := -program_env[2]; v := v * -program_env[4].x; end.")),
         "!!ARBvp1.0\nTEMP v;\nMOV v,program.env[31].xyzw;\nMOV v.x,program.env[3].y;\n"
         "MOV v,-program.env[2].xyzw;\nMUL v,v,-program.env[4].x;\nEND\n"},
        {"TexgenWithExplicitSwizzle",
         Unoptimized(Vertex(
             "var v: vec4;\nbegin v := state.texgen[0].eye.r.x + state.texgen[0].eye.s; end.")),
         "!!ARBvp1.0\nTEMP v;\nADD v,state.texgen[0].eye.r.x,state.texgen[0].eye.s;\nEND\n"},
        {"PositionInvariant",
         Unoptimized("program t;\nuses arb_vertex_program, ARB_Position_Invariant, "
                     "arb_position_invariant;\nbegin result.color := vertex.color; end."),
         "!!ARBvp1.0\nOPTION ARB_position_invariant;\nMOV result.color,vertex.color;\nEND\n"},
        {"DrawBuffers",
         Unoptimized("program t;\nuses ARB_Fragment_Program, ATI_draw_buffers;\nbegin "
                     "result.color[1] := fragment.color; end."),
         "!!ARBfp1.0\nOPTION ATI_draw_buffers;\nMOV result.color[1],fragment.color;\nEND\n"},
        {"Varyings",
         Unoptimized(
             Vertex("varying a, b: vec4; c: single;\nbegin b := vertex.position; c := 1; end.")),
         "!!ARBvp1.0\nOUTPUT b=result.texcoord[1];\nOUTPUT c=result.texcoord[2];\nMOV "
         "b,vertex.position;\nMOV c.w,{1,1,1,1}.w;\nEND\n"},
        {"FragmentVaryings",
         Unoptimized(Fragment("varying a, b: vec4;\nbegin result.color := b; end.")),
         "!!ARBfp1.0\nATTRIB b=fragment.texcoord[1];\nMOV result.color,b;\nEND\n"},
        {"FoldedNumbers",
         Unoptimized(Vertex(
             "var v: vec4;\nbegin v.x := 1/4; v.y := 1/3; v.z := $10 + 0.50; v.w := pi; end.")),
         "!!ARBvp1.0\nTEMP v;\nMOV v.x,{0.25,0.25,0.25,0.25}.w;\nMOV "
         "v.y,{0.333333333333333,0.333333333333333,0.333333333333333,0.333333333333333}.w;\n"
         "MOV v.z,{16.5,16.5,16.5,16.5}.w;\nMOV "
         "v.w,{3.1415926535,3.1415926535,3.1415926535,3.1415926535}.w;\nEND\n"},
        {"IntegerOperatorsOnConstants",
         Unoptimized(Vertex(
             "const k: array[0..2] of single = (1, 2, 3);\nvar v: vec4; i: integer;\n"
             "begin for i := 7 div 2 to 14 mod 5 do v.x := k[i - 2 shl 0] + (9 shr 1); end.")),
         "!!ARBvp1.0\nPARAM k[3]={1,2,3};\nTEMP v;\nADD v.x,k[1].w,{4,4,4,4}.w;\nADD "
         "v.x,k[2].w,{4,4,4,4}.w;\nEND\n"},
        {"OperatorsGroupToTheLeft",
         Unoptimized(Vertex("var a, b, c, x: vec4;\nbegin x := a - b - c; x := a * -b; end.")),
         "!!ARBvp1.0\nTEMP a;\nTEMP b;\nTEMP c;\nTEMP x;\nTEMP temp0;\nSUB temp0,a,b;\nSUB "
         "x,temp0,c;\nMUL x,a,-b;\nEND\n"},
        {"NestedElseUnderTheEnclosingCondition",
         Unoptimized(Fragment("var x: vec4; s, t: single;\nbegin if s < 1 then if t < 1 then x := "
                              "s else x := t; end.")),
         "!!ARBfp1.0\nTEMP x;\nTEMP s;\nTEMP t;\nTEMP temp0;\nTEMP temp1;\nTEMP temp2;\nTEMP "
         "temp3;\nTEMP temp4;\nTEMP temp5;\nTEMP temp6;\n"
         "MOV x,{0,0,0,0};\nSLT temp0.w,s.w,{1,1,1,1}.w;\nSUB temp1,1,temp0.w;\nSUB "
         "temp2,{0.5,0.5,0.5,0.5},temp0.w;\n"
         "SLT temp3.w,t.w,{1,1,1,1}.w;\nMIN temp5,temp0.w,temp3.w;\nSUB temp4,1,temp5;\nSUB "
         "temp6,{0.5,0.5,0.5,0.5},temp5;\n"
         "CMP x,temp6,s.w,x;\nSUB temp5,temp0.w,temp5;\nSUB temp4,1,temp5;\nSUB "
         "temp6,{0.5,0.5,0.5,0.5},temp5;\n"
         "CMP x,temp6,t.w,x;\nEND\n"},
    };
    // The reference stays valid until static objects are destroyed at exit, so callers may keep
    // pointers to rows or to their Name. Since the function is inline, all source files that
    // include this header see the same table. The vector is const, so a test cannot alter a row
    // for the tests that run after it.
    return cases;
}
