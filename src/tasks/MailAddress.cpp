#include "MailAddress.h"

#include <QRegularExpression>
#include <stdexcept>

bool IsMailAddress(const QString& text)
{
    // The dot-atom form of RFC 5322 and a host name; quoted local parts and
    // address literals are left out on purpose: nobody mails reports to them.
    static const QRegularExpression address(QStringLiteral(
        R"(\A[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*)"
        R"(@[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*\z)"));
    return text.size() <= 254 && address.match(text).hasMatch();
}

QStringList SplitRecipients(const QString& list)
{
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    QStringList addresses;
    for (const QString& part : list.split(separators, Qt::SkipEmptyParts)) {
        const QString address = part.trimmed();
        if (address.isEmpty())
            continue;
        if (!IsMailAddress(address))
            throw std::invalid_argument(
                QStringLiteral("\"%1\" is no mail address").arg(address).toStdString());
        addresses << address;
    }
    return addresses;
}
