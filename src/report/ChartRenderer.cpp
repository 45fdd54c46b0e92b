#include "ChartRenderer.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <cmath>

namespace {

constexpr double LabelPoints = 7;
constexpr double TitlePoints = 9;
constexpr double PaddingMm = 2;
constexpr double TargetTicks = 5;
const QString FontFamily = QStringLiteral("Arial");
const QColor GridColor(0xd0, 0xd0, 0xd0);
const QColor AxisColor(0x40, 0x40, 0x40);

// The value axis: from `low` to `high` in steps of 1, 2 or 5 times a power of ten.
struct TAxis {
    double low = 0;
    double high = 1;
    double step = 1;
};

TAxis ValueAxis(const TChartObject& chart)
{
    double low = 0;
    double high = 0;
    for (const TChartSeries& series : chart.series) {
        for (const std::optional<double>& value : series.values) {
            if (value) {
                low = std::min(low, *value);
                high = std::max(high, *value);
            }
        }
    }
    if (high - low <= 0)
        high = low + 1;
    const double rough = (high - low) / TargetTicks;
    const double power = std::pow(10, std::floor(std::log10(rough)));
    double step = power * 10;
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (rough <= factor * power) {
            step = factor * power;
            break;
        }
    }
    return {std::floor(low / step) * step, std::ceil(high / step) * step, step};
}

QString TickText(double value, double step)
{
    const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step)));
    return QString::number(std::abs(value) < step / 2 ? 0.0 : value, 'f', decimals);
}

class TChartPainter {
public:
    TChartPainter(QPainter& painter, const TChartObject& chart, const TPageScale& scale)
        : painter_(painter), chart_(chart), scale_(scale),
          labelFont_(scale.Font(FontFamily, LabelPoints, *painter.device())),
          lineMm_(QFontMetricsF(labelFont_, painter.device()).height() / scale.PixelsPerMm())
    {}

    void Paint()
    {
        QRectF area = chart_.bounds.adjusted(PaddingMm, PaddingMm, -PaddingMm, -PaddingMm);
        if (!chart_.title.isEmpty()) {
            QFont font = scale_.Font(FontFamily, TitlePoints, *painter_.device());
            font.setBold(true);
            const double height =
                QFontMetricsF(font, painter_.device()).height() / scale_.PixelsPerMm();
            Text(QRectF(area.left(), area.top(), area.width(), height), chart_.title, font,
                 Qt::AlignCenter);
            area.setTop(area.top() + height + 1);
        }
        if (chart_.legend && !chart_.series.isEmpty()) {
            Legend(QRectF(area.left(), area.bottom() - lineMm_, area.width(), lineMm_));
            area.setBottom(area.bottom() - lineMm_ - 1);
        }
        if (!chart_.xTitle.isEmpty()) {
            Text(QRectF(area.left(), area.bottom() - lineMm_, area.width(), lineMm_), chart_.xTitle,
                 labelFont_, Qt::AlignCenter);
            area.setBottom(area.bottom() - lineMm_);
        }
        if (!chart_.yTitle.isEmpty()) {
            painter_.save();
            const QPointF centre = scale_.Point(QPointF(area.left(), area.center().y()));
            painter_.translate(centre);
            painter_.rotate(-90);
            const double width = area.height() * scale_.PixelsPerMm();
            const double height = lineMm_ * scale_.PixelsPerMm();
            painter_.setFont(labelFont_);
            painter_.setPen(AxisColor);
            painter_.drawText(QRectF(-width / 2, 0, width, height), Qt::AlignCenter, chart_.yTitle);
            painter_.restore();
            area.setLeft(area.left() + lineMm_);
        }
        const TAxis axis = ValueAxis(chart_);
        double labelWidth = 0;
        for (double value = axis.low; value <= axis.high + axis.step / 2; value += axis.step)
            labelWidth = std::max(labelWidth, TextWidth(TickText(value, axis.step)));
        const QRectF plot = area.adjusted(labelWidth + 1, lineMm_ / 2, 0, -lineMm_ - 0.5);
        if (plot.width() <= 0 || plot.height() <= 0)
            return;
        const auto y = [&](double value) {
            return plot.bottom() - (value - axis.low) / (axis.high - axis.low) * plot.height();
        };
        for (double value = axis.low; value <= axis.high + axis.step / 2; value += axis.step) {
            Line(QPointF(plot.left(), y(value)), QPointF(plot.right(), y(value)), GridColor, 0.1);
            Text(QRectF(area.left(), y(value) - lineMm_ / 2, labelWidth, lineMm_),
                 TickText(value, axis.step), labelFont_, Qt::AlignRight | Qt::AlignVCenter);
        }
        Categories(plot);
        Bars(plot, y);
        Lines(plot, y);
        Line(plot.bottomLeft(), plot.topLeft(), AxisColor, 0.2);
        Line(QPointF(plot.left(), y(0)), QPointF(plot.right(), y(0)), AxisColor, 0.2);
    }

private:
    double Slot(const QRectF& plot) const
    {
        return plot.width() / std::max<qsizetype>(chart_.categories.size(), 1);
    }

