#include "UiTestSupport.h"

#include <QMessageBox>

namespace {

using ModalFormsTest = DialogTest;

TEST_F(ModalFormsTest, MessageBoxAnswersServeTheBoxesInOrder)
{
    TMessageBoxes::SetNextAnswer(QMessageBox::Yes);
    TMessageBoxes::SetNextAnswer(QMessageBox::No);
    const TMessageBoxRequest question{nullptr, QMessageBox::Question, QStringLiteral("T"),
                                      QStringLiteral("?"), QMessageBox::Yes | QMessageBox::No};
    EXPECT_EQ(TMessageBoxes::Show(question), QMessageBox::Yes);
    EXPECT_EQ(TMessageBoxes::Show(question), QMessageBox::No);
    EXPECT_EQ(TMessageBoxes::Show(question), QMessageBox::NoButton) << "unattended, unanswered";
    EXPECT_EQ(TMessageBoxes::TakeUnattendedRequests().size(), 3);
    EXPECT_TRUE(TMessageBoxes::TakeUnattendedRequests().isEmpty());
}

TEST_F(ModalFormsTest, FileNamesServeTheDialogsInOrder)
{
    TFileDialogs::SetNextFileName(QStringLiteral("/a"));
    TFileDialogs::SetNextFileName(QString());
    EXPECT_EQ(TFileDialogs::GetFileName(nullptr, {}), QStringLiteral("/a"));
    EXPECT_EQ(TFileDialogs::GetFileName(nullptr, {}), QString());
    EXPECT_EQ(TFileDialogs::GetFileName(nullptr, {}), QString());
    EXPECT_EQ(TFileDialogs::TakeUnattendedRequests().size(), 3);
}

} // namespace
