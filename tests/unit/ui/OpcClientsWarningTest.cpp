#include "OpcClientsWarning.h"

#include "UiTestSupport.h"

namespace {

class OpcClientsWarning : public DialogTest {};

TEST_F(OpcClientsWarning, OnlyYesEndsTheProgramAndNoIsPreselected)
{
    const struct {
        QMessageBox::StandardButton answer;
        bool ends;
    } cases[] = {
        {QMessageBox::Yes, true}, {QMessageBox::No, false}, {QMessageBox::NoButton, false}};
    for (const auto& c : cases) {
        TMessageBoxes::SetNextAnswer(c.answer);
        EXPECT_EQ(ConfirmEndWithOpcClients(), c.ends) << c.answer;
        const QList<TMessageBoxRequest> asked = TMessageBoxes::TakeUnattendedRequests();
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].icon, QMessageBox::Warning);
        EXPECT_EQ(asked[0].buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(asked[0].defaultButton, QMessageBox::No);
        EXPECT_TRUE(asked[0].text.startsWith(QStringLiteral("К программе подключены OPC клиенты")));
    }
}

} // namespace
