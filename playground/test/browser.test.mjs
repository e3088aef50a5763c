// The page in a real browser: Debian's chromium, headless (WebGL 2 in software), driven by
// puppeteer-core, against the built page served on 127.0.0.1. Prints the figures it measures:
// the time from page load to the first preview frame and from a key to its diagnostics.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import puppeteer from "puppeteer-core";
import { Serve } from "../serve.mjs";
import { Targets, WebRoot } from "./support.mjs";

const Chromium = process.env.CHROMIUM ?? "/usr/bin/chromium";
const Screenshot = process.env.PLAYGROUND_SCREENSHOT ?? path.join(WebRoot, "..", "playground.png");
let server, browser, base, shared;

before(async () => {
    server = await Serve(WebRoot, 0);
    base = `http://127.0.0.1:${server.address().port}/`;
    browser = await puppeteer.launch({ executablePath: Chromium, headless: true,
        args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
            "--ignore-gpu-blocklist", "--no-first-run"] });
});

after(async () => {
    await browser?.close();
    server?.close();
});

// A fresh page of a fresh profile (no stored session), with its console errors collected.
async function OpenPage(url = base) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({ width: 1400, height: 860 });
    page.errors = [];
    page.on("console", (m) => m.type() === "error" && page.errors.push(m.text()));
    page.on("pageerror", (e) => page.errors.push(e.message));
    await page.goto(url, { waitUntil: "load" });
    await page.waitForFunction(() => window.playground?.timings.firstFrame, { timeout: 30000 });
    page.context = context;
    return page;
}

// The page most tests share: opened fresh by the first test that needs one, then set back before
// each of them to the state a fresh page starts in (its first sources with the vertex stage in
// view, the arb target, the sphere filled), with its console errors collected anew. Only the
// tests of a fresh page itself (a link, the stored session, WebGL 1) open their own.
async function SharedPage() {
    if (!shared) {
        shared = await OpenPage();
        shared.start = await shared.evaluate(() => ({ vertex: window.playground.session.vertex,
            fragment: window.playground.session.fragment, timeLimit: window.playground.compiler.timeLimit }));
        return shared;
    }
    shared.errors = [];
    // In front, where the page draws its frames.
    await shared.bringToFront();
    await shared.evaluate((start) => {
        window.playground.compiler.timeLimit = start.timeLimit;
        const view = window.playground.view;
        for (const stage of ["fragment", "vertex"]) {
            document.querySelector(`#tabs button[data-stage=${stage}]`).click();
            if (view.state.doc.toString() !== start[stage])
                view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: start[stage] } });
        }
        for (const [id, value] of [["target", "arb"], ["object", "sphere"]]) {
            const select = document.getElementById(id);
            if (select.value === value) continue;
            select.value = value;
            select.dispatchEvent(new Event("change"));
        }
        if (document.getElementById("wireframe").checked) document.getElementById("wireframe").click();
    }, shared.start);
    return shared;
}

// Waits for the preview to have drawn a few frames since.
function Frames(page, count = 3) {
    return page.evaluate((n) => new Promise((resolve) => {
        const frame = () => (--n > 0 ? requestAnimationFrame(frame) : resolve());
        requestAnimationFrame(frame);
    }), count);
}

async function ShowStage(page, stage) {
    await page.click(`#tabs button[data-stage=${stage}]`);
}

// Replaces the text of the tab in view, as a paste would.
async function SetSource(page, text) {
    await page.click(".cm-content");
    await page.keyboard.down("Control");
    await page.keyboard.press("a");
    await page.keyboard.up("Control");
    // In one edit: an empty text between two would be compiled and shown on a slow machine.
    if (text) await page.keyboard.sendCharacter(text);
    else await page.keyboard.press("Delete");
}

// Waits for the compile round after the last change to have reached the preview.
async function Settled(page) {
    const before = await page.evaluate(() => window.playground.updates);
    await page.waitForFunction((n) => window.playground.updates > n, { timeout: 20000 }, before);
}

function CentrePixel(page) {
    return page.evaluate(() => {
        const canvas = document.getElementById("preview");
        const copy = document.createElement("canvas");
        copy.width = canvas.width;
        copy.height = canvas.height;
        const context = copy.getContext("2d");
        context.drawImage(canvas, 0, 0);
        return Array.from(context.getImageData(canvas.width >> 1, canvas.height >> 1, 1, 1).data);
    });
}

