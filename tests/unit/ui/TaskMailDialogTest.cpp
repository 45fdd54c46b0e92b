#include "TaskMailDialog.h"

#include "TaskEditFormFixture.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>

namespace {

TEST_F(TaskEditFormTest, TheMailButtonEditsTheTasksMailAndRefusesWhatIsNoAddress)
{
    ShowWithTemplate();
    form.Task->mail = {QStringLiteral("a@plant.example"), {}, {}, MailWhen::Both};
    const auto answer = [](const QString& recipients) {
        QTimer::singleShot(0, [recipients] {
            auto* dialog = qobject_cast<TTaskMailDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            Find<QLineEdit>(*dialog, "MailToEdit")->setText(recipients);
            Find<QLineEdit>(*dialog, "MailSubjectEdit")
                ->setText(QStringLiteral("{task}: {outcome}"));
            Find<QPlainTextEdit>(*dialog, "MailBodyEdit")
                ->setPlainText(QStringLiteral("Отчет во вложении"));
            Find<QComboBox>(*dialog, "MailOnBox")->setCurrentIndex(2);
            dialog->accept();
            // A refused address keeps the dialog open: leave it as a user would.
            if (dialog->isVisible())
                dialog->reject();
        });
    };

    answer(QStringLiteral("a@plant.example\r\nBcc: z@else.example"));
    Click("MailButton");
    const QList<TMessageBoxRequest> refused = TMessageBoxes::TakeUnattendedRequests();
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].text.contains(QStringLiteral("no mail address"))) << refused[0].text;
    EXPECT_EQ(form.Task->mail.recipients, QStringLiteral("a@plant.example")) << "nothing taken";

    answer(QStringLiteral(" a@plant.example; b@plant.example "));
    Click("MailButton");
    EXPECT_TRUE(TMessageBoxes::TakeUnattendedRequests().isEmpty());
    EXPECT_EQ(form.Task->mail, (TaskMail{QStringLiteral("a@plant.example; b@plant.example"),
                                         QStringLiteral("{task}: {outcome}"),
                                         QStringLiteral("Отчет во вложении"), MailWhen::Failure}));
}

} // namespace
