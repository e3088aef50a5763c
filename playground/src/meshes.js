// The preview's objects: a sphere, a torus and a terrain (a generated heightmap in the manner of
// kestrel's), each with positions, normals, texture coordinates, triangle and edge indices.

function Mesh(columns, rows, vertexAt) {
    const positions = [], normals = [], texcoords = [];
    for (let j = 0; j <= rows; ++j)
        for (let i = 0; i <= columns; ++i) {
            const { p, n } = vertexAt(i / columns, j / rows);
            positions.push(...p, 1);
            normals.push(...n, 1);
            texcoords.push(i / columns * (columns > 40 ? 4 : 2), j / rows, 0, 1);
        }
    const triangles = [], edges = [];
    const at = (i, j) => j * (columns + 1) + i;
    for (let j = 0; j < rows; ++j)
        for (let i = 0; i < columns; ++i) {
            triangles.push(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1));
            edges.push(at(i, j), at(i + 1, j), at(i, j), at(i, j + 1), at(i, j), at(i + 1, j + 1));
        }
    return { positions: new Float32Array(positions), normals: new Float32Array(normals),
        texcoords: new Float32Array(texcoords), triangles: new Uint16Array(triangles),
        edges: new Uint16Array(edges) };
}

export function Sphere() {
    return Mesh(48, 32, (u, v) => {
        const a = u * 2 * Math.PI, b = (v - 0.5) * Math.PI;
        const n = [Math.cos(b) * Math.cos(a), Math.sin(b), -Math.cos(b) * Math.sin(a)];
        return { p: n, n };
    });
}

export function Torus() {
    return Mesh(64, 24, (u, v) => {
        const a = u * 2 * Math.PI, b = v * 2 * Math.PI, r = 0.35, R = 0.75;
        const n = [Math.cos(b) * Math.cos(a), Math.sin(b), -Math.cos(b) * Math.sin(a)];
        return { p: [(R + r * Math.cos(b)) * Math.cos(a), r * Math.sin(b),
            -(R + r * Math.cos(b)) * Math.sin(a)], n };
    });
}

// Hills from a few sine waves, seen from above at an angle like kestrel's landscape.
export function Terrain() {
    const height = (x, z) => 0.18 * Math.sin(3.1 * x + 0.4) * Math.cos(2.3 * z) +
        0.08 * Math.sin(7.7 * x + 5.3 * z) + 0.05 * Math.cos(11.3 * z - 3.1 * x);
    return Mesh(64, 64, (u, v) => {
        const x = (u - 0.5) * 2, z = (v - 0.5) * 2, e = 0.01;
        const dx = (height(x + e, z) - height(x - e, z)) / (2 * e);
        const dz = (height(x, z + e) - height(x, z - e)) / (2 * e);
        const l = Math.hypot(dx, 1, dz);
        return { p: [x, height(x, z), z], n: [-dx / l, 1 / l, -dz / l] };
    });
}

export const Objects = { sphere: Sphere, torus: Torus, terrain: Terrain };
