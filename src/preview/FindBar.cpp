#include "FindBar.h"

#include "ReportPreview.h"
#include "TfrxResources.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

TFindBar::TFindBar(TReportPreview& preview, QWidget* parent)
    : QWidget(parent), preview_(preview), text_(new QLineEdit(this)),
      caseSensitive_(new QCheckBox(this)), notFound_(new QLabel(this)), wrapped_(new QLabel(this))
{
    setObjectName(QStringLiteral("FindBar"));
    text_->setObjectName(QStringLiteral("FindE"));
    text_->setPlaceholderText(
        Localize(QStringLiteral("fdFindText"), QStringLiteral("Текст для поиска")));
    text_->setClearButtonEnabled(true);
    caseSensitive_->setObjectName(QStringLiteral("CaseSensitiveCB"));
    caseSensitive_->setText(
        Localize(QStringLiteral("fdCaseSensitive"), QStringLiteral("С учётом регистра")));

    notFound_->setObjectName(QStringLiteral("NotFoundL"));
    notFound_->setText(Localize(QStringLiteral("qr0903"), QStringLiteral("Не найдено")));
    notFound_->hide();
    wrapped_->setObjectName(QStringLiteral("WrappedL"));
    wrapped_->setText(
        Localize(QStringLiteral("qr1270"), QStringLiteral("Поиск продолжен с начала")));
    wrapped_->hide();

    auto* findNext = new QToolButton(this);
    findNext->setObjectName(QStringLiteral("FindNextB"));
    findNext->setText(Localize(109));
    findNext->setToolTip(Localize(110));
    findNext->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("FindCloseB"));
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close->setAutoRaise(true);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(text_, 1);
    layout->addWidget(findNext);
    layout->addWidget(caseSensitive_);
    layout->addWidget(notFound_);
    layout->addWidget(wrapped_);
    layout->addStretch(2);
    layout->addWidget(close);

    connect(text_, &QLineEdit::returnPressed, this, &TFindBar::FindNext);
    connect(findNext, &QToolButton::clicked, this, &TFindBar::FindNext);
    connect(text_, &QLineEdit::textChanged, this, [this] {
        text_->setPalette(QPalette());
        notFound_->hide();
        wrapped_->hide();
    });
    connect(close, &QToolButton::clicked, this, &QWidget::hide);
    hide();
}

void TFindBar::Open()
{
    show();
    text_->setFocus();
    text_->selectAll();
}

bool TFindBar::FindNext()
{
    if (text_->text().isEmpty())
        return false;
    const TReportPreview::FindResult result = preview_.Find(
        text_->text(), caseSensitive_->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive);
    const bool found = result != TReportPreview::FindResult::NotFound;
    QPalette palette;
    if (!found)
        palette.setColor(QPalette::Base, QColor(0xff, 0xdd, 0xdd));
    text_->setPalette(palette);
    notFound_->setVisible(!found);
    wrapped_->setVisible(result == TReportPreview::FindResult::FoundFromStart);
    return found;
}

void TFindBar::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        hide();
        preview_.setFocus();
        return;
    }
    QWidget::keyPressEvent(event);
}
