// The bindings of one SNMP message with typed getters, and the display text of
// their values as the Description column, the details dialog and reports show it.
//
//   QString text;
//   if (msg.valueText(2, text) == 0) ...   // "1,234", "1 hours 1 mins 1 secs", "Paper Out", "41 00 42"
//
// Getters return 0, or the binding's kSnmpSyntaxMismatch (3152) / kSnmpValueInvalid
// (3153); an index outside the array gives kSnmpInvalidParameter (3155).
#pragma once

#include <QString>

#include <vector>

#include "definitions/display_template.h"
#include "snmp/smi.h"
#include "snmp/snmp_varbind.h"

namespace vexmon {

// Digits in groups of three from the right joined by ","; a leading "-" stays in
// front: "1234567" gives "1,234,567", "-1234" gives "-1,234".
QString groupThousands(const QString& number);

// TimeTicks as "D days H hours M mins S secs", leaving out zero days, hours and
// minutes; the hundredths are dropped.
QString uptimeText(smiTIMETICKS ticks);

// Any binding's value as display text; the syntaxes without a text form (NULL,
// BIT STRING, Opaque, NsapAddress, Counter64, the exception values) give an empty text.
QString valueText(const snmp::SnmpVarBind& binding);
// The same into text, in its own room when nothing else shares it.
void setValueText(const snmp::SnmpVarBind& binding, QString& text);

class CSnmpMsg : public TrapBindingSource {
public:
    CSnmpMsg() = default;
    CSnmpMsg(const CSnmpMsg&) = delete;
    CSnmpMsg& operator=(const CSnmpMsg&) = delete;
    ~CSnmpMsg() override = default;

    // Names binding index (the array grows with NULL bindings up to it) as the OID
    // text, or the text, "." and the suffix; its value becomes NULL. False when the
    // text is not an OID (the binding is then left with an empty name).
    bool setName(int index, const QString& oid, const QString& suffix = {});
    bool setName(int index, const QString& oid, int suffix);
    void clear() { m_bindings.clear(); }
    int size() const { return static_cast<int>(m_bindings.size()); }
    // 0 for an index outside the array.
    smiUINT32 syntax(int index) const;

    int integer(int index, qint32& number) const;
    int unsignedNumber(int index, quint32& number) const;
    // The OID value in place, valid while the binding is unchanged.
    int oid(int index, smiOID& value) const;
    int oidText(int index, QString& text) const;
    int nameText(int index, QString& text) const;
    int octetText(int index, QString& text) const;
    // The octets getters set the buffer's length to 0 on failure.
    int octets(int index, smiOCTETS& buffer) const;
    int ipAddressOctets(int index, smiOCTETS& buffer) const;
    int valueText(int index, QString& text) const;

    // What the display template reads: the name, the value text and the INTEGER.
    int count() const override { return size(); }
    bool read(int index, TrapBinding& binding) const override;

    snmp::SnmpVarBind& binding(int index) { return m_bindings.at(static_cast<std::size_t>(index)); }
    const snmp::SnmpVarBind& binding(int index) const { return m_bindings.at(static_cast<std::size_t>(index)); }

    qint32 errorStatus = 0;
    qint32 errorIndex = 0;

protected:
    // Kept in one block so that the session layer fills them as an array.
    std::vector<snmp::SnmpVarBind> m_bindings;

private:
    const snmp::SnmpVarBind* find(int index) const;
};

}  // namespace vexmon