async function WaitForCentre(page, expected, tolerance) {
    let pixel;
    for (let i = 0; i < 100; ++i) {
        pixel = await CentrePixel(page);
        if (pixel.every((v, c) => Math.abs(v - expected[c]) <= tolerance)) return pixel;
        await new Promise((r) => setTimeout(r, 100));
    }
    assert.fail(`centre pixel ${pixel} is not ${expected} (within ${tolerance})`);
}

function Cli(args) {
    const run = spawnSync(process.env.VARUDAZI_CLI, args, { encoding: "utf8" });
    assert.equal(run.status, 0, run.stderr);
    return run.stdout;
}

const Fragment = (body, declarations = "") =>
    `program f;\nuses arb_fragment_program;\n${declarations}begin\n  ${body}\nend.\n`;

// A fragment program of one colour (components 0 or 1), waited for at the object's centre.
async function ShowColour(page, rgb) {
    await ShowStage(page, "fragment");
    await SetSource(page, Fragment(`result.color := vector(${rgb.join(", ")}, 1);`));
    await WaitForCentre(page, [...rgb.map((c) => c * 255), 255], 0);
}

test("the page loads with no console error and draws its first preview frame", async (t) => {
    shared = undefined;
    const page = await SharedPage();
    const timings = await page.evaluate(() => window.playground.timings);
    const navigation = await page.evaluate(() => performance.getEntriesByType("navigation")[0].loadEventEnd);
    t.diagnostic(`first preview frame ${timings.firstFrame.toFixed(0)} ms after navigation start (load event at ${navigation.toFixed(0)} ms)`);
    assert.deepEqual(page.errors, []);
    assert.ok(await page.evaluate(() => window.playground.preview.webgl2), "WebGL 2");
    const sizes = ["varudazi.wasm", "varudazi.js", "worker.js", "app.js", "index.html", "style.css"]
        .map((name) => `${name} ${fs.statSync(path.join(WebRoot, name)).size}`);
    t.diagnostic(`served: ${sizes.join(", ")} bytes`);
    // The picture for the README, once the frame rate has been counted.
    await page.waitForFunction(() => /\d/.test(document.getElementById("fps").textContent), { timeout: 10000 });
    await page.screenshot({ path: Screenshot });
});

test("an example picked from the menu shows the command line's ARB text", async () => {
    const page = await SharedPage();
    const root = process.env.BIRDS_SOURCE_DIR;
    for (const name of ["examples/shaders/lighting.txt", "examples/shaders/textures.fp",
        "kestrel/shader/vshader_pass1.txt", "kestrel/shader/vshader_pass2.txt"]) {
        const expected = Cli([path.join(root, name)]);
        await page.select("#examples", await page.evaluate((n) =>
            [...document.querySelectorAll("#examples option")].find((o) => o.textContent === n).value, name));
        await page.waitForFunction((text) => document.getElementById("output").textContent === text,
            { timeout: 20000 }, expected).catch(async () => {
            assert.equal(await page.$eval("#output", (e) => e.textContent), expected, name);
        });
    }
    assert.deepEqual(page.errors, []);
});

