/*
 * A dialog for editing a page's paper size and margins in millimetres. The paper list holds the
 * fixed sizes plus a final "other size" entry. Picking a paper or an orientation writes the width
 * and height boxes. Each change to width or height goes back through ShowPaperOfSize, which picks
 * the matching paper and orientation again. Geometry reads the boxes' current values.
 */
#include "PageSetupDialog.h"

#include "TfrxResources.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QSignalBlocker>

namespace {

struct TPaper {
    const char* name;
    // Stored as portrait, so width is the shorter side; ShowPaperOfSize compares against it in
    // that form.
    QSizeF size; // portrait
};

const TPaper Papers[] = {
    {"A3", {297, 420}}, {"A4", {210, 297}},         {"A5", {148, 210}},
    {"B5", {176, 250}}, {"Letter", {215.9, 279.4}}, {"Legal", {215.9, 355.6}},
};

// Spin box from 0 to `most`, to one decimal place.
QDoubleSpinBox* Millimetres(double value, double most, QWidget* parent)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(0, most);
    box->setDecimals(1);
    box->setSuffix(Localize(QStringLiteral("qr1405"), QStringLiteral(" мм")));
    box->setValue(value);
    return box;
}

} // namespace

PageSetupDialog::PageSetupDialog(const TPageGeometry& page, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Localize(QStringLiteral("qr1449"), QStringLiteral("Параметры страницы")));
    paper_ = new QComboBox(this);
    for (const TPaper& paper : Papers)
        paper_->addItem(QString::fromLatin1(paper.name));
    paper_->addItem(Localize(QStringLiteral("qr1450"), QStringLiteral("Другой размер")));
    orientation_ = new QComboBox(this);
    orientation_->addItems(
        {Localize(QStringLiteral("qr1397"), QStringLiteral("&Книжная")).remove(u'&'),
         Localize(QStringLiteral("qr1398"), QStringLiteral("&Альбомная")).remove(u'&')});
    width_ = Millimetres(page.size.width(), 2000, this);
    height_ = Millimetres(page.size.height(), 2000, this);
    // Order left, top, right, bottom; margins_ uses these indices, and Geometry reads them back in
    // the same order.
    const double sides[] = {page.margins.left(), page.margins.top(), page.margins.right(),
                            page.margins.bottom()};
    for (int i = 0; i < 4; ++i)
        margins_[i] = Millimetres(sides[i], 500, this);

    auto* form = new QFormLayout(this);
    form->addRow(Localize(QStringLiteral("qr1451"), QStringLiteral("Бумага")), paper_);
    form->addRow(Localize(QStringLiteral("qr1452"), QStringLiteral("Ориентация")), orientation_);
    form->addRow(Localize(QStringLiteral("qr1453"), QStringLiteral("Ширина")), width_);
    form->addRow(Localize(QStringLiteral("qr1454"), QStringLiteral("Высота")), height_);
    const QString sideNames[] = {
        Localize(QStringLiteral("qr1455"), QStringLiteral("Поле слева")),
        Localize(QStringLiteral("qr1456"), QStringLiteral("Поле сверху")),
        Localize(QStringLiteral("qr1457"), QStringLiteral("Поле справа")),
        Localize(QStringLiteral("qr1458"), QStringLiteral("Поле снизу")),
    };
    for (int i = 0; i < 4; ++i)
        form->addRow(sideNames[i], margins_[i]);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Selects the paper and orientation that match the page passed in, before any handler is
    // connected.
    ShowPaperOfSize();
    connect(paper_, &QComboBox::activated, this, &PageSetupDialog::ChoosePaper);
    // Index 1 is landscape and puts the longer side in width. For example, 210 x 297 becomes width
    // 297, height 210.
    connect(orientation_, &QComboBox::activated, this, [this](int landscape) {
        const double shorter = std::min(width_->value(), height_->value());
        const double longer = std::max(width_->value(), height_->value());
        width_->setValue(landscape ? longer : shorter);
        height_->setValue(landscape ? shorter : longer);
    });
    for (QDoubleSpinBox* side : {width_, height_})
        connect(side, &QDoubleSpinBox::valueChanged, this, &PageSetupDialog::ShowPaperOfSize);
}

void PageSetupDialog::ChoosePaper(int index)
{
    // The "other size" entry sits at index std::size(Papers), so choosing it leaves the sizes as
    // they are.
    if (index < 0 || index >= static_cast<int>(std::size(Papers)))
        return;
    const QSizeF size = Papers[index].size;
    const bool landscape = orientation_->currentIndex() == 1;
    // Each setValue that changes a value fires ShowPaperOfSize. Whichever fires last sees both
    // final values.
    width_->setValue(landscape ? size.height() : size.width());
    height_->setValue(landscape ? size.width() : size.height());
}

void PageSetupDialog::ShowPaperOfSize()
{
    // Sides are sorted to portrait so a landscape size still matches its paper. For example, 279.4
    // x 215.9 matches Letter and shows landscape.
    const QSizeF size(std::min(width_->value(), height_->value()),
                      std::max(width_->value(), height_->value()));
    const QSignalBlocker paperQuiet(paper_);
    const QSignalBlocker orientationQuiet(orientation_);
    // Equal sides count as portrait.
    orientation_->setCurrentIndex(width_->value() > height_->value() ? 1 : 0);
    // Defaults to "other size" unless a paper matches within 0.05 mm on both sides.
    paper_->setCurrentIndex(static_cast<int>(std::size(Papers)));
    for (size_t i = 0; i < std::size(Papers); ++i) {
        if (std::abs(Papers[i].size.width() - size.width()) < 0.05 &&
            std::abs(Papers[i].size.height() - size.height()) < 0.05)
            paper_->setCurrentIndex(static_cast<int>(i));
    }
}

TPageGeometry PageSetupDialog::Geometry() const
{
    return {QSizeF(width_->value(), height_->value()),
            QMarginsF(margins_[0]->value(), margins_[1]->value(), margins_[2]->value(),
                      margins_[3]->value())};
}
