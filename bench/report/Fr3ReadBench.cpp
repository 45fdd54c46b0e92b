// Reading a large template of the engine's own format (1 MB, 3000 objects),
// and building a report from it as read and as converted to our format.
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_report_fr3

#include "Fr3TemplateReader.h"
#include "Report.h"
#include "ReportTemplateXml.h"
#include "ReportTemplateXmlWriter.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int Bands = 100;
constexpr int MemosPerBand = 30;

// A hundred bands printed once each, thirty framed, formatted memos on each,
// as a designer writes them (decimal commas included).
QByteArray LargeTemplate()
{
    QByteArray xml = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.9" ReportOptions.Name="Large">
<Variables><item Name="Shop" Value="'Shop 1'"/></Variables>
<TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
)";
    for (int band = 0; band < Bands; ++band) {
        xml +=
            QStringLiteral(
                R"(<TfrxMasterData Name="Band%1" Height="60,47248" Top="%2" Width="718,1107" RowCount="1">
)")
                .arg(band)
                .arg(band * 70)
                .toUtf8();
        for (int memo = 0; memo < MemosPerBand; ++memo)
            xml +=
                QStringLiteral(
                    R"(  <TfrxMemoView Name="Memo%1_%2" Left="%3,77953" Top="%4,11811" Width="23,11811" Height="18,89765" Font.Charset="204" Font.Color="-16777208" Font.Height="-13" Font.Name="Arial" Font.Style="1" Frame.Typ="15" Frame.Width="0,5" HAlign="haRight" VAlign="vaCenter" ParentFont="False" DisplayFormat.FormatStr="NUMBER_FORMAT" DisplayFormat.Kind="fkNumeric" Text="[&#60;Shop&#62;] [Page#] of [TotalPages#] value [%1 * %2]"/>
)")
                    .arg(band)
                    .arg(memo)
                    .arg(memo * 23)
                    .arg(memo % 2 * 20)
                    .toUtf8();
        xml += "</TfrxMasterData>\n";
    }
    xml.replace("NUMBER_FORMAT", "%2.2n"); // after the arguments, which would take its "%2"
    xml += "</TfrxReportPage>\n</TfrxReport>\n";
    return xml;
}

void ReadLargeFr3Template(benchmark::State& state)
{
    const QByteArray xml = LargeTemplate();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadFr3Template(xml));
    state.counters["bytes"] = static_cast<double>(xml.size());
    state.counters["objects"] = Bands * MemosPerBand;
}
BENCHMARK(ReadLargeFr3Template)->Unit(benchmark::kMillisecond);

// The same template built as read from the engine's format, and (argument 1)
// from its conversion to ours: a converted template costs no more.
void BuildLargeTemplate(benchmark::State& state)
{
    TReportTemplate report = ReadFr3Template(LargeTemplate()).report;
    if (state.range(0) == 1)
        report = ReadReportTemplate(WriteReportTemplateXml(report));
    for (auto _ : state) {
        TReport built;
        if (!built.Prepare(report, {}, QDateTime::currentDateTime(), nullptr, {})) {
            state.SkipWithError(built.Errors().join(u'\n').toStdString().c_str());
            return;
        }
        benchmark::DoNotOptimize(built.Prepared());
    }
}
BENCHMARK(BuildLargeTemplate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