test("a typing error shows its message on its line with the gutter mark within 1 s", async (t) => {
    const page = await SharedPage();
    await ShowStage(page, "vertex");
    await SetSource(page, "program v;\nuses arb_vertex_program;\nvar\n  n: vec4;\nbegin\n" +
        "  n := vertex.normal;\n  result.position := vertex.position;\n  result.color := n;\nend.\n");
    await Settled(page);
    assert.equal(await page.$$eval(".cm-lint-marker-error", (m) => m.length), 0);
    // A stray letter before a line's first name makes it an undeclared one.
    const cases = [{ line: 8, key: "q", message: /^Vertex: \[Error\] Line 8:.*"qresult\.color"/ },
        { line: 6, key: "z", message: /^Vertex: \[Error\] Line 6:.*"zn"/ }];
    for (const c of cases) {
        await page.evaluate((n) => {
            const view = window.playground.view;
            const line = view.state.doc.line(n);
            view.dispatch({ selection: { anchor: line.from + /^\s*/.exec(line.text)[0].length } });
            view.focus();
        }, c.line);
        // Timed in the page, from the key's event to the gutter mark's appearance.
        await page.evaluate(() => {
            window.markTimes = {};
            document.addEventListener("keydown", () => (window.markTimes.key = performance.now()),
                { capture: true, once: true });
            const observer = new MutationObserver(() => {
                if (document.querySelector(".cm-lint-marker-error")) {
                    window.markTimes.mark = performance.now();
                    observer.disconnect();
                }
            });
            observer.observe(document.getElementById("editor"), { subtree: true, childList: true, attributes: true });
        });
        await page.keyboard.type(c.key);
        await page.waitForFunction(() => window.markTimes.mark, { timeout: 10000 });
        const where = await page.evaluate(() => {
            const marker = document.querySelector(".cm-lint-marker-error").getBoundingClientRect();
            const lines = [...document.querySelectorAll(".cm-content .cm-line")];
            const markedLine = lines.findIndex((l) => {
                const r = l.getBoundingClientRect();
                return marker.top + marker.height / 2 >= r.top && marker.top + marker.height / 2 < r.bottom;
            }) + 1;
            const underlined = lines.findIndex((l) => l.querySelector(".cm-lintRange-error")) + 1;
            const message = document.querySelector("#messages li.error")?.textContent ?? "";
            return { markedLine, underlined, message, elapsed: window.markTimes.mark - window.markTimes.key };
        });
        t.diagnostic(`key to diagnostics: ${where.elapsed.toFixed(0)} ms`);
        assert.equal(where.markedLine, c.line);
        assert.equal(where.underlined, c.line);
        assert.match(where.message, c.message);
        assert.ok(where.elapsed <= 1000, `${where.elapsed} ms`);
        await page.keyboard.press("Backspace");
        await page.waitForFunction(() => !document.querySelector(".cm-lint-marker-error"), { timeout: 10000 });
    }
    assert.deepEqual(page.errors, []);
});

test("a fragment program's colour reaches the object's centre; a compile error keeps the last good preview", async () => {
    const page = await SharedPage();
    await ShowColour(page, [1, 0, 0]);
    await SetSource(page, Fragment("result.color := vector(0, 1, 0, 1) +;"));
    await page.waitForSelector("#messages li.error");
    await new Promise((r) => setTimeout(r, 500));
    assert.deepEqual(await CentrePixel(page), [255, 0, 0, 255]);
    assert.match(await page.$eval("#preview-status", (e) => e.textContent), /preview kept/);
    assert.deepEqual(page.errors, []);
});

async function SetParam(page, name, values) {
    await page.waitForSelector(`.param[data-name="${name}"]`);
    await page.evaluate((n, v) => {
        const sliders = document.querySelectorAll(`.param[data-name="${n}"] input[type=range]`);
        v.forEach((value, i) => {
            sliders[i].value = String(value);
            sliders[i].dispatchEvent(new Event("input", { bubbles: true }));
        });
    }, name, values);
}

test("moving a parameter's sliders sets the centre pixel to their values", async () => {
    const page = await SharedPage();
    await ShowStage(page, "fragment");
    await SetSource(page, Fragment("result.color := p0;", "param\n  p0: vec4;\n"));
    for (const values of [[0.2, 0.6, 0.9, 1], [1, 0.5, 0, 1], [0.004, 0.333, 0.75, 1]]) {
        await SetParam(page, "p0", values);
        await WaitForCentre(page, values.map((v) => Math.round(v * 255)), 1);
    }
    assert.deepEqual(page.errors, []);
});

test("without WebGL 2 the preview draws the ESSL 1.00 output through WebGL 1", async () => {
    const page = await OpenPage(base + "?webgl=1");
    assert.equal(await page.evaluate(() => window.playground.preview.webgl2), false);
    await ShowStage(page, "fragment");
    await SetSource(page, Fragment("result.color := p0;", "param\n  p0: vec4;\n"));
    await SetParam(page, "p0", [0.2, 0.6, 0.9, 1]);
    await WaitForCentre(page, [51, 153, 230, 255], 1);
    assert.deepEqual(page.errors, []);
    await page.context.close();
});

