// Shared by the playground's tests: the built page's folder and the compiler module in node.
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { makeCompile } from "../src/compiler.js";

export const Targets = ["arb", "glsl120", "glsl330", "essl100", "essl300"];

export const WebRoot = process.env.PLAYGROUND_ROOT;

// The compiler's compile function, loaded in node from the built page. Its loader fetches the
// .wasm by URL, which node's fetch cannot do with a file name: the bytes are handed to it.
export async function loadCompiler() {
    const require = createRequire(import.meta.url);
    const createVarudazi = require(path.join(WebRoot, "varudazi.js"));
    const module = await createVarudazi({
        wasmBinary: fs.readFileSync(path.join(WebRoot, "varudazi.wasm")),
    });
    return makeCompile(module);
}
