// The playground page: two editors (vertex and fragment program), the compiler in a worker,
// diagnostics on the lines, the output of the chosen target, and the live preview.
import { defaultKeymap, history as undoHistory, historyKeymap, indentWithTab } from "@codemirror/commands";
import { setDiagnostics, lintGutter } from "@codemirror/lint";
import { EditorState } from "@codemirror/state";
import { EditorView, drawSelection, highlightActiveLine, keymap, lineNumbers } from "@codemirror/view";
import { CompilerClient } from "./client.js";
import { varudaziLanguage } from "./language.js";
import { Preview } from "./preview.js";
import { Decode, Encode } from "./share.js";

/* global EXAMPLES */
const Stages = ["vertex", "fragment"];
const StorageKey = "varudazi-playground";
const TargetNames = { arb: "ARB", glsl120: "GLSL 1.20", glsl330: "GLSL 3.30", essl100: "ESSL 1.00",
    essl300: "ESSL 3.00" };
const Extensions = { arb: { vertex: "vp", fragment: "fp" }, other: { vertex: "vert", fragment: "frag" } };
const Delay = 120; // ms after the last key before the sources are compiled

// What the preview draws a stage with when its tab is empty: a lit vertex program that feeds
// every varying a fragment program may read, and fragment programs for what a vertex program
// wrote.
const DefaultVertex = `program default_vertex;
uses arb_vertex_program;
var
  n: vec4;
  d, s: single;
begin
  result.position := matrixmult4(state.matrix.mvp, vertex.position);
  n := normalize(matrixmult3(state.matrix.modelview.invtrans, vertex.normal));
  d := max(dot3(n, state.light[0].position), 0);
  s := power(max(dot3(n, state.light[0].half), 0), state.material.shininess.x);
  result.color := state.lightprod[0].ambient + d * state.lightprod[0].diffuse;
  result.color.secondary := s * state.lightprod[0].specular;
  result.fogcoord := vertex.position.z;
  result.texcoord[0] := vertex.texcoord[0];
  result.texcoord[1] := n;
  result.texcoord[2] := matrixmult4(state.matrix.modelview, vertex.position);
  result.texcoord[3] := vertex.position;
  result.texcoord[4] := vertex.texcoord[0];
  result.texcoord[5] := vertex.texcoord[0];
  result.texcoord[6] := vertex.texcoord[0];
  result.texcoord[7] := vertex.texcoord[0];
end.
`;
const DefaultFragments = {
    textured: `program default_fragment;
uses arb_fragment_program;
begin
  result.color := fragment.color * texture2d(0, fragment.texcoord[0]);
end.
`,
    coloured: `program default_fragment;
uses arb_fragment_program;
begin
  result.color := fragment.color;
end.
`,
    plain: `program default_fragment;
uses arb_fragment_program;
begin
  result.color := vector(0.8, 0.8, 0.8, 1);
end.
`,
};
const StartFragment = `program shade;
uses arb_fragment_program;
param
  tint: vec4;
begin
  result.color := fragment.color * texture2d(0, fragment.texcoord[0]) * tint
    + fragment.color.secondary;
end.
`;

const $ = (id) => document.getElementById(id);

const session = { vertex: DefaultVertex, fragment: StartFragment, target: "arb", defines: "",
    optimize: true, regcount: false, params: { tint: [1, 0.85, 0.6, 1] }, object: "sphere" };
let stage = "vertex";
const results = { vertex: null, fragment: null };
let generation = 0;
const client = new CompilerClient("worker.js");
// "?webgl=1" previews through WebGL 1 and the ESSL 1.00 output, as a browser without WebGL 2 would.
const preview = new Preview($("preview"), new URLSearchParams(location.search).get("webgl") === "1");
const timings = { start: performance.now() };
window.playground = { session, results, timings, preview, compiler: client, updates: 0 };

