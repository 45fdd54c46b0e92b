// What a designer user waits for. Targets: a template of 500 objects opened
// and shown under 300 ms; each frame of a drag of 200 objects under 16 ms;
// the undo of a paste of 500 objects under 50 ms.
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_designer

#include "DesignerWindow.h"
#include "EditCommand.h"
#include "TemplateEdits.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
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

// The same undo in the window: the canvas drops the 500 items and is drawn.
void UndoPasteOf500ObjectsInTheWindow(benchmark::State& state)
{
    const QByteArray fragment = Fragment();
    DesignerWindow window;
    window.resize(1200, 900);
    window.show();
    QApplication::processEvents();
    DesignerEditor& editor = window.Editor();
    TTemplateDocument& document = editor.Document();
    TXmlNode& page = *document.Pages().front();
    editor.Push(AddBand(document, page, QStringLiteral("Band"), 600));
    TXmlNode& band = *page.ChildElements(u"Band").front();
    for (auto _ : state) {
        state.PauseTiming();
        editor.Push(std::get<TCommand>(PasteObjects(document, band, fragment)));
        window.View().viewport()->repaint();
        state.ResumeTiming();
        editor.History().undo();
        window.View().viewport()->repaint();
    }
}
BENCHMARK(UndoPasteOf500ObjectsInTheWindow)->Unit(benchmark::kMillisecond);

// The fragment's objects in one band of a template file.
QString TemplateOf500Objects(const QTemporaryDir& folder)
{
    QByteArray objects = Fragment();
    objects.replace("<TaskvaneObjects>", "").replace("</TaskvaneObjects>", "");
    const QString fileName = folder.filePath(QStringLiteral("objects.fr3"));
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Report>\n  <Variable Name=\"Rows\" "
               "Value=\"1;2\"/>\n  <Page Height=\"700\">\n    <Data Height=\"610\" Source=\"Rows\" "
               "Columns=\"unit;fact\">" +
               objects + "    </Data>\n  </Page>\n</Report>\n");
    return fileName;
}

void OpenAndShow500Objects(benchmark::State& state)
{
    const QTemporaryDir folder;
    const QString fileName = TemplateOf500Objects(folder);
    for (auto _ : state) {
        DesignerWindow window;
        window.resize(1200, 900);
        if (!window.Open(fileName)) {
            state.SkipWithError("the template does not open");
            return;
        }
        window.show();
        QApplication::processEvents();
        window.View().viewport()->repaint();
        state.PauseTiming();
        window.close();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(OpenAndShow500Objects)->Unit(benchmark::kMillisecond);

// One frame of a drag: the step merged into the drag's, the canvas following
// it, the view drawn.
void DragFrameOf200Objects(benchmark::State& state)
{
    const QTemporaryDir folder;
    DesignerWindow window;
    window.resize(1200, 900);
    if (!window.Open(TemplateOf500Objects(folder))) {
        state.SkipWithError("the template does not open");
        return;
    }
    window.show();
    QApplication::processEvents();
    DesignerEditor& editor = window.Editor();
    const std::vector<TXmlNode*> objects =
        editor.Document().Pages().front()->ChildElements(u"Data").front()->ChildElements();
    const std::vector<TXmlNode*> dragged(objects.begin(), objects.begin() + 200);
    editor.Select({dragged.begin(), dragged.end()});
    const int gesture = NewGesture();
    double step = 0.5;
    for (auto _ : state) {
        editor.Push(MoveObjects(editor.Document(), dragged, QPointF(step, 0), gesture));
        window.View().viewport()->repaint();
        step = -step;
    }
}
BENCHMARK(DragFrameOf200Objects)->Unit(benchmark::kMillisecond);

} // namespace
