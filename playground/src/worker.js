// The compiler's worker: loads the WebAssembly compiler and answers each request
// { id, source, target, defines, optimize, regcount } with { id, result }.
import { makeCompile } from "./compiler.js";

importScripts("varudazi.js");
const ready = self.createVarudazi().then(makeCompile);

self.onmessage = async (event) => {
    const { id, source, target, defines, optimize, regcount } = event.data;
    const compile = await ready;
    let result;
    try {
        result = compile(source, target, defines, optimize, regcount);
    } catch (error) {
        result = { ok: false, output: "", params: [], interface: [],
            messages: [{ kind: "error", line: 0, text: String(error) }] };
    }
    self.postMessage({ id, result });
};