test("a shared link restores the sources, the target and the parameters in a fresh page", async () => {
    const page = await SharedPage();
    const vertex = "program v;\nuses arb_vertex_program;\nbegin\n  result.position := " +
        "matrixmult4(state.matrix.mvp, vertex.position);\nend.\n";
    const fragment = Fragment("result.color := p0 * 0.5;", "param\n  p0: vec4;\n");
    await ShowStage(page, "vertex");
    await SetSource(page, vertex);
    await ShowStage(page, "fragment");
    await SetSource(page, fragment);
    await page.select("#target", "essl100");
    await SetParam(page, "p0", [0.25, 0.5, 0.75, 1]);
    await page.waitForFunction(() => location.hash.length > 1 && window.playground.session.params.p0?.[0] === 0.25);
    await new Promise((r) => setTimeout(r, 300)); // the link is written 100 ms after the last change
    const link = await page.evaluate(() => location.href);

    const fresh = await OpenPage(link);
    const restored = async () => ({
        target: await fresh.$eval("#target", (e) => e.value),
        p0: await fresh.$$eval('.param[data-name="p0"] input[type=number]', (f) => f.map((e) => Number(e.value))),
    });
    await fresh.waitForSelector('.param[data-name="p0"]');
    assert.deepEqual(await restored(), { target: "essl100", p0: [0.25, 0.5, 0.75, 1] });
    for (const [stage, text] of [["vertex", vertex], ["fragment", fragment]]) {
        await ShowStage(fresh, stage);
        assert.equal(await fresh.evaluate(() => window.playground.view.state.doc.toString()), text);
    }
    await WaitForCentre(fresh, [32, 64, 96, 255], 1);
    assert.deepEqual(fresh.errors, []);
    await fresh.context.close();
});

test("the last session comes back from local storage in a new page without a link", async () => {
    const page = await SharedPage();
    const fragment = Fragment("result.color := vector(0, 0, 1, 1);");
    await ShowStage(page, "fragment");
    await SetSource(page, fragment);
    await page.select("#target", "glsl330");
    await WaitForCentre(page, [0, 0, 255, 255], 0);
    await new Promise((r) => setTimeout(r, 300)); // stored 100 ms after the last change
    const again = await page.context.newPage();
    try {
        await again.goto(base, { waitUntil: "load" });
        await again.waitForFunction(() => window.playground?.timings.firstFrame, { timeout: 30000 });
        assert.equal(await again.$eval("#target", (e) => e.value), "glsl330");
        await ShowStage(again, "fragment");
        assert.equal(await again.evaluate(() => window.playground.view.state.doc.toString()), fragment);
        await WaitForCentre(again, [0, 0, 255, 255], 0);
    } finally {
        await again.close();
    }
});

test("a compile still running after 2 s is abandoned with a message, and the page goes on", async () => {
    const page = await SharedPage();
    await ShowStage(page, "vertex");
    // A sum of twenty thousand terms: valid, and several times slower to compile than the limit,
    // lowered from 2 s to 0.1 s so that no machine is fast enough to finish it in time.
    const body = (sum) => "program v;\nuses arb_vertex_program;\nvar\n  v: vec4;\nbegin\n" +
        `  v := vertex.position${sum};\n  result.position := v;\nend.\n`;
    await page.evaluate(() => { window.playground.compiler.timeLimit = 100; });
    await SetSource(page, body(" + v".repeat(20000)));
    await page.waitForFunction(() => /abandoned/.test(document.querySelector("#messages li.error")?.textContent ?? ""),
        { timeout: 30000 });
    await page.evaluate(() => { window.playground.compiler.timeLimit = 2000; });
    await SetSource(page, body(" + v"));
    await page.waitForFunction(() => document.getElementById("output").textContent.startsWith("!!ARBvp1.0"),
        { timeout: 30000 });
    assert.deepEqual(page.errors, []);
});

test("every target can be selected and shows its output", async () => {
    const page = await SharedPage();
    const Headers = { arb: "!!ARBvp1.0", glsl120: "#version 120", glsl330: "#version 330",
        essl100: "#version 100", essl300: "#version 300 es" };
    for (const target of Targets) {
        await page.select("#target", target);
        await page.waitForFunction((h) => document.getElementById("output").textContent.startsWith(h),
            { timeout: 20000 }, Headers[target]);
        assert.match(await page.$eval("#output", (e) => e.textContent), /gl_Position|result\.position/);
    }
    assert.deepEqual(page.errors, []);
});

