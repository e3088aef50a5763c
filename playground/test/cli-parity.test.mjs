// The WebAssembly compiler against the command-line tool built in the same build folder: for
// every program of the corpus (the example shaders, kestrel's two, the compiler tests'
// programs), on every target, optimised and not, the output, the messages and the parameter
// list must be the same, byte for byte.
import assert from "node:assert/strict";
import { execFile, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import { loadCompiler, Targets } from "./support.mjs";

const cli = process.env.VARUDAZI_CLI;
const corpusTool = process.env.PLAYGROUND_CORPUS;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "playground-parity-"));
process.on("exit", () => fs.rmSync(scratch, { recursive: true, force: true }));

const corpusDir = path.join(scratch, "corpus");
const made = spawnSync(corpusTool, [corpusDir], { encoding: "utf8" });
assert.equal(made.status, 0, made.stderr);
const corpus = fs.readdirSync(corpusDir).sort().map((name) => {
    const file = path.join(corpusDir, name);
    // The command line has no switch for the optimizer: its directive at the very start, on
    // the first line, is what the compiler's optimize switch stands for.
    const unoptimized = path.join(scratch, "unoptimized-" + name);
    const source = fs.readFileSync(file, "utf8");
    fs.writeFileSync(unoptimized, "{$optimize-}" + source, "utf8");
    return { name, source, file, unoptimized };
});

function RunCli(args) {
    const run = spawnSync(cli, args, { encoding: "utf8", maxBuffer: 1 << 26 });
    return { status: run.status, stdout: run.stdout, stderr: run.stderr };
}

// The same for many runs at once. The command line runs once per program, target, switch and
// listing: each run is started by a small shell, which starts a process far more cheaply than
// node does, and writes the command line's own standard output, standard error and exit status
// to files of their own. Two shells share the runs, one per core.
function Quote(arg) {
    return "'" + arg.replaceAll("'", "'\\''") + "'";
}

function RunShell(script) {
    return new Promise((resolve, reject) => {
        execFile("sh", [script], (error, stdout, stderr) =>
            (error ? reject(new Error(stderr || error.message)) : resolve()));
    });
}

let batches = 0;
async function RunAll(jobs, width = 2) {
    const folder = path.join(scratch, `runs-${batches++}`);
    fs.mkdirSync(folder);
    const file = (i, what) => path.join(folder, `${i}.${what}`);
    const scripts = Array.from({ length: width }, (_, w) => {
        let text = "";
        for (let i = w; i < jobs.length; i += width)
            text += `${[cli, ...jobs[i]].map(Quote).join(" ")} >${Quote(file(i, "out"))} 2>${Quote(file(i, "err"))}; ` +
                `echo $? >${Quote(file(i, "status"))}\n`;
        const script = path.join(folder, `runs-${w}.sh`);
        fs.writeFileSync(script, text);
        return script;
    });
    await Promise.all(scripts.map(RunShell));
    return jobs.map((_, i) => ({ status: Number(fs.readFileSync(file(i, "status"), "utf8")),
        stdout: fs.readFileSync(file(i, "out"), "utf8"), stderr: fs.readFileSync(file(i, "err"), "utf8") }));
}

// What the command line would print for a result of the WebAssembly compiler.
function AsCommandLine(result, params, target) {
    const messages = result.messages.map((m) => m.text + "\n").join("");
    if (!result.ok) return { status: 1, stdout: "", stderr: messages };
    if (!params) return { status: 0, stdout: result.output, stderr: messages };
    let list = "";
    if (target === "arb") for (const p of result.params) list += `${p.name} ${p.index}\n`;
    for (const e of result.interface)
        list += `${e.attribute ? "attribute" : "uniform"} ${e.source} ${e.binding} ${e.size}\n`;
    return { status: 0, stdout: list, stderr: messages };
}

const compile = await loadCompiler();

