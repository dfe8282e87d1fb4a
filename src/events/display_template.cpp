#include "events/display_template.h"

#include <algorithm>

#include "events/trapenum.h"

namespace vexmon {

namespace {

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// The text for binding n of the agent (n = 0: the trap OID).
QString replacementFor(qint64 n, const TrapBindingSource& bindings, const CTrapEnumArray& enums) {
    static const QString unknown = QStringLiteral("?");
    // The agent's own bindings stop before the last one, snmpTrapEnterprise.0.
    const qint64 index = n + 1;
    if (index >= qint64{bindings.count()} - 1)
        return unknown;
    TrapBinding binding;
    if (!bindings.read(static_cast<int>(index), binding))
        return unknown;
    QString label;
    if (binding.integer && enums.findLabel(binding.oid, *binding.integer, label))
        return label;
    return binding.text;
}

}  // namespace

QString fillDisplayTemplate(const QString& displayTemplate, const TrapBindingSource& bindings,
                            const CTrapEnumArray& enums) {
    // Larger numbers name no binding; reading stops growing n there.
    constexpr qint64 kBeyondAnyBinding = qint64{1} << 40;
    QString result;
    result.reserve(displayTemplate.size());
    const qsizetype size = displayTemplate.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = displayTemplate.at(i);
        if (c != u'%' || i + 1 == size || !isAsciiDigit(displayTemplate.at(i + 1))) {
            result.append(c);
            ++i;
            continue;
        }
        qint64 n = 0;
        for (++i; i < size && isAsciiDigit(displayTemplate.at(i)); ++i)
            n = std::min(n * 10 + (displayTemplate.at(i).unicode() - u'0'), kBeyondAnyBinding);
        result.append(replacementFor(n, bindings, enums));
    }
    return result;
}

}  // namespace vexmon