function Restore() {
    const fromLink = location.hash.length > 1 ? Decode(location.hash.slice(1)) : null;
    let saved = fromLink;
    if (!saved) {
        try {
            saved = JSON.parse(localStorage.getItem(StorageKey) || "null");
        } catch {
            saved = null;
        }
    }
    if (!saved || typeof saved !== "object") return;
    for (const key of Object.keys(session))
        if (saved[key] !== undefined && typeof saved[key] === typeof session[key]) session[key] = saved[key];
    if (!TargetNames[session.target]) session.target = "arb";
}

let saveTimer = 0;
function SaveSoon() {
    clearTimeout(saveTimer);
    saveTimer = setTimeout(() => {
        const text = Encode(session);
        history.replaceState(null, "", "#" + text);
        try {
            localStorage.setItem(StorageKey, JSON.stringify(session));
        } catch {
            // storage full or switched off: the link still holds the session
        }
    }, 100);
}

// ---- editors

let compileTimer = 0;
const states = {};
function MakeState(text) {
    return EditorState.create({
        doc: text,
        extensions: [lineNumbers(), undoHistory(), drawSelection(), highlightActiveLine(), lintGutter(),
            varudaziLanguage, keymap.of([indentWithTab, ...defaultKeymap, ...historyKeymap]),
            EditorView.updateListener.of((update) => {
                if (!update.docChanged) return;
                session[stage] = update.state.doc.toString();
                clearTimeout(compileTimer);
                compileTimer = setTimeout(Update, Delay);
                SaveSoon();
            })],
    });
}

Restore();
for (const s of Stages) states[s] = MakeState(session[s]);
const view = new EditorView({ state: states.vertex, parent: $("editor") });
window.playground.view = view;

function ShowStage(next) {
    states[stage] = view.state;
    stage = next;
    view.setState(states[stage]);
    for (const b of document.querySelectorAll("#tabs button")) b.classList.toggle("active", b.dataset.stage === stage);
    ShowOutput();
}

function SetSource(s, text) {
    if (s === stage) {
        view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
    } else {
        states[s] = MakeState(text);
        session[s] = text;
    }
}

function Diagnostics(state, result) {
    if (!result) return [];
    const doc = state.doc;
    return result.messages.map((m) => {
        const line = doc.line(Math.min(Math.max(m.line, 1), doc.lines));
        const indent = /^\s*/.exec(line.text)[0].length;
        return { from: line.from + Math.min(indent, line.length), to: line.to,
            severity: m.kind === "hint" ? "info" : m.kind, message: m.text };
    });
}

function GoToLine(s, lineNumber) {
    if (s !== stage) ShowStage(s);
    const doc = view.state.doc;
    const line = doc.line(Math.min(Math.max(lineNumber, 1), doc.lines));
    view.dispatch({ selection: { anchor: line.from }, scrollIntoView: true });
    view.focus();
}

// ---- compiling

const Empty = { ok: true, output: "", messages: [], params: [], interface: [] };

function Request(source, target) {
    return client.Compile({ source, target, defines: session.defines, optimize: session.optimize,
        regcount: session.regcount });
}

async function Update() {
    const round = ++generation;
    client.Drop();
    const shown = await Promise.all(Stages.map((s) =>
        session[s].trim() ? Request(session[s], session.target) : Promise.resolve(Empty)));
    if (round !== generation || shown.includes(null)) return;
    Stages.forEach((s, i) => (results[s] = shown[i]));
    for (const s of Stages) {
        const current = s === stage ? view.state : states[s];
        const next = current.update(setDiagnostics(current, Diagnostics(current, results[s]))).state;
        if (s === stage) view.dispatch(setDiagnostics(view.state, Diagnostics(view.state, results[s])));
        else states[s] = next;
    }
    ShowMessages();
    ShowOutput();
    timings.diagnostics = performance.now();
    await UpdatePreview(round);
    if (round === generation) window.playground.updates++;
}

