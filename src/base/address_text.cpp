/*
 * Checks address text and rewrites it in one fixed spelling, so that equal addresses are equal
 * strings. Both checking functions give nullopt at the first thing that does not fit;
 * ipxDeviceAddress() joins its parts as given.
 */
#include "base/address_text.h"

#include <QStringList>

namespace vexmon {
namespace {

constexpr int kIpv4Parts = 4;
constexpr int kLongestPart = 3;
constexpr int kHighestPart = 255;

bool isDigit(QChar c)
{
    // Compared by range because QChar::isDigit() also accepts the digits of other scripts.
    return c >= u'0' && c <= u'9';
}

bool isHexDigit(QChar c)
{
    return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

}  // namespace

std::optional<QString> canonicalIpAddress(const QString& text)
{
    if (text.size() > kIpAddressLength) return std::nullopt;
    const QStringList parts = text.split(u'.');
    if (parts.size() != kIpv4Parts) return std::nullopt;
    QStringList numbers;
    for (const QString& part : parts) {
        // At most three digits reach toInt(), so the value cannot exceed 999 or overflow.
        if (part.isEmpty() || part.size() > kLongestPart) return std::nullopt;
        for (const QChar c : part) {
            if (!isDigit(c)) return std::nullopt;
        }
        const int value = part.toInt();
        if (value > kHighestPart) return std::nullopt;
        numbers.push_back(QString::number(value));
    }
    return numbers.join(u'.');
}

std::optional<QString> paddedHexField(const QString& text, int digits)
{
    if (text.size() > digits) return std::nullopt;
    for (const QChar c : text) {
        if (!isHexDigit(c)) return std::nullopt;
    }
    // Empty text passes the checks and becomes all zeros: with 8 digits, "00000000".
    return text.toUpper().rightJustified(digits, u'0');
}

QString ipxDeviceAddress(const QString& network, const QString& node)
{
    return network + u'-' + node;
}

}  // namespace vexmon
