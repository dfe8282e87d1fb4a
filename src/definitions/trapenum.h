// Value enumerations: sections of trapdef.ini whose name (the full dotted OID of a
// binding, instance included) begins with a digit, each line "label = number".
// They turn the INTEGER of that binding into a word in event descriptions.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace vexmon {

class ProfileReader;

class CTrapEnum {
public:
    // Reads one enumeration section. Returns 0, or IllegalOid (2020) for a name that
    // is not digits and dots, EmptySection (2008), IllegalLineSyntax (2009).
    int load(const ProfileReader& file, const QString& section);

    // First label of the value in file order.
    bool findLabel(qint32 value, QString& label) const;

    QString oid;
    QStringList labels;    // as written, double quotes included
    QList<qint32> values;  // parallel to labels
};

class CTrapEnumArray {
public:
    // Label of an INTEGER value of the binding named oidText: the enumerations whose
    // OID text equals it exactly are tried in file order. False leaves the caller to
    // show the number.
    bool findLabel(const QString& oidText, qint32 value, QString& label) const;

    void append(std::unique_ptr<CTrapEnum> enumeration);
    // Replaces the enumeration of the same OID text, or appends when there is none.
    void replaceOrAppend(std::unique_ptr<CTrapEnum> enumeration);
    void clear();
    int size() const { return static_cast<int>(m_items.size()); }
    const CTrapEnum& at(int index) const { return *m_items.at(static_cast<size_t>(index)); }

private:
    std::vector<std::unique_ptr<CTrapEnum>> m_items;
};

}  // namespace vexmon