async function UpdatePreview(round) {
    if (!preview.gl) {
        $("preview-status").textContent = "no WebGL here";
        return;
    }
    const target = preview.target;
    const vertex = session.vertex.trim() ? session.vertex : DefaultVertex;
    const v = await Request(vertex, target);
    if (round !== generation || !v) return;
    let fragment = session.fragment;
    if (!fragment.trim()) {
        const writes = v.output;
        fragment = writes.includes("v_color") && writes.includes("v_texcoord0") ? DefaultFragments.textured
            : writes.includes("v_color") ? DefaultFragments.coloured : DefaultFragments.plain;
    }
    const f = await Request(fragment, target);
    if (round !== generation || !f) return;
    const failed = [[v, "vertex"], [f, "fragment"]].find(([r]) => !r.ok);
    const status = $("preview-status"), log = $("driver-log");
    if (failed) {
        const message = failed[0].messages.find((m) => m.kind === "error");
        status.textContent = `preview kept: the ${failed[1]} program does not compile for ${TargetNames[target]}` +
            (message ? `: ${message.text}` : "");
        return;
    }
    const driverLog = preview.Use(v.output, f.output, [...v.interface, ...f.interface]);
    if (driverLog) {
        status.textContent = "the driver refused the compiled programs: see its log";
        log.textContent = `${TargetNames[target]} programs refused by the driver\n${driverLog}`;
        log.hidden = false;
        return;
    }
    status.textContent = "";
    log.hidden = true;
    ShowParams([...v.interface, ...f.interface]);
    if (!timings.firstFrame) preview.onFirstFrame = () => (timings.firstFrame = performance.now());
}

// ---- messages, output, parameters

function ShowMessages() {
    const list = $("messages");
    list.textContent = "";
    for (const s of Stages)
        for (const m of results[s]?.messages ?? []) {
            const item = document.createElement("li");
            item.className = m.kind;
            item.dataset.stage = s;
            item.dataset.line = m.line;
            item.textContent = `${s === "vertex" ? "Vertex" : "Fragment"}: ${m.text}`;
            item.addEventListener("click", () => GoToLine(s, m.line));
            list.append(item);
        }
}

function ShowOutput() {
    const result = results[stage];
    $("output-title").textContent = `Output: ${stage} program, ${TargetNames[session.target]}`;
    $("output").textContent = !result ? "" : result.ok ? result.output ||
        (session[stage].trim() ? "" : "(empty: the preview uses a default program)")
        : result.messages.filter((m) => m.kind === "error").map((m) => m.text).join("\n");
}

function ParamNames(interfaceList) {
    const names = [];
    for (const u of interfaceList) {
        if (u.attribute || u.source.startsWith("state.") || /^texture\[\d+\]$/.test(u.source)) continue;
        if (u.size > 1) for (let i = 0; i < u.size; ++i) names.push(`${u.source}[${i}]`);
        else names.push(u.source);
    }
    return [...new Set(names)];
}

let shownParams = "";
function ShowParams(interfaceList) {
    const names = ParamNames(interfaceList);
    for (const name of names) if (!Array.isArray(session.params[name])) session.params[name] = [0.5, 0.5, 0.5, 1];
    preview.params = session.params;
    if (names.join("\n") === shownParams) return;
    shownParams = names.join("\n");
    const box = $("params");
    box.textContent = "";
    for (const name of names) {
        const row = document.createElement("div");
        row.className = "param";
        row.dataset.name = name;
        const label = document.createElement("span");
        label.textContent = name;
        row.append(label);
        const value = session.params[name];
        const numbers = [];
        for (let i = 0; i < 4; ++i) {
            const field = document.createElement("div");
            field.className = "field";
            const number = document.createElement("input");
            number.type = "number";
            number.step = "0.01";
            number.value = value[i];
            number.setAttribute("aria-label", `${name} ${"xyzw"[i]}`);
            const slider = document.createElement("input");
            slider.type = "range";
            slider.min = "0";
            slider.max = "1";
            slider.step = "0.001";
            slider.value = value[i];
            slider.setAttribute("aria-label", `${name} ${"xyzw"[i]} slider`);
            const set = (v, from) => {
                if (!Number.isFinite(v)) return;
                value[i] = v;
                if (from !== number) number.value = v;
                if (from !== slider) slider.value = v;
                SaveSoon();
            };
            number.addEventListener("input", () => set(parseFloat(number.value), number));
            slider.addEventListener("input", () => set(parseFloat(slider.value), slider));
            numbers.push(set);
            field.append(number, slider);
            row.append(field);
        }
        if (/colou?r|tint|diffuse|ambient|specular|emission/i.test(name)) {
            const picker = document.createElement("input");
            picker.type = "color";
            const hex = (v) => Math.round(Math.min(Math.max(v, 0), 1) * 255).toString(16).padStart(2, "0");
            picker.value = `#${hex(value[0])}${hex(value[1])}${hex(value[2])}`;
            picker.addEventListener("input", () => {
                for (let i = 0; i < 3; ++i) numbers[i](parseInt(picker.value.slice(1 + 2 * i, 3 + 2 * i), 16) / 255);
            });
            row.append(picker);
        }
        box.append(row);
    }
}

