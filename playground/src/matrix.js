// 4x4 matrices as OpenGL holds them: 16 numbers, column after column.

export function Identity() {
    return [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];
}

export function Multiply(a, b) {
    const m = new Array(16).fill(0);
    for (let c = 0; c < 4; ++c)
        for (let r = 0; r < 4; ++r)
            for (let k = 0; k < 4; ++k) m[c * 4 + r] += a[k * 4 + r] * b[c * 4 + k];
    return m;
}

export function Transpose(a) {
    const m = new Array(16);
    for (let c = 0; c < 4; ++c)
        for (let r = 0; r < 4; ++r) m[c * 4 + r] = a[r * 4 + c];
    return m;
}

// Gauss-Jordan elimination with partial pivoting; the identity for a singular matrix.
export function Inverse(a) {
    const m = [...a], inv = Identity();
    for (let c = 0; c < 4; ++c) {
        let pivot = c;
        for (let r = c + 1; r < 4; ++r)
            if (Math.abs(m[c * 4 + r]) > Math.abs(m[c * 4 + pivot])) pivot = r;
        if (Math.abs(m[c * 4 + pivot]) < 1e-12) return Identity();
        for (let k = 0; k < 4; ++k) {
            [m[k * 4 + c], m[k * 4 + pivot]] = [m[k * 4 + pivot], m[k * 4 + c]];
            [inv[k * 4 + c], inv[k * 4 + pivot]] = [inv[k * 4 + pivot], inv[k * 4 + c]];
        }
        const d = m[c * 4 + c];
        for (let k = 0; k < 4; ++k) {
            m[k * 4 + c] /= d;
            inv[k * 4 + c] /= d;
        }
        for (let r = 0; r < 4; ++r) {
            if (r === c) continue;
            const f = m[c * 4 + r];
            for (let k = 0; k < 4; ++k) {
                m[k * 4 + r] -= f * m[k * 4 + c];
                inv[k * 4 + r] -= f * inv[k * 4 + c];
            }
        }
    }
    return inv;
}

export function Perspective(fovDegrees, aspect, near, far) {
    const f = 1 / Math.tan((fovDegrees * Math.PI) / 360);
    return [f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (far + near) / (near - far), -1,
        0, 0, (2 * far * near) / (near - far), 0];
}

export function Translation(x, y, z) {
    return [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1];
}

export function RotationX(degrees) {
    const c = Math.cos((degrees * Math.PI) / 180), s = Math.sin((degrees * Math.PI) / 180);
    return [1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1];
}

export function RotationY(degrees) {
    const c = Math.cos((degrees * Math.PI) / 180), s = Math.sin((degrees * Math.PI) / 180);
    return [c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1];
}
