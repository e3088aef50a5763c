// The live preview: draws the chosen object with the user's programs in their ESSL output
// (ESSL 3.00 on WebGL 2, ESSL 1.00 on WebGL 1), feeding every uniform the compiler listed: the
// parameters from the page's fields, the state bindings from the camera and the light, the
// samplers from generated textures.
import * as M from "./matrix.js";
import { Objects } from "./meshes.js";

const Size = 64;

function Checker() {
    const data = new Uint8Array(Size * Size * 4);
    for (let y = 0; y < Size; ++y)
        for (let x = 0; x < Size; ++x) {
            const on = ((x >> 3) + (y >> 3)) & 1, i = (y * Size + x) * 4;
            data.set(on ? [235, 235, 235, 255] : [40, 90, 160, 255], i);
        }
    return data;
}

// A fixed-seed value noise, so that every page shows the same picture.
function Noise() {
    const data = new Uint8Array(Size * Size * 4);
    let seed = 12345;
    const next = () => ((seed = (seed * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff);
    const grid = Array.from({ length: 9 * 9 }, next);
    for (let y = 0; y < Size; ++y)
        for (let x = 0; x < Size; ++x) {
            const gx = (x / Size) * 8, gy = (y / Size) * 8, ix = Math.floor(gx), iy = Math.floor(gy);
            const fx = gx - ix, fy = gy - iy, g = (i, j) => grid[(iy + j) * 9 + ix + i];
            const v = (g(0, 0) * (1 - fx) + g(1, 0) * fx) * (1 - fy) + (g(0, 1) * (1 - fx) + g(1, 1) * fx) * fy;
            const b = Math.round(v * 255);
            data.set([b, b, b, 255], (y * Size + x) * 4);
        }
    return data;
}

// Bumps as a tangent-space normal map, packed as 0.5 + 0.5 * n.
function NormalMap() {
    const data = new Uint8Array(Size * Size * 4);
    for (let y = 0; y < Size; ++y)
        for (let x = 0; x < Size; ++x) {
            const a = (x / Size) * 8 * Math.PI, b = (y / Size) * 8 * Math.PI;
            const nx = -0.5 * Math.cos(a) * Math.sin(b), ny = -0.5 * Math.sin(a) * Math.cos(b);
            const l = Math.hypot(nx, ny, 1);
            data.set([(0.5 + 0.5 * nx / l) * 255, (0.5 + 0.5 * ny / l) * 255, (0.5 + 0.5 / l) * 255, 255],
                (y * Size + x) * 4);
        }
    return data;
}

const CubeColours = [[220, 80, 60], [60, 160, 90], [70, 110, 220], [230, 200, 70], [200, 90, 200], [80, 200, 210]];

const Light = { ambient: [0.15, 0.15, 0.15, 1], diffuse: [1, 1, 1, 1], specular: [1, 1, 1, 1],
    attenuation: [1, 0, 0, 1] };
const LightDirection = (() => { const l = Math.hypot(0.4, 0.6, 0.7); return [0.4 / l, 0.6 / l, 0.7 / l, 0]; })();
const Material = { ambient: [0.2, 0.2, 0.2, 1], diffuse: [0.85, 0.8, 0.75, 1], specular: [0.6, 0.6, 0.6, 1],
    emission: [0, 0, 0, 1], shininess: [24, 0, 0, 1] };
const times = (a, b) => a.map((x, i) => x * b[i]);

// The value of a state binding other than a matrix, by its source name.
function StateValue(source) {
    const name = source.replace(/\[\d+\]/g, "").replace(/\.(front|back)\./, ".");
    const item = name.split(".").pop();
    if (name.startsWith("state.light.")) {
        if (item === "position") return LightDirection;
        if (item === "half") {
            const h = [LightDirection[0], LightDirection[1], LightDirection[2] + 1], l = Math.hypot(...h);
            return [h[0] / l, h[1] / l, h[2] / l, 0];
        }
        if (name === "state.light.spot.direction") return [0, 0, -1, -1];
        return Light[item] ?? [0, 0, 0, 0];
    }
    if (name.startsWith("state.material.")) return Material[item] ?? [0, 0, 0, 0];
    if (name.startsWith("state.lightprod.")) {
        const p = times(Light[item] ?? [0, 0, 0, 0], Material[item] ?? [0, 0, 0, 0]);
        return [p[0], p[1], p[2], Material.diffuse[3]];
    }
    if (name === "state.lightmodel.ambient") return [0.2, 0.2, 0.2, 1];
    if (name.endsWith("scenecolor")) return [0.04, 0.04, 0.04, 1];
    if (name === "state.fog.color") return [0.7, 0.8, 0.9, 1];
    if (name === "state.fog.params") return [0.1, 2, 10, 1 / 8];
    if (name.startsWith("state.texgen.")) {
        const axis = { s: 0, t: 1, r: 2, q: 3 }[item.slice(-1)] ?? 0;
        return [0, 1, 2, 3].map((i) => (i === axis ? 1 : 0));
    }
    if (name === "state.point.size") return [1, 1, 64, 0];
    if (name === "state.point.attenuation") return [1, 0, 0, 1];
    return [0, 0, 0, 0];
}

export class Preview {
    // webgl1: use WebGL 1 (and ESSL 1.00) even where WebGL 2 is there.
    constructor(canvas, webgl1 = false) {
        this.canvas = canvas;
        const options = { alpha: false, antialias: false, preserveDrawingBuffer: true };
        this.gl = webgl1 ? null : canvas.getContext("webgl2", options);
        this.webgl2 = !!this.gl;
        if (!this.gl) this.gl = canvas.getContext("webgl", options);
        this.target = this.webgl2 ? "essl300" : "essl100";
        this.yaw = 30;
        this.pitch = 20;
        this.distance = 3.2;
        this.wireframe = false;
        this.params = {};
        this.program = null;
        this.frames = 0;
        this.fps = 0;
        this.onFirstFrame = null;
        this.onFps = null;
        if (!this.gl) return;
        this.MakeTextures();
        this.SetObject("sphere");
        this.Orbit();
        let second = performance.now();
        const frame = () => {
            this.Draw();
            ++this.frames;
            const now = performance.now();
            if (now - second >= 1000) {
                this.fps = (this.frames * 1000) / (now - second);
                this.frames = 0;
                second = now;
                if (this.onFps) this.onFps(this.fps);
            }
            requestAnimationFrame(frame);
        };
        requestAnimationFrame(frame);
    }

    Orbit() {
        let dragging = null;
        this.canvas.addEventListener("pointerdown", (e) => {
            dragging = { x: e.clientX, y: e.clientY };
            this.canvas.setPointerCapture(e.pointerId);
        });
        this.canvas.addEventListener("pointermove", (e) => {
            if (!dragging) return;
            this.yaw += (e.clientX - dragging.x) * 0.5;
            this.pitch = Math.max(-89, Math.min(89, this.pitch + (e.clientY - dragging.y) * 0.5));
            dragging = { x: e.clientX, y: e.clientY };
        });
        this.canvas.addEventListener("pointerup", () => (dragging = null));
        this.canvas.addEventListener("wheel", (e) => {
            e.preventDefault();
            this.distance = Math.max(1.5, Math.min(10, this.distance * (e.deltaY > 0 ? 1.1 : 0.9)));
        }, { passive: false });
    }

    MakeTextures() {
        const gl = this.gl;
        const make2d = (data) => {
            const t = gl.createTexture();
            gl.bindTexture(gl.TEXTURE_2D, t);
            gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, Size, Size, 0, gl.RGBA, gl.UNSIGNED_BYTE, data);
            gl.generateMipmap(gl.TEXTURE_2D);
            gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR_MIPMAP_LINEAR);
            return t;
        };
        this.textures2d = [make2d(Checker()), make2d(Noise()), make2d(NormalMap())];
        this.cube = gl.createTexture();
        gl.bindTexture(gl.TEXTURE_CUBE_MAP, this.cube);
        const face = new Uint8Array(4 * 4 * 4);
        CubeColours.forEach((c, i) => {
            for (let p = 0; p < 16; ++p) face.set([...c, 255], p * 4);
            gl.texImage2D(gl.TEXTURE_CUBE_MAP_POSITIVE_X + i, 0, gl.RGBA, 4, 4, 0, gl.RGBA, gl.UNSIGNED_BYTE, face);
        });
        gl.texParameteri(gl.TEXTURE_CUBE_MAP, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
        if (this.webgl2) {
            this.volume = gl.createTexture();
            gl.bindTexture(gl.TEXTURE_3D, this.volume);
            const n = 16, data = new Uint8Array(n * n * n * 4);
            for (let i = 0; i < n * n * n; ++i) {
                const x = i % n, y = (i / n | 0) % n, z = i / (n * n) | 0;
                data.set([x * 16, y * 16, z * 16, 255], i * 4);
            }
            gl.texImage3D(gl.TEXTURE_3D, 0, gl.RGBA, n, n, n, 0, gl.RGBA, gl.UNSIGNED_BYTE, data);
            gl.texParameteri(gl.TEXTURE_3D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
        }
        // Units 0 to 3: checker, noise, normal map, and the cube map; the cube map and the
        // volume also on every unit, for lookups of those kinds.
        for (let unit = 0; unit < 8; ++unit) {
            gl.activeTexture(gl.TEXTURE0 + unit);
            gl.bindTexture(gl.TEXTURE_2D, this.textures2d[unit < 3 ? unit : 0]);
            gl.bindTexture(gl.TEXTURE_CUBE_MAP, this.cube);
            if (this.volume) gl.bindTexture(gl.TEXTURE_3D, this.volume);
        }
        gl.activeTexture(gl.TEXTURE0);
    }

    SetObject(name) {
        const gl = this.gl;
        if (!gl || !Objects[name]) return;
        const mesh = Objects[name]();
        const buffer = (data, kind = gl.ARRAY_BUFFER) => {
            const b = gl.createBuffer();
            gl.bindBuffer(kind, b);
            gl.bufferData(kind, data, gl.STATIC_DRAW);
            return b;
        };
        if (this.mesh) for (const b of Object.values(this.mesh.buffers)) gl.deleteBuffer(b);
        this.mesh = { triangles: mesh.triangles.length, edges: mesh.edges.length,
            buffers: { position: buffer(mesh.positions), normal: buffer(mesh.normals),
                texcoord: buffer(mesh.texcoords), triangles: buffer(mesh.triangles, gl.ELEMENT_ARRAY_BUFFER),
                edges: buffer(mesh.edges, gl.ELEMENT_ARRAY_BUFFER) } };
        this.objectName = name;
        if (name === "terrain") {
            this.pitch = 35;
            this.distance = 3;
        }
    }

    // Compiles and links a vertex and a fragment shader with the compiler's interface list;
    // returns null on success (the program is then drawn), else the driver's log.
    Use(vertexText, fragmentText, interfaceList) {
        const gl = this.gl;
        const shader = (kind, text) => {
            const s = gl.createShader(kind);
            gl.shaderSource(s, text);
            gl.compileShader(s);
            if (gl.getShaderParameter(s, gl.COMPILE_STATUS)) return { shader: s };
            const log = gl.getShaderInfoLog(s);
            gl.deleteShader(s);
            return { log: `${kind === gl.VERTEX_SHADER ? "vertex" : "fragment"} shader: ${log}` };
        };
        const vs = shader(gl.VERTEX_SHADER, vertexText);
        const fs = shader(gl.FRAGMENT_SHADER, fragmentText);
        if (!vs.shader || !fs.shader) {
            for (const s of [vs, fs]) if (s.shader) gl.deleteShader(s.shader);
            return [vs.log, fs.log].filter(Boolean).join("\n");
        }
        const program = gl.createProgram();
        gl.attachShader(program, vs.shader);
        gl.attachShader(program, fs.shader);
        for (const entry of interfaceList)
            if (entry.attribute && entry.size >= 0) gl.bindAttribLocation(program, entry.size, entry.binding);
        gl.linkProgram(program);
        gl.deleteShader(vs.shader);
        gl.deleteShader(fs.shader);
        if (!gl.getProgramParameter(program, gl.LINK_STATUS)) {
            const log = "link: " + gl.getProgramInfoLog(program);
            gl.deleteProgram(program);
            return log;
        }
        if (this.program) gl.deleteProgram(this.program.handle);
        const samplers = {};
        for (const m of (vertexText + fragmentText).matchAll(/uniform\s+(?:\w+\s+)?(sampler\w+)\s+(texture(\d+))/g))
            samplers[m[2]] = Number(m[3]);
        this.program = { handle: program, uniforms: [], attributes: [] };
        for (const entry of interfaceList) {
            if (entry.attribute) continue;
            const location = gl.getUniformLocation(program, entry.binding);
            if (location !== null) this.program.uniforms.push({ ...entry, location });
        }
        const count = gl.getProgramParameter(program, gl.ACTIVE_ATTRIBUTES);
        for (let i = 0; i < count; ++i) {
            const name = gl.getActiveAttrib(program, i).name;
            this.program.attributes.push({ name, location: gl.getAttribLocation(program, name) });
        }
        this.program.samplers = samplers;
        return null;
    }

    Matrices() {
        const aspect = this.canvas.width / this.canvas.height;
        const projection = M.Perspective(45, aspect, 0.1, 100);
        const modelview = M.Multiply(M.Translation(0, 0, -this.distance),
            M.Multiply(M.RotationX(this.pitch), M.RotationY(this.yaw)));
        return { projection, modelview, mvp: M.Multiply(projection, modelview) };
    }

    MatrixValue(source, matrices) {
        const m = /^state\.matrix\.(\w+)(?:\[(\d+)\])?(?:\.(inverse|transpose|invtrans))?$/.exec(source);
        if (!m) return M.Identity();
        let value = matrices[m[1]] ?? M.Identity();
        if (m[1] === "modelview" && m[2] && m[2] !== "0") value = M.Identity();
        if (m[3] === "inverse") value = M.Inverse(value);
        if (m[3] === "transpose") value = M.Transpose(value);
        if (m[3] === "invtrans") value = M.Transpose(M.Inverse(value));
        return value;
    }

    Draw() {
        const gl = this.gl;
        gl.viewport(0, 0, this.canvas.width, this.canvas.height);
        gl.clearColor(0.12, 0.13, 0.15, 1);
        gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
        gl.enable(gl.DEPTH_TEST);
        if (!this.program || !this.mesh) return;
        const p = this.program;
        gl.useProgram(p.handle);
        const matrices = this.Matrices();
        for (const u of p.uniforms) {
            if (u.source.startsWith("state.matrix.")) {
                gl.uniformMatrix4fv(u.location, false, this.MatrixValue(u.source, matrices));
            } else if (/^texture\[\d+\]$/.test(u.source) || p.samplers[u.binding] !== undefined) {
                gl.uniform1i(u.location, p.samplers[u.binding] ?? 0);
            } else if (u.source.startsWith("state.")) {
                gl.uniform4fv(u.location, StateValue(u.source));
            } else {
                const values = [];
                for (let i = 0; i < u.size; ++i) values.push(...this.ParamValue(u, i));
                gl.uniform4fv(u.location, values);
            }
        }
        const b = this.mesh.buffers;
        for (const a of p.attributes) {
            const n = /^vertex_(?:attrib(\d+)|(\w+?)(\d*))$/.exec(a.name);
            let data = null;
            if (n) {
                const kind = n[1] !== undefined ? { 0: "position", 2: "normal" }[n[1]] ??
                    (Number(n[1]) >= 8 ? "texcoord" : null) : n[2];
                data = { position: b.position, normal: b.normal, texcoord: b.texcoord }[kind] ?? null;
            }
            if (a.location < 0) continue;
            if (data) {
                gl.bindBuffer(gl.ARRAY_BUFFER, data);
                gl.vertexAttribPointer(a.location, 4, gl.FLOAT, false, 0, 0);
                gl.enableVertexAttribArray(a.location);
            } else {
                gl.disableVertexAttribArray(a.location);
                gl.vertexAttrib4f(a.location, 1, 1, 1, 1);
            }
        }
        if (this.wireframe) {
            gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, b.edges);
            gl.drawElements(gl.LINES, this.mesh.edges, gl.UNSIGNED_SHORT, 0);
        } else {
            gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, b.triangles);
            gl.drawElements(gl.TRIANGLES, this.mesh.triangles, gl.UNSIGNED_SHORT, 0);
        }
        for (const a of p.attributes) if (a.location >= 0) gl.disableVertexAttribArray(a.location);
        if (this.onFirstFrame) {
            const done = this.onFirstFrame;
            this.onFirstFrame = null;
            done();
        }
    }

    // The value of element i of a parameter uniform: its fields' values, by the name the page
    // shows (the source name, with [i] for an element of an array).
    ParamValue(uniform, i) {
        const name = uniform.size > 1 ? `${uniform.source}[${i}]` : uniform.source;
        return this.params[name] ?? [0, 0, 0, 0];
    }
}