test("Copy puts the output on the clipboard; Download saves it named after the stage", async () => {
    const page = await SharedPage();
    await page.context.overridePermissions(new URL(base).origin,
        ["clipboard-read", "clipboard-write", "clipboard-sanitized-write"]);
    const folder = fs.mkdtempSync(path.join(fs.realpathSync(os.tmpdir()), "playground-download-"));
    const session = await browser.target().createCDPSession();
    await session.send("Browser.setDownloadBehavior",
        { behavior: "allow", downloadPath: folder, browserContextId: page.context.id });
    const cases = [{ stage: "vertex", target: "arb", file: "vertex.vp", header: "!!ARBvp1.0" },
        { stage: "fragment", target: "arb", file: "fragment.fp", header: "!!ARBfp1.0" },
        { stage: "fragment", target: "glsl330", file: "fragment.frag", header: "#version 330" }];
    for (const c of cases) {
        await ShowStage(page, c.stage);
        await page.select("#target", c.target);
        await page.waitForFunction((h) => document.getElementById("output").textContent.startsWith(h),
            { timeout: 20000 }, c.header);
        const output = await page.$eval("#output", (e) => e.textContent);
        await page.evaluate(() => navigator.clipboard.writeText(""));
        await page.click("#copy");
        await page.waitForFunction(async (text) => (await navigator.clipboard.readText()) === text,
            { timeout: 5000 }, output).catch(async () =>
            assert.equal(await page.evaluate(() => navigator.clipboard.readText()), output, c.file));
        await page.click("#download");
        const file = path.join(folder, c.file);
        for (let i = 0; i < 100 && !fs.existsSync(file); ++i) await new Promise((r) => setTimeout(r, 100));
        assert.equal(fs.readFileSync(file, "utf8"), output, c.file);
        fs.rmSync(file);
    }
    await session.detach();
    fs.rmSync(folder, { recursive: true, force: true });
    assert.deepEqual(page.errors, []);
});

// The preview's pixels of one colour, counted.
function CountPixels(page, colour) {
    return page.evaluate((c) => {
        const canvas = document.getElementById("preview");
        const copy = document.createElement("canvas");
        copy.width = canvas.width;
        copy.height = canvas.height;
        const context = copy.getContext("2d");
        context.drawImage(canvas, 0, 0);
        const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
        let n = 0;
        for (let i = 0; i < data.length; i += 4)
            if (data[i] === c[0] && data[i + 1] === c[1] && data[i + 2] === c[2]) ++n;
        return n;
    }, colour);
}

test("each object is drawn as itself, and as lines in wireframe", async (t) => {
    const page = await SharedPage();
    await ShowColour(page, [1, 0, 0]);
    const Red = [255, 0, 0];
    const covered = {};
    for (const object of ["sphere", "torus", "terrain"]) {
        await page.select("#object", object);
        await Frames(page);
        covered[object] = await CountPixels(page, Red);
        await page.click("#wireframe");
        await Frames(page);
        const lines = await CountPixels(page, Red);
        await page.click("#wireframe");
        t.diagnostic(`${object}: ${covered[object]} pixels filled, ${lines} as lines`);
        assert.ok(lines > 0 && lines < covered[object] * 0.8, `${object}: ${lines} of ${covered[object]} pixels as lines`);
    }
    // The torus has its hole where the sphere has its centre; each object covers its own area.
    assert.equal(new Set(Object.values(covered)).size, 3, JSON.stringify(covered));
    await page.select("#object", "torus");
    await Frames(page);
    assert.notDeepEqual((await CentrePixel(page)).slice(0, 3), Red);
    assert.deepEqual(page.errors, []);
});

test("programs the driver refuses show its log and keep the last good preview", async () => {
    const page = await SharedPage();
    await ShowColour(page, [0, 1, 0]);
    // Valid for the compiler, but one uniform vector more than this driver gives a fragment shader
    // (4096).
    await SetSource(page, Fragment("result.color := p[4095] + q;", "param\n  p: array[0..4095] of vec4;\n  q: vec4;\n"));
    await page.waitForFunction(() => !document.getElementById("driver-log").hidden, { timeout: 20000 });
    assert.match(await page.$eval("#driver-log", (e) => e.textContent), /^ESSL 3\.00 programs refused by the driver\n\S/);
    assert.equal(await page.$eval("#preview-status", (e) => e.textContent),
        "the driver refused the compiled programs: see its log");
    assert.deepEqual(await CentrePixel(page), [0, 255, 0, 255]);
    await SetSource(page, Fragment("result.color := vector(0, 0, 1, 1);"));
    await WaitForCentre(page, [0, 0, 255, 255], 0);
    assert.equal(await page.$eval("#driver-log", (e) => e.hidden), true);
});
