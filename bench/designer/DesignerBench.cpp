// What a designer user waits for. Targets: the undo of a paste of 500
// objects under 50 ms.
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_designer

#include "TemplateEdits.h"

#include <QUndoStack>
#include <benchmark/benchmark.h>

namespace {

constexpr int Objects = 500;

// A band of texts, lines and frames, as a table of 100 rows of five cells.
QByteArray Fragment()
{
    QByteArray xml = "<TaskvaneObjects>\n";
    for (int i = 0; i < Objects; ++i) {
        const double left = (i % 5) * 36;
        const double top = (i / 5) * 6;
        switch (i % 5) {
        case 3:
            xml += QStringLiteral("  <Line X1=\"%1\" Y1=\"%2\" X2=\"%3\" Y2=\"%2\"/>\n")
                       .arg(left)
                       .arg(top + 6)
                       .arg(left + 36)
                       .toUtf8();
            break;
        case 4:
            xml += QStringLiteral("  <Shape Left=\"%1\" Top=\"%2\" Width=\"36\" Height=\"6\"/>\n")
                       .arg(left)
                       .arg(top)
                       .toUtf8();
            break;
        default:
            xml += QStringLiteral("  <Text Left=\"%1\" Top=\"%2\" Width=\"36\" Height=\"6\" "
                                  "Frame=\"Bottom\">[fact:0.0] %3</Text>\n")
                       .arg(left)
                       .arg(top)
                       .arg(i)
                       .toUtf8();
        }
    }
    return xml + "</TaskvaneObjects>\n";
}

void UndoPasteOf500Objects(benchmark::State& state)
{
    const QByteArray fragment = Fragment();
    TTemplateDocument document;
    TXmlNode& page = *document.Pages().front();
    QUndoStack stack;
    stack.push(AddBand(document, page, QStringLiteral("Band"), 600).release());
    TXmlNode& band = *page.ChildElements(u"Band").front();
    for (auto _ : state) {
        state.PauseTiming();
        stack.push(std::get<TCommand>(PasteObjects(document, band, fragment)).release());
        if (band.ChildElements().size() != Objects) {
            state.SkipWithError("the paste did not insert every object");
            return;
        }
        state.ResumeTiming();
        stack.undo();
    }
}
BENCHMARK(UndoPasteOf500Objects)->Unit(benchmark::kMillisecond);

} // namespace
