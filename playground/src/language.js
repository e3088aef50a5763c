// Highlighting for the shading language: keywords, types, built-in functions, bindings such as
// state.matrix.mvp, directives, comments, numbers and strings.
import { HighlightStyle, StreamLanguage, syntaxHighlighting } from "@codemirror/language";
import { tags } from "@lezer/highlight";

const Keywords = new Set(("program unit interface implementation uses with do to downto discard " +
    "procedure function forward begin end asm if then else var const out varying param type for " +
    "array of record div mod shr shl and or xor not").split(" "));
const Types = new Set(["vec4", "single", "integer"]);
const BuiltIns = new Set(("abs clamp cos cross dist dot dot3 dot4 doth exp2 floor frac invdist " +
    "invlength length lerp lightatten log2 mad matrixmult3 matrixmult4 max min msb normalize " +
    "normalmap power rcp reflect rsq rsqrt sat sin sqr sqrdist sqrlength sqrt vector texture1d " +
    "texture2d texture3d texturecubemap texturerect texture1dproj texture2dproj texture3dproj " +
    "texturecubemapproj texturerectproj").split(" "));
const BindingRoots = new Set(["state", "vertex", "fragment", "result", "program"]);

// Brace comments and directives may span lines: the state remembers an open one.
const varudazi = StreamLanguage.define({
    name: "varudazi",
    startState: () => ({ open: null }),
    token(stream, state) {
        if (state.open) {
            if (stream.skipTo("}")) {
                stream.next();
                const kind = state.open;
                state.open = null;
                return kind;
            }
            stream.skipToEnd();
            return state.open;
        }
        if (stream.eatSpace()) return null;
        if (stream.match("//")) {
            stream.skipToEnd();
            return "comment";
        }
        if (stream.peek() === "{") {
            const kind = stream.match("{$") ? "meta" : (stream.next(), "comment");
            if (stream.skipTo("}")) stream.next();
            else {
                stream.skipToEnd();
                state.open = kind;
            }
            return kind;
        }
        if (stream.match(/^'[^']*'?/)) return "string";
        if (stream.match(/^\$[0-9A-Fa-f]+/) || stream.match(/^[0-9]+(\.(?!\.)[0-9]*)?/))
            return "number";
        const word = stream.match(/^[A-Za-z_][A-Za-z0-9_]*/);
        if (word) {
            const lower = word[0].toLowerCase();
            if (BindingRoots.has(lower) && stream.peek() === ".") {
                // The whole binding: dotted names and [n] indices.
                stream.match(/^(\.[A-Za-z_][A-Za-z0-9_]*|\[[0-9]+\])+/);
                return "special";
            }
            if (Keywords.has(lower)) return "keyword";
            if (Types.has(lower)) return "type";
            if (BuiltIns.has(lower)) return "builtin";
            if (lower === "result") return "special";
            return "variable";
        }
        if (stream.match(":=") || stream.match(/^[-+*/=<>@^]/)) return "operator";
        stream.next();
        return null;
    },
    tokenTable: { special: tags.special(tags.variableName), builtin: tags.standard(tags.name) },
    languageData: { commentTokens: { line: "//", block: { open: "{", close: "}" } } },
});

const style = HighlightStyle.define([
    { tag: tags.keyword, color: "#7a1fa2", fontWeight: "bold" },
    { tag: tags.typeName, color: "#00796b" },
    { tag: tags.standard(tags.name), color: "#1565c0" },
    { tag: tags.special(tags.variableName), color: "#c2185b" },
    { tag: tags.meta, color: "#e65100" },
    { tag: tags.comment, color: "#6a737d", fontStyle: "italic" },
    { tag: tags.number, color: "#2e7d32" },
    { tag: tags.string, color: "#2e7d32" },
    { tag: tags.operator, color: "#555" },
]);

export const varudaziLanguage = [varudazi, syntaxHighlighting(style)];
