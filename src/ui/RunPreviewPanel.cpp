#include "RunPreviewPanel.h"

#include "FileSettingsStore.h"
#include "RunPlaceholders.h"
#include "ScheduleForecast.h"
#include "TfrxResources.h"
#include "ValueListEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

// The table the runs will use; a settings store that cannot be read leaves
// the shifts unknown here, as at the run.
ShiftTable CurrentShiftTable()
{
    try {
        return ReadShiftTable(UserSettings());
    } catch (const std::runtime_error& error) {
        return ShiftTable::Unreadable(QString::fromUtf8(error.what()));
    }
}

} // namespace

TRunPreviewPanel::TRunPreviewPanel(QWidget* parent, const Clock& clock)
    : QWidget(parent), clock_(clock), shifts_(CurrentShiftTable()), schedule_(clock)
{
    filled_ = new QLabel(this);
    filled_->setObjectName(QStringLiteral("RunPreviewText"));
    filled_->setTextFormat(Qt::PlainText);
    filled_->setWordWrap(true);
    filled_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    filled_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    keepLabel_ = new QLabel(
        Localize(QStringLiteral("qr1199"), QStringLiteral("Хранить последних файлов (0 — все):")),
        this);
    keep_ = new QSpinBox(this);
    keep_->setObjectName(QStringLiteral("KeepFilesBox"));
    keep_->setRange(0, 100000);
    keepLabel_->setBuddy(keep_);

    auto* keepRow = new QHBoxLayout;
    keepRow->addWidget(keepLabel_);
    keepRow->addWidget(keep_);
    keepRow->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(filled_, 1);
    layout->addLayout(keepRow);
}

void TRunPreviewPanel::Follow(QLineEdit* taskName, TValueListEditor* params, QCheckBox* exporting,
                              QLineEdit* exportPath)
{
    taskName_ = taskName;
    params_ = params;
    exporting_ = exporting;
    exportPath_ = exportPath;
    connect(taskName, &QLineEdit::textChanged, this, &TRunPreviewPanel::Refresh);
    connect(params, &QTableWidget::itemChanged, this, &TRunPreviewPanel::Refresh);
    connect(params->model(), &QAbstractItemModel::rowsRemoved, this, &TRunPreviewPanel::Refresh);
    connect(exporting, &QCheckBox::toggled, this, &TRunPreviewPanel::Refresh);
    connect(exportPath, &QLineEdit::textChanged, this, &TRunPreviewPanel::Refresh);
    Refresh();
}

void TRunPreviewPanel::FollowSchedule(std::function<void(TLaunchTask& schedule)> read,
                                      const QList<QComboBox*>& boxes,
                                      const QList<QLineEdit*>& edits)
{
    readSchedule_ = std::move(read);
    for (QComboBox* box : boxes)
        connect(box, &QComboBox::currentIndexChanged, this, &TRunPreviewPanel::Refresh);
    for (QLineEdit* edit : edits)
        connect(edit, &QLineEdit::textChanged, this, &TRunPreviewPanel::Refresh);
    Refresh();
}

void TRunPreviewPanel::Refresh()
{
    if (!params_)
        return;
    if (readSchedule_)
        readSchedule_(schedule_);
    QStringList keys;
    QStringList values;
    for (int row = 0; row < params_->rowCount(); ++row) {
        keys << params_->Key(row);
        values << params_->Value(row);
    }
    Show(taskName_->text(), keys, values, exporting_->isChecked(), exportPath_->text());
}

void TRunPreviewPanel::Show(const QString& taskName, const QStringList& keys,
                            const QStringList& values, bool exporting, const QString& exportPath)
{
    const SystemTimePoint now = clock_.Now();
    const std::optional<SystemTimePoint> next = NextRun(now);
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(next.value_or(now).time_since_epoch())
            .count());
    RunPlaceholders placeholders(start, shifts_, taskName);
    QStringList lines;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        QString value = values[i];
        try {
            value = placeholders.Fill(values[i]);
            if (value != values[i] || values[i].contains(u'{'))
                lines << QStringLiteral("%1 = %2").arg(keys[i], value);
        } catch (const PlaceholderError& error) {
            lines << QStringLiteral("%1: %2").arg(keys[i], error.Message());
        }
        placeholders.SetParameter(keys[i], value);
    }
    if (exporting && exportPath.contains(u'{')) {
        const QString file = Localize(QStringLiteral("qr1198"), QStringLiteral("Файл"));
        try {
            lines << QStringLiteral("%1: %2").arg(file, placeholders.FillPath(exportPath));
        } catch (const PlaceholderError& error) {
            lines << QStringLiteral("%1: %2").arg(file, error.Message());
        }
    }
    const QString heading =
        next ? QStringLiteral("%1 %2:").arg(
                   Localize(QStringLiteral("qr1200"), QStringLiteral("При следующем запуске,")),
                   start.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")))
             : Localize(QStringLiteral("qr1201"),
                        QStringLiteral("По расписанию запусков больше нет; при запуске сейчас:"));
    text_ = lines.isEmpty() ? QString() : heading + u'\n' + lines.join(u'\n');
    filled_->setText(text_);
    filled_->setToolTip(text_);
}

std::optional<SystemTimePoint> TRunPreviewPanel::NextRun(SystemTimePoint now) const
{
    using namespace std::chrono;
    try {
        // After the second now is in: a run in it has started already.
        const std::vector<TDateTime> next =
            NextDueMoments(schedule_, floor<seconds>(now) + seconds(1), 1);
        if (!next.empty())
            return FromLocalDateTime(next.front());
    } catch (const std::out_of_range&) {
        // Schedule fields no date has: no run to come.
    }
    return std::nullopt;
}

int TRunPreviewPanel::KeepFiles() const
{
    return keep_->value();
}

void TRunPreviewPanel::SetKeepFiles(int count)
{
    keep_->setValue(count);
}
