// The server's own work per request and per notification, without sockets or
// a peer: requests a client made beforehand go into one connection and its
// answers come out.
// It tells how much of the CPU time of the side-by-side benchmark is our
// protocol work rather than the kernel's; under callgrind its instruction
// counts compare two builds where timings on a shared machine wander.

#include "Clock.h"
#include "SampleItemServer.h"
#include "UaConnection.h"
#include "UaTestClient.h"

#include <benchmark/benchmark.h>
#include <functional>
#include <vector>

namespace {

constexpr int ItemCount = 1000;

UaNodeId BenchItem(int index)
{
    return UaNodeId::Text(QStringLiteral("Bench.%1").arg(index, 4, 10, QLatin1Char('0')), 1);
}

// A server over the benchmark's items with one activated session.
class Served {
public:
    Served()
        : server_(UaServerConfig{}, items_, TheSystemClock().Now()),
          connection_(server_, TheSystemClock().Now())
    {
        for (int i = 0; i < ItemCount; ++i)
            items_.Add(QStringLiteral("Bench.%1").arg(i, 4, 10, QLatin1Char('0')),
                       OpcValue(quint16(i)));
        items_.EnablePushingAll();
        // One step after the other: each request carries what the client learnt from the last
        // answer.
        const std::function<QByteArray()> steps[] = {[this] { return client_.Hello(); },
                                                     [this] { return client_.Open(); },
                                                     [this] { return client_.CreateSession(); },
                                                     [this] {
                                                         return client_.ActivateSession();
                                                     }};
        for (const auto& step : steps) {
            connection_.ReceiveData(step(), TheSystemClock().Now());
            client_.Receive(connection_.TakeBytesToSend());
        }
    }

    UaTestClient& Client() { return client_; }
    SampleItemServer& Items() { return items_; }

    // The answer's size, so that the work cannot be left out.
    qsizetype Answer(const QByteArray& request, SystemTimePoint now = TheSystemClock().Now())
    {
        connection_.ReceiveData(request, now);
        return connection_.TakeBytesToSend().size();
    }

    // What the server sends when its timers run at now.
    qsizetype Tick(SystemTimePoint now)
    {
        server_.ProcessTimers(now);
        return connection_.TakeBytesToSend().size();
    }

    // The answer to a request whose reply the client takes in.
    UaBinaryDecoder Call(const QByteArray& request)
    {
        connection_.ReceiveData(request, TheSystemClock().Now());
        reply_ = client_.Receive(connection_.TakeBytesToSend()).at(0);
        return UaTestClient::Payload(reply_);
    }

    bool Answering() const { return !connection_.IsClosed(); }

private:
    SampleItemServer items_;
    UaServer server_;
    UaConnection connection_;
    UaTestClient client_;
    UaTestClient::Reply reply_;
};

// state.range(0) values per Read request; each iteration is one request.
void BM_ReadRequest(benchmark::State& state)
{
    Served served;
    const int values = static_cast<int>(state.range(0));
    std::vector<std::pair<UaNodeId, UaAttribute>> nodes;
    for (int i = 0; i < values; ++i)
        nodes.emplace_back(BenchItem(i % ItemCount), UaAttribute::Value);
    // Every request has its own sequence number, so they are made before the clock runs.
    std::vector<QByteArray> requests(static_cast<size_t>(state.max_iterations));
    for (QByteArray& request : requests)
        request = served.Client().Read(nodes);
    size_t next = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(served.Answer(requests[next++]));
    if (!served.Answering())
        state.SkipWithError("the server closed the connection");
    state.SetItemsProcessed(state.iterations() * values);
}
BENCHMARK(BM_ReadRequest)->Arg(1)->Iterations(20000)->Repetitions(5);
BENCHMARK(BM_ReadRequest)->Arg(1000)->Iterations(500)->Repetitions(5);

// Every item monitored in one subscription; each iteration every item
// changes once and one Publish, which acknowledges the message before, takes
// the notifications (the side-by-side workload's path without the sockets).
void BM_NotificationCycle(benchmark::State& state)
{
    constexpr auto PublishingInterval = std::chrono::milliseconds(20);
    Served served;
    const quint32 subscription =
        served.Call(served.Client().CreateSubscription(20, 600, 20)).ReadUInt32();
    std::vector<UaTestClient::ItemToMonitor> monitored(ItemCount);
    for (int i = 0; i < ItemCount; ++i) {
        monitored[i].node = BenchItem(i);
        monitored[i].clientHandle = static_cast<quint32>(i);
        monitored[i].queueSize = 10;
    }
    served.Call(served.Client().CreateMonitoredItems(subscription, monitored));
    SystemTimePoint now = TheSystemClock().Now();
    // The initial values go out before the clock runs; message n + 1 then holds change n.
    served.Answer(served.Client().Publish(), now);
    served.Tick(now += PublishingInterval);
    std::vector<QByteArray> publishes(static_cast<size_t>(state.max_iterations));
    quint32 sequenceNumber = 1;
    for (QByteArray& publish : publishes)
        publish = served.Client().Publish({{subscription, sequenceNumber++}});
    size_t next = 0;
    quint16 value = 0;
    double sent = 0;
    for (auto _ : state) {
        ++value;
        for (OpcItemHandle handle = 1; handle <= ItemCount; ++handle)
            served.Items().Change(handle, OpcValue(value));
        served.Answer(publishes[next++], now);
        sent += static_cast<double>(served.Tick(now += PublishingInterval));
    }
    if (!served.Answering())
        state.SkipWithError("the server closed the connection");
    state.SetItemsProcessed(state.iterations() * ItemCount);
    // A cycle that published nothing would be cheap; its answer shows it (a few bytes).
    state.counters["answer_bytes"] = benchmark::Counter(sent, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_NotificationCycle)->Iterations(500)->Repetitions(5);

} // namespace

BENCHMARK_MAIN();
