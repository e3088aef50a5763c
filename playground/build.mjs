// node build.mjs WEB_ROOT WASM_BUILD: bundles the page (esbuild) into WEB_ROOT with the
// compiler module from WASM_BUILD and the project's example shaders.
import * as esbuild from "esbuild";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "..");
const [web, wasmBuild] = process.argv.slice(2);
fs.mkdirSync(web, { recursive: true });

// The examples menu: the example shaders and kestrel's two passes, as they are in the project.
const examples = [];
for (const folder of ["examples/shaders", "kestrel/shader"])
    for (const name of fs.readdirSync(path.join(root, folder)).sort())
        examples.push({ name: `${folder}/${name}`,
            source: fs.readFileSync(path.join(root, folder, name), "utf8") });

const common = { bundle: true, minify: true, sourcemap: false, target: "es2020",
    logLevel: "warning", define: { EXAMPLES: JSON.stringify(examples) } };
await esbuild.build({ ...common, entryPoints: [path.join(here, "src/main.js")],
    outfile: path.join(web, "app.js"), format: "iife" });
await esbuild.build({ ...common, entryPoints: [path.join(here, "src/worker.js")],
    outfile: path.join(web, "worker.js"), format: "iife" });
for (const name of ["index.html", "style.css"])
    fs.copyFileSync(path.join(here, "src", name), path.join(web, name));
for (const name of ["varudazi.js", "varudazi.wasm"])
    fs.copyFileSync(path.join(wasmBuild, name), path.join(web, name));
