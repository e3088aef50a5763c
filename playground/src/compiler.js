// The compile function over an instance of the WebAssembly compiler: source text, target name,
// defines (names separated by blanks or commas), the optimize and regcount switches in; the
// result object out: { ok, output, messages: [{ kind, line, text }], params, interface }.
// The texts go through the module's heap rather than its stack, which the compiler needs.
export function makeCompile(module) {
    const put = (text) => {
        const size = module.lengthBytesUTF8(text) + 1;
        const at = module._malloc(size);
        if (!at) throw new Error("out of memory");
        module.stringToUTF8(text, at, size);
        return at;
    };
    return (source, target, defines, optimize, regcount) => {
        const texts = [];
        try {
            for (const text of [source, target, defines]) texts.push(put(text));
            const result = module._varudazi_compile(texts[0], texts[1], texts[2],
                optimize ? 1 : 0, regcount ? 1 : 0);
            return JSON.parse(module.UTF8ToString(result));
        } finally {
            for (const at of texts) module._free(at);
        }
    };
}