    void Categories(const QRectF& plot)
    {
        const double slot = Slot(plot);
        double widest = 0;
        for (const QString& category : chart_.categories)
            widest = std::max(widest, TextWidth(category));
        // Every k-th label, so that none overlaps the next.
        const auto every = static_cast<qsizetype>(std::max(1.0, std::ceil((widest + 1) / slot)));
        for (qsizetype i = 0; i < chart_.categories.size(); i += every) {
            const double centre = plot.left() + (static_cast<double>(i) + 0.5) * slot;
            const double width = slot * static_cast<double>(every);
            Text(QRectF(centre - width / 2, plot.bottom() + 0.5, width, lineMm_),
                 chart_.categories[i], labelFont_, Qt::AlignHCenter | Qt::AlignTop);
        }
    }

    template <typename Y> void Bars(const QRectF& plot, const Y& y)
    {
        QList<const TChartSeries*> bars;
        for (const TChartSeries& series : chart_.series) {
            if (series.kind == TChartKind::Bar)
                bars << &series;
        }
        if (bars.isEmpty())
            return;
        const double slot = Slot(plot);
        const double width = slot * 0.8 / static_cast<double>(bars.size());
        for (qsizetype j = 0; j < bars.size(); ++j) {
            for (qsizetype i = 0; i < bars[j]->values.size(); ++i) {
                const std::optional<double>& value = bars[j]->values[i];
                if (!value)
                    continue;
                const double left = plot.left() + static_cast<double>(i) * slot + slot * 0.1 +
                                    static_cast<double>(j) * width;
                const QRectF bar(QPointF(left, std::min(y(*value), y(0))),
                                 QPointF(left + width, std::max(y(*value), y(0))));
                painter_.fillRect(scale_.Rect(bar), bars[j]->color);
            }
        }
    }

    template <typename Y> void Lines(const QRectF& plot, const Y& y)
    {
        const double slot = Slot(plot);
        for (const TChartSeries& series : chart_.series) {
            if (series.kind != TChartKind::Line)
                continue;
            QPainterPath path;
            bool drawing = false;
            for (qsizetype i = 0; i < series.values.size(); ++i) {
                if (!series.values[i]) {
                    drawing = false; // a gap where there is no value
                    continue;
                }
                const QPointF point = scale_.Point(QPointF(
                    plot.left() + (static_cast<double>(i) + 0.5) * slot, y(*series.values[i])));
                if (drawing)
                    path.lineTo(point);
                else
                    path.moveTo(point);
                drawing = true;
                painter_.setPen(Qt::NoPen);
                painter_.setBrush(series.color);
                const double radius = std::min(0.6, slot / 4) * scale_.PixelsPerMm();
                painter_.drawEllipse(point, radius, radius);
            }
            painter_.setBrush(Qt::NoBrush);
            painter_.setPen(QPen(series.color, scale_.Width(0.4)));
            painter_.drawPath(path);
        }
    }

    void Legend(const QRectF& row)
    {
        double left = row.left();
        const double box = lineMm_ * 0.6;
        for (const TChartSeries& series : chart_.series) {
            const QRectF mark(left, row.center().y() - box / 2, box, box);
            if (series.kind == TChartKind::Line)
                Line(QPointF(mark.left(), mark.center().y()),
                     QPointF(mark.right(), mark.center().y()), series.color, 0.5);
            else
                painter_.fillRect(scale_.Rect(mark), series.color);
            const double width = TextWidth(series.title) + 0.5;
            Text(QRectF(mark.right() + 1, row.top(), width, row.height()), series.title, labelFont_,
                 Qt::AlignLeft | Qt::AlignVCenter);
            left = mark.right() + 1 + width + 3;
        }
    }

    double TextWidth(const QString& text) const
    {
        return QFontMetricsF(labelFont_, painter_.device()).horizontalAdvance(text) /
               scale_.PixelsPerMm();
    }

    void Text(const QRectF& mm, const QString& text, const QFont& font, Qt::Alignment alignment)
    {
        painter_.setFont(font);
        painter_.setPen(AxisColor);
        painter_.drawText(scale_.Rect(mm), static_cast<int>(alignment), text);
    }

    void Line(const QPointF& from, const QPointF& to, const QColor& color, double widthMm)
    {
        painter_.setPen(QPen(color, scale_.Width(widthMm), Qt::SolidLine, Qt::FlatCap));
        painter_.drawLine(scale_.Point(from), scale_.Point(to));
    }

    QPainter& painter_;
    const TChartObject& chart_;
    const TPageScale& scale_;
    const QFont labelFont_;
    const double lineMm_;
};

} // namespace

void PaintChart(QPainter& painter, const TChartObject& chart, const TPageScale& scale)
{
    painter.save();
    painter.setClipRect(scale.Rect(chart.bounds), Qt::IntersectClip);
    TChartPainter(painter, chart, scale).Paint();
    painter.restore();
}
