// The playground's static server: files of the page with their types, nothing outside its folder.
import assert from "node:assert/strict";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { Serve } from "../serve.mjs";

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "playground-serve-"));
const root = path.join(scratch, "web");
let server;

before(async () => {
    fs.mkdirSync(root);
    fs.writeFileSync(path.join(root, "index.html"), "<p>page</p>");
    fs.writeFileSync(path.join(root, "module.wasm"), Buffer.from([0, 97, 115, 109]));
    fs.writeFileSync(path.join(scratch, "secret.txt"), "outside");
    fs.writeFileSync(path.join(scratch, "web-secret.txt"), "beside");
    server = await Serve(root, 0);
});

after(() => {
    server?.close();
    fs.rmSync(scratch, { recursive: true, force: true });
});

// A raw request: the path goes out as written, without the client's own normalisation.
function Get(target, method = "GET") {
    return new Promise((resolve, reject) => {
        const request = http.request({ host: "127.0.0.1", port: server.address().port, path: target, method },
            (response) => {
                let body = "";
                response.on("data", (chunk) => (body += chunk));
                response.on("end", () => resolve({ status: response.statusCode,
                    type: response.headers["content-type"], body }));
            });
        request.on("error", reject);
        request.end();
    });
}

test("serves the page's files with their types and nothing outside its folder", async () => {
    const cases = [
        { path: "/", status: 200, type: /^text\/html/, body: "<p>page</p>" },
        { path: "/index.html?x=1#y", status: 200, type: /^text\/html/ },
        { path: "/module.wasm", status: 200, type: /^application\/wasm$/ },
        { path: "/missing.js", status: 404 },
        { path: "/../secret.txt", status: 404 },
        { path: "/%2e%2e/secret.txt", status: 404 },
        { path: "/..%2fsecret.txt", status: 404 },
        { path: "/%2e%2e/web-secret.txt", status: 404 },
        { path: "/..%2fweb-secret.txt", status: 404 },
        { path: "/%E0%A4%A", status: 404 },
        { path: "/index.html", method: "POST", status: 405 },
    ];
    for (const c of cases) {
        const response = await Get(c.path, c.method);
        assert.equal(response.status, c.status, c.path);
        if (c.type) assert.match(response.type, c.type, c.path);
        if (c.body) assert.equal(response.body, c.body, c.path);
        assert.ok(!/outside|beside/.test(response.body), c.path);
    }
});
