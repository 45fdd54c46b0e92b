// The server's own work per request, without sockets or a peer: requests a
// client made beforehand go into one connection and its answers come out.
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

    // The answer's size, so that the work cannot be left out.
    qsizetype Answer(const QByteArray& request)
    {
        connection_.ReceiveData(request, TheSystemClock().Now());
        return connection_.TakeBytesToSend().size();
    }

    bool Answering() const { return !connection_.IsClosed(); }

private:
    SampleItemServer items_;
    UaServer server_;
    UaConnection connection_;
    UaTestClient client_;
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

} // namespace

BENCHMARK_MAIN();
