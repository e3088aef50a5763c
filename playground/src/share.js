// A session (both sources, the target, the switches, the defines, the parameter values, the
// object) as the text of a URL fragment: base64url of its JSON in UTF-8.
export function Encode(session) {
    const bytes = new TextEncoder().encode(JSON.stringify(session));
    if (bytes.toBase64) return bytes.toBase64({ alphabet: "base64url", omitPadding: true });
    // Through a binary string, built in chunks: byte by byte, a large source would take seconds.
    const chunks = [];
    for (let at = 0; at < bytes.length; at += 0x1000)
        chunks.push(String.fromCharCode.apply(null, bytes.subarray(at, at + 0x1000)));
    return btoa(chunks.join("")).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

// The session of a fragment, or null when it is not one.
export function Decode(text) {
    try {
        const bytes = Uint8Array.fromBase64
            ? Uint8Array.fromBase64(text, { alphabet: "base64url" })
            : Uint8Array.from(atob(text.replace(/-/g, "+").replace(/_/g, "/")), (c) => c.charCodeAt(0));
        const session = JSON.parse(new TextDecoder().decode(bytes));
        return session && typeof session === "object" ? session : null;
    } catch {
        return null;
    }
}
