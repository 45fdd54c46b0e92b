#include "FormFrame.h"

#include <QDialog>
#include <QFont>
#include <QFrame>
#include <QLabel>

void SetUpDialogFrame(QDialog& dialog, int clientWidth, int clientHeight)
{
    dialog.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint);
    dialog.setFixedSize(clientWidth, clientHeight);
    // Where Tahoma is missing, fonts of about its width keep the texts inside
    // the controls made for it.
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans Condensed")});
    font.setPixelSize(11);
    dialog.setFont(font);
}

QLabel* PlaceLabel(QWidget* form, const char* name, int left, int top)
{
    auto* label = new QLabel(form);
    label->setObjectName(QString::fromLatin1(name));
    label->move(left, top);
    return label;
}

void SetLabelText(QLabel* label, const QString& text)
{
    label->setText(text);
    label->adjustSize();
}

QWidget* PlaceBevel(QWidget* form, const char* name, int left, int top, int width, int height)
{
    auto* line = Place(new QFrame(form), name, left, top, width, height);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // The line runs along the top of its area.
    line->setFrameRect(QRect(0, 0, width, 2));
    return line;
}
