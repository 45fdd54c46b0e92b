// Starts the test server on a free loopback port and stops it again.
import { spawn } from "node:child_process";
import net from "node:net";

export async function freePort() {
    return new Promise((resolve, reject) => {
        const probe = net.createServer();
        probe.once("error", reject);
        probe.listen(0, "127.0.0.1", () => {
            const { port } = probe.address();
            probe.close(() => resolve(port));
        });
    });
}

// The test server of OPCUA_TEST_SERVER with the sample items and as many extra ones.
// pki: a certificate store, with which the server offers every secured endpoint;
// secure: then only those, as a default install does.
export async function startServer(extraItems = 0, pki = undefined, { secure = false } = {}) {
    const binary = process.env.OPCUA_TEST_SERVER;
    if (!binary)
        throw new Error("OPCUA_TEST_SERVER names no server binary");
    const env = pki ? { ...process.env, OPCUA_TEST_PKI: pki, OPCUA_TEST_SECURE: secure ? "1" : "0" } : process.env;
    return startListening(binary, (port) => [String(port), String(extraItems)], env);
}

// Any server program that takes its port among its arguments and says
// "listening" on its output when it is ready.
export async function startListening(command, argumentsFor, env = process.env) {
    const port = await freePort();
    const child = spawn(command, argumentsFor(port), { stdio: ["ignore", "pipe", "inherit"], env });
    // Whole lines of the server's output, and those waiting for one.
    const lines = [];
    const waiters = new Set();
    let partial = "";
    child.stdout.setEncoding("utf8");
    child.stdout.on("data", (data) => {
        const parts = (partial + data).split("\n");
        partial = parts.pop();
        for (const line of parts) {
            lines.push(line);
            for (const waiter of waiters)
                waiter();
        }
    });
    const waitForLine = (matches, timeoutMs) => new Promise((resolve, reject) => {
        const check = () => {
            const found = lines.find(matches);
            if (found === undefined)
                return;
            waiters.delete(check);
            clearTimeout(timer);
            resolve(found);
        };
        const timer = setTimeout(() => {
            waiters.delete(check);
            reject(new Error(`the server did not say it within ${timeoutMs} ms`));
        }, timeoutMs);
        waiters.add(check);
        check();
    });
    const exited = new Promise((resolve, reject) => child.once("exit", (code) => reject(new Error(`the server ended with ${code}`))));
    const started = waitForLine((line) => line.startsWith("listening"), 60000);
    started.catch(() => {});
    exited.catch(() => {});
    await Promise.race([started, exited]);
    return {
        port,
        endpointUrl: `opc.tcp://127.0.0.1:${port}`,
        process: child,
        // "event ..." lines of the test server: the item server's record.
        events: () => lines.filter((line) => line.startsWith("event ")).map((line) => line.slice(6)),
        waitForEvent: (matches, timeoutMs = 10000) =>
            waitForLine((line) => line.startsWith("event ") && matches(line.slice(6)), timeoutMs)
                .then((line) => line.slice(6)),
        async stop() {
            if (child.exitCode !== null || child.signalCode !== null)
                return;
            const exited = new Promise((resolve) => child.once("exit", resolve));
            child.kill("SIGKILL");
            await exited;
        },
    };
}