test("the corpus holds the example shaders, kestrel's two and the compiler tests' programs", () => {
    const names = corpus.map((c) => c.name).join(" ");
    for (const expected of ["lighting.txt", "varyings.fp", "vshader_pass1.txt", "vshader_pass2.txt",
        "AddWritesTheTargetDirectly", "random-vertex", "random-fragment"])
        assert.ok(names.includes(expected), expected);
});

const cases = [];
for (const target of Targets)
    for (const optimize of [true, false]) cases.push({ target, optimize });

for (const { target, optimize } of cases) {
    test(`${target}, ${optimize ? "optimised" : "not optimised"}: same as the command line`, async () => {
        const runs = [];
        for (const program of corpus)
            for (const params of [false, true]) runs.push({ program, params });
        const running = RunAll(runs.map(({ program, params }) => ["--target", target,
            ...(params ? ["--params"] : []), optimize ? program.file : program.unoptimized]));
        // The WebAssembly side while the command line runs: each program compiled once, for its
        // output and for its parameter list.
        const results = new Map(corpus.map((program) =>
            [program, compile(program.source, target, "", optimize, false)]));
        const natives = await running;
        const differences = [];
        let compiled = 0;
        runs.forEach(({ program, params }, i) => {
            const result = results.get(program);
            if (result.ok && !params) ++compiled;
            const wasm = AsCommandLine(result, params, target);
            if (JSON.stringify(natives[i]) !== JSON.stringify(wasm))
                differences.push({ program: program.name, params, native: natives[i], wasm });
        });
        assert.deepEqual(differences.slice(0, 3), []);
        // Most of the corpus compiles on every target; the rest is refused by the target.
        assert.ok(compiled > corpus.length / 2, `${compiled} of ${corpus.length} compiled`);
    });
}

// The defines and the regcount switch, each of which changes this program's output, reach the
// compiler as the command line's -D and the $regcount directive do.
test("defines and the regcount switch act as -D and the directive do", () => {
    const source = fs.readFileSync(path.join(process.env.BIRDS_SOURCE_DIR,
        "examples/shaders/lighting.txt"), "utf8").replace("begin\n  with",
        "begin\n  {$ifdef TWICE}{$ifdef OTHER}result.texcoord[0] := eye;{$endif}{$endif}\n  with");
    const file = path.join(scratch, "switches.txt");
    fs.writeFileSync(file, source);
    const regcountFile = path.join(scratch, "regcount.txt");
    fs.writeFileSync(regcountFile, "{$regcount+}" + source);
    const plain = compile(source, "arb", "", true, false);
    const cases = [
        { defines: "TWICE, OTHER", regcount: false, args: ["-D", "TWICE", "-D", "OTHER", file] },
        { defines: "TWICE OTHER", regcount: false, args: ["-D", "TWICE", "-D", "OTHER", file] },
        { defines: "", regcount: true, args: [regcountFile] },
    ];
    for (const c of cases) {
        const result = compile(source, "arb", c.defines, true, c.regcount);
        assert.notEqual(result.output, plain.output, JSON.stringify(c));
        assert.deepEqual(AsCommandLine(result, false, "arb"), RunCli(c.args), JSON.stringify(c));
    }
});

// A source over the compiler's size limit is refused with the compiler's own message, in a
// moment; the page shows it as it shows any error.
test("a source over the size limit is refused with the compiler's message", () => {
    const program = (comment) => "program f;\nuses arb_fragment_program;\nbegin\n" +
        "  result.color := fragment.color;\nend.\n{" + "x".repeat(comment) + "}\n";
    const within = compile(program(1 << 20), "essl300", "", true, false);
    assert.equal(within.ok, true, JSON.stringify(within.messages));
    const over = compile(program(16 << 20), "essl300", "", true, false);
    assert.deepEqual({ ok: over.ok, output: over.output, messages: over.messages },
        { ok: false, output: "", messages: [{ kind: "error", line: 0, text: "Source text larger than 16 MB" }] });
});
