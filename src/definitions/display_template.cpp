#include "definitions/display_template.h"

#include <algorithm>

#include "base/reused_text.h"
#include "definitions/trapenum.h"

namespace vexmon {

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Appends the text for binding n of the agent (n = 0: the trap OID).
void appendReplacement(qint64 n, const TrapBindingSource& bindings, const CTrapEnumArray& enums, QString& result)
{
    // Every event reads its bindings into the same storage, whose texts keep their room.
    thread_local TrapBinding binding;
    thread_local QString label;
    // The agent's own bindings stop before the last one, snmpTrapEnterprise.0.
    const qint64 index = n + 1;
    if (index >= qint64{bindings.count()} - 1 || !bindings.read(static_cast<int>(index), binding)) {
        result.append(u'?');
    } else if (binding.integer && enums.findLabel(binding.oid, *binding.integer, label)) {
        result.append(label);
    } else {
        result.append(binding.text);
    }
}

}  // namespace

void fillDisplayTemplate(const QString& displayTemplate, const TrapBindingSource& bindings, const CTrapEnumArray& enums,
                         QString& result)
{
    // Larger numbers name no binding; reading stops growing n there.
    constexpr qint64 kBeyondAnyBinding = qint64{1} << 40;
    // Room for the template and a few inserted texts, so that filling seldom regrows it.
    constexpr qsizetype kInsertedRoom = 64;
    emptyKeepingRoom(result);
    // Asked only when short: reserve regrows a string whose room is just the size asked.
    const qsizetype room = displayTemplate.size() + kInsertedRoom;
    if (result.capacity() < room) result.reserve(room);
    const qsizetype size = displayTemplate.size();
    qsizetype i = 0;
    while (i < size) {
        // Plain text up to the next "%" and a digit goes over as one run.
        qsizetype run = i;
        while (run < size &&
               (displayTemplate.at(run) != u'%' || run + 1 == size || !isAsciiDigit(displayTemplate.at(run + 1))))
            ++run;
        if (run != i) {
            result.append(QStringView(displayTemplate).sliced(i, run - i));
            i = run;
            continue;
        }
        const qsizetype firstDigit = i + 1;
        qsizetype digitsEnd = firstDigit;
        while (digitsEnd < size && isAsciiDigit(displayTemplate.at(digitsEnd))) ++digitsEnd;
        qsizetype significant = firstDigit;
        while (significant + 1 < digitsEnd && displayTemplate.at(significant) == u'0') ++significant;
        qint64 n = 0;
        for (qsizetype d = significant; d < digitsEnd; ++d)
            n = std::min(n * 10 + (displayTemplate.at(d).unicode() - u'0'), kBeyondAnyBinding);
        appendReplacement(n, bindings, enums, result);
        // Only as many characters as n's decimal form has are replaced: "%01" is
        // binding 1 in place of "%0", and the "1" after it stays text.
        i = firstDigit + (digitsEnd - significant);
    }
}

QString fillDisplayTemplate(const QString& displayTemplate, const TrapBindingSource& bindings,
                            const CTrapEnumArray& enums)
{
    QString result;
    fillDisplayTemplate(displayTemplate, bindings, enums, result);
    return result;
}

}  // namespace vexmon
