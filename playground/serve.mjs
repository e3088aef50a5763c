// node serve.mjs WEB_ROOT [--port N]: serves the built playground on 127.0.0.1 (port 8080 by
// default) and prints its URL. Static files only, from WEB_ROOT and nothing outside it.
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { fileURLToPath } from "node:url";

const Types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8", ".wasm": "application/wasm", ".png": "image/png" };

// Starts the server; resolves with it once it listens (port 0: any free port).
export function Serve(root, port) {
    const base = path.resolve(root);
    const server = http.createServer((request, response) => {
        let name;
        try {
            name = decodeURIComponent(new URL(request.url, "http://x").pathname);
        } catch {
            name = null;
        }
        const file = name === null ? null : path.resolve(base, "." + (name.endsWith("/") ? name + "index.html" : name));
        if (request.method !== "GET" && request.method !== "HEAD") {
            response.writeHead(405).end();
            return;
        }
        if (!file || (file !== base && !file.startsWith(base + path.sep))) {
            response.writeHead(404).end();
            return;
        }
        fs.readFile(file, (error, data) => {
            if (error) {
                response.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");
                return;
            }
            response.writeHead(200, { "Content-Type": Types[path.extname(file)] ?? "application/octet-stream",
                "Content-Length": data.length, "Cache-Control": "no-cache" });
            response.end(request.method === "HEAD" ? undefined : data);
        });
    });
    return new Promise((resolve, reject) => {
        server.once("error", reject);
        server.listen(port, "127.0.0.1", () => resolve(server));
    });
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
    const args = process.argv.slice(2);
    let root = null, port = 8080;
    for (let i = 0; i < args.length; ++i) {
        if (args[i] === "--port" && i + 1 < args.length && /^\d+$/.test(args[i + 1]) && Number(args[i + 1]) < 65536) port = Number(args[++i]);
        else if (!root && !args[i].startsWith("-")) root = args[i];
        else {
            console.error("usage: serve.mjs WEB_ROOT [--port N]");
            process.exit(2);
        }
    }
    if (!root) {
        console.error("usage: serve.mjs WEB_ROOT [--port N]");
        process.exit(2);
    }
    try {
        const server = await Serve(root, port);
        console.log(`playground: http://127.0.0.1:${server.address().port}/ (Ctrl-C stops it)`);
    } catch (error) {
        console.error(`playground: cannot serve on 127.0.0.1:${port}: ${error.message}`);
        process.exit(1);
    }
}
