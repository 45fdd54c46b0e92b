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
export async function startServer(extraItems = 0) {
    const binary = process.env.OPCUA_TEST_SERVER;
    if (!binary)
        throw new Error("OPCUA_TEST_SERVER names no server binary");
    return startListening(binary, (port) => [String(port), String(extraItems)]);
}

// Any server program that takes its port among its arguments and says
// "listening" on its output when it is ready.
export async function startListening(command, argumentsFor) {
    const port = await freePort();
    const child = spawn(command, argumentsFor(port), { stdio: ["ignore", "pipe", "inherit"] });
    await new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error("the server did not start")), 60000);
        child.once("exit", (code) => reject(new Error(`the server ended with ${code}`)));
        child.stdout.on("data", (data) => {
            if (data.toString().includes("listening")) {
                clearTimeout(timer);
                resolve();
            }
        });
    });
    return {
        port,
        endpointUrl: `opc.tcp://127.0.0.1:${port}`,
        process: child,
        async stop() {
            if (child.exitCode !== null || child.signalCode !== null)
                return;
            const exited = new Promise((resolve) => child.once("exit", resolve));
            child.kill("SIGKILL");
            await exited;
        },
    };
}
