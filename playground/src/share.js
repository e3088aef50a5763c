// A session (both sources, the target, the switches, the defines, the parameter values, the
// object) as the text of a URL fragment: base64url of its JSON in UTF-8.
export function Encode(session) {
    const bytes = new TextEncoder().encode(JSON.stringify(session));
    let binary = "";
    for (const b of bytes) binary += String.fromCharCode(b);
    return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

// The session of a fragment, or null when it is not one.
export function Decode(text) {
    try {
        const binary = atob(text.replace(/-/g, "+").replace(/_/g, "/"));
        const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
        const session = JSON.parse(new TextDecoder().decode(bytes));
        return session && typeof session === "object" ? session : null;
    } catch {
        return null;
    }
}