// ---- controls

function Init() {
    const examples = $("examples");
    EXAMPLES.forEach((e, i) => examples.add(new Option(e.name, String(i))));
    examples.addEventListener("change", () => {
        const example = EXAMPLES[Number(examples.value)];
        examples.value = "";
        if (!example) return;
        const kind = (source) => (/uses[^;]*arb_fragment_program/i.test(source) ? "fragment" : "vertex");
        const s = kind(example.source);
        const partnerName = /\.vp$/.test(example.name) ? example.name.replace(/vp$/, "fp")
            : /\.fp$/.test(example.name) ? example.name.replace(/fp$/, "vp") : null;
        const partner = EXAMPLES.find((e) => e.name === partnerName);
        const other = s === "vertex" ? "fragment" : "vertex";
        SetSource(other, partner ? partner.source : "");
        ShowStage(s);
        SetSource(s, example.source);
        Update();
    });
    const target = $("target");
    target.value = session.target;
    target.addEventListener("change", () => {
        session.target = target.value;
        SaveSoon();
        Update();
    });
    for (const [id, key] of [["optimize", "optimize"], ["regcount", "regcount"]]) {
        $(id).checked = session[key];
        $(id).addEventListener("change", () => {
            session[key] = $(id).checked;
            SaveSoon();
            Update();
        });
    }
    $("defines").value = session.defines;
    $("defines").addEventListener("input", () => {
        session.defines = $("defines").value;
        SaveSoon();
        clearTimeout(compileTimer);
        compileTimer = setTimeout(Update, Delay);
    });
    for (const b of document.querySelectorAll("#tabs button")) b.addEventListener("click", () => ShowStage(b.dataset.stage));
    $("copy").addEventListener("click", async () => {
        const text = $("output").textContent;
        try {
            await navigator.clipboard.writeText(text);
        } catch {
            const range = document.createRange();
            range.selectNodeContents($("output"));
            getSelection().removeAllRanges();
            getSelection().addRange(range);
            document.execCommand("copy");
        }
    });
    $("download").addEventListener("click", () => {
        const ext = (Extensions[session.target] ?? Extensions.other)[stage];
        const link = document.createElement("a");
        link.href = URL.createObjectURL(new Blob([results[stage]?.output ?? ""], { type: "text/plain" }));
        link.download = `${stage}.${ext}`;
        link.click();
        setTimeout(() => URL.revokeObjectURL(link.href), 1000);
    });
    $("share").addEventListener("click", async () => {
        history.replaceState(null, "", "#" + Encode(session));
        try {
            await navigator.clipboard.writeText(location.href);
            $("share").textContent = "Link copied";
        } catch {
            $("share").textContent = "Link in the address bar";
        }
        setTimeout(() => ($("share").textContent = "Copy link"), 1500);
    });
    const object = $("object");
    object.value = session.object;
    preview.SetObject(session.object);
    object.addEventListener("change", () => {
        session.object = object.value;
        preview.SetObject(object.value);
        SaveSoon();
    });
    $("wireframe").addEventListener("change", () => (preview.wireframe = $("wireframe").checked));
    preview.onFps = (fps) => ($("fps").textContent = `${fps.toFixed(0)} fps`);
    Update();
}

Init();
