/*
 * Builds the About box at fixed coordinates and fills it with localized texts. The constructor
 * places every control first and then calls FormCreate, which sets the texts through SetLabelText
 * so that each label is resized to its text. The owner line's year comes from the given clock,
 * converted to local time. ShowAboutForm keeps the dialog on the stack and holds the AboutForm
 * pointer through a scope object while the dialog runs modally.
 */
#include "AboutForm.h"

#include "DateTime.h"
#include "FormFrame.h"
#include "FormIcons.h"
#include "ModalDialogs.h"
#include "TfrxResources.h"
#include "VersionInfo.h"

#include <QLabel>
#include <QPushButton>

TAboutForm* AboutForm = nullptr;

TAboutForm::TAboutForm(QWidget* owner, const Clock& clock) : QDialog(owner)
{
    setObjectName(QStringLiteral("AboutForm"));
    SetUpDialogFrame(*this, 369, 131);
    QFont labelFont(QStringLiteral("Arial"));
    labelFont.setPixelSize(16);

    Image1 = Place(new QLabel(this), "Image1", 8, 8, 32, 32);
    Image1->setPixmap(ProgramIcon().pixmap(32, 32));
    SoftNameLabel = PlaceLabel(this, "SoftNameLabel", 56, 8);
    AboutLabel = PlaceLabel(this, "AboutLabel", 56, 33);
    CompanyLabel = PlaceLabel(this, "CompanyLabel", 56, 58);
    // The labels get this font before FormCreate sets their texts, so the adjustSize in
    // SetLabelText measures them in the 16 px font.
    for (QLabel* label : {SoftNameLabel, AboutLabel, CompanyLabel})
        label->setFont(labelFont);
    CloseButton = Place(new QPushButton(this), "CloseButton", 151, 94, 75, 25);
    CloseButton->setDefault(true);
    // Close rejects, so the dialog ends the same way as with Escape.
    connect(CloseButton, &QPushButton::clicked, this, &TAboutForm::reject);

    // Runs last because it uses every control placed above.
    FormCreate(clock);
}

void TAboutForm::FormCreate(const Clock& clock)
{
    SetLabelText(SoftNameLabel, Localize(QStringLiteral("qr0662"),
                                         QStringLiteral("Планировщик генератора отчетов")));
    SetLabelText(AboutLabel,
                 QStringLiteral("%1: %2").arg(
                     Localize(QStringLiteral("qr0171"), QStringLiteral("Версия продукта")),
                     ExeVersionInfo().GetFileVersion()));
    // Comes from the injected clock, so a test clock decides the year that is shown.
    const int year = DecodeDateTime(ToLocalDateTime(clock.Now())).year;
    // Fills "%1, %2 %3" with the owner text, the year and the suffix after the year.
    SetLabelText(CompanyLabel,
                 QStringLiteral("%1, %2 %3")
                     .arg(Localize(QStringLiteral("qr0172"), QStringLiteral("© Кворикс")),
                          QString::number(year),
                          Localize(QStringLiteral("qr0462"), QStringLiteral("г."))));
    CloseButton->setText(Localize(QStringLiteral("qr0661"), QStringLiteral("Закрыть")));
    setWindowTitle(Localize(QStringLiteral("qr0657"), QStringLiteral("Планировщик")));
}

void ShowAboutForm(QWidget* owner)
{
    TAboutForm form(owner);
    const TFormVariableScope scope(AboutForm, form);
    ExecModal(form);
}
