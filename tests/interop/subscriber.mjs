// A client that subscribes to an item and then waits to be killed, never
// closing its session:
//   node subscriber.mjs <endpoint URL> <node id>
// Prints "subscribed" once the first value has arrived.
import { createClient, opcua } from "./client.mjs";

const [endpointUrl, nodeId] = process.argv.slice(2);
const client = createClient();
process.on("exit", () => client.removeTemporaryFolder());
await client.connect(endpointUrl);
const session = await client.createSession();
const subscription = await session.createSubscription2({
    requestedPublishingInterval: 20,
    requestedLifetimeCount: 1000,
    requestedMaxKeepAliveCount: 10,
    publishingEnabled: true,
});
const item = await subscription.monitor({ nodeId, attributeId: opcua.AttributeIds.Value },
                                        { samplingInterval: 0, queueSize: 1 },
                                        opcua.TimestampsToReturn.Both);
item.once("changed", () => console.log("subscribed"));
