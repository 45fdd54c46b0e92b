#include "ShowResult.h"

#include "LaunchThread.h"
#include "PreviewTestFixture.h"
#include "ReportForm.h"
#include "ReportPreview.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <atomic>
#include <thread>

namespace {

using ShowResultTest = PreviewTest;

QStringList PageTexts(TReportForm* form)
{
    QStringList texts;
    const auto* preview = form->findChild<TReportPreview*>(QStringLiteral("frxPreview"));
    for (const TReportPage& page : preview->Report().Prepared().pages)
        texts << std::get<TTextObject>(page.objects.last()).text;
    return texts;
}

TEST_F(ShowResultTest, OpensAMaximizedWindowUnderTheCaption)
{
    WritePreparedReport({QStringLiteral("one"), QStringLiteral("two")});
    ShowResult(QStringLiteral("Daily (05.03.2024 07:08:09)"));

    const QList<TReportForm*> forms = OpenForms();
    ASSERT_EQ(forms.size(), 1);
    EXPECT_TRUE(forms.first()->isVisible());
    EXPECT_TRUE(forms.first()->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(forms.first()->windowTitle(), "Daily (05.03.2024 07:08:09)");
    EXPECT_EQ(PageTexts(forms.first()), (QStringList{"one", "two"}));
    EXPECT_TRUE(LogTexts().isEmpty());
}

TEST_F(ShowResultTest, EachWindowKeepsTheReportItLoaded)
{
    WritePreparedReport({QStringLiteral("first run")});
    ShowResult(QStringLiteral("first"));
    WritePreparedReport({QStringLiteral("second run"), QStringLiteral("page 2")});
    ShowResult(QStringLiteral("second"));
    QFile::remove(PreparedReportFile());

    QMap<QString, QStringList> shown;
    for (TReportForm* form : OpenForms())
        shown[form->windowTitle()] = PageTexts(form);
    EXPECT_EQ(shown, (QMap<QString, QStringList>{{"first", {"first run"}},
                                                 {"second", {"second run", "page 2"}}}));
}

struct Broken {
    const char* name;
    QByteArray content; // of "taskvane.fp3"; empty: no such file
    const char* reason;
};

class ShowResultFailureTest : public PreviewTest, public testing::WithParamInterface<Broken> {};

TEST_P(ShowResultFailureTest, LogsTheReasonAndOpensNoWindow)
{
    if (!GetParam().content.isEmpty()) {
        QFile file(PreparedReportFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().content);
    }
    ShowResult(QStringLiteral("caption"));

    EXPECT_TRUE(OpenForms().isEmpty());
    const QString reason = QString::fromUtf8(GetParam().reason).arg(PreparedReportFile());
    EXPECT_EQ(LogTexts(),
              QStringList(QStringLiteral("Ошибка при выводе отчета на экран: ") + reason));
}

INSTANTIATE_TEST_SUITE_P(
    Files, ShowResultFailureTest,
    testing::Values(Broken{"Missing", "", "cannot open %1: No such file or directory"},
                    Broken{"Malformed", "<PreparedReport Version=\"1\">",
                           "%1: line 1, column 28: Premature end of document."},
                    Broken{"Template", "<Report/>",
                           "%1: line 1, column 9: \"Report\" is not a prepared report"}),
    [](const testing::TestParamInfo<Broken>& test) { return test.param.name; });

// Records, on the main thread, whether a preview window has been shown.
class ShowWatcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<TReportForm*>(watched))
            shown = true;
        return false;
    }
    std::atomic<bool> shown = false;
};

// The program's path from a run to the window: the planning thread hands the
// caption to the main thread and goes on only once the window is there.
TEST_F(ShowResultTest, ThePlanningThreadGoesOnOnceTheWindowIsShown)
{
    WritePreparedReport({QStringLiteral("page")});
    ShowWatcher watcher;
    qApp->installEventFilter(&watcher);
    {
        TLaunchThread launchThread(ShowResult, folder.path());
        std::atomic<bool> done = false;
        std::atomic<bool> shownOnReturn = false;
        std::thread planning([&] {
            launchThread.ShowResult(QStringLiteral("from the planning thread"));
            shownOnReturn = watcher.shown.load();
            done = true;
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        planning.join();
        EXPECT_TRUE(shownOnReturn);
    }
    qApp->removeEventFilter(&watcher);

    ASSERT_EQ(OpenForms().size(), 1);
    EXPECT_EQ(OpenForms().first()->windowTitle(), "from the planning thread");
}

} // namespace
