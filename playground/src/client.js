// The page's side of the compiler worker: one compile at a time, in order; a compile still
// running after timeLimit ms (TimeLimit unless changed) is abandoned (the worker is ended and a
// new one started) and answered with an error message, so that no input keeps the page waiting.
export const TimeLimit = 2000;

export function Abandoned(limit) {
    return { ok: false, output: "", params: [], interface: [], messages: [{ kind: "error", line: 0,
        text: `Compilation abandoned: no result within ${limit / 1000} s` }] };
}

export class CompilerClient {
    constructor(url) {
        this.url = url;
        this.queue = [];
        this.running = null;
        this.nextId = 1;
        this.cache = new Map();
        this.timeLimit = TimeLimit;
        this.Start();
    }

    Start() {
        this.worker = new Worker(this.url);
        this.worker.onmessage = (event) => this.Done(event.data);
    }

    // Resolves with the result, or with null when a newer round of compiles dropped the job.
    Compile(job) {
        const key = JSON.stringify(job);
        if (this.cache.has(key)) return Promise.resolve(this.cache.get(key));
        return new Promise((resolve) => {
            this.queue.push({ job, key, resolve });
            this.Pump();
        });
    }

    // Forgets the jobs not yet started.
    Drop() {
        for (const waiting of this.queue) waiting.resolve(null);
        this.queue = [];
    }

    Pump() {
        if (this.running || !this.queue.length) return;
        const entry = (this.running = this.queue.shift());
        entry.id = this.nextId++;
        entry.timer = setTimeout(() => {
            this.worker.terminate();
            this.Start();
            this.running = null;
            entry.resolve(Abandoned(this.timeLimit));
            this.Pump();
        }, this.timeLimit);
        this.worker.postMessage({ id: entry.id, ...entry.job });
    }

    Done({ id, result }) {
        const entry = this.running;
        if (!entry || entry.id !== id) return;
        clearTimeout(entry.timer);
        this.running = null;
        if (this.cache.size > 64) this.cache.delete(this.cache.keys().next().value);
        this.cache.set(entry.key, result);
        entry.resolve(result);
        this.Pump();
    }
}
