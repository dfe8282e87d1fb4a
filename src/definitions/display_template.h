// Filling an event definition's display template from a trap's bindings:
// "%n" stands for the trap's n-th own binding (1 is the first the agent sent),
// "%0" for the trap OID; an INTEGER with a label in the enumerations shows the label.
// A placeholder is "%" and as many characters as n's decimal form has, so in
// "%01" binding 1 takes the place of "%0" and the "1" stays.
//
//   class MsgBindings : public TrapBindingSource { ... reads the received message ... };
//   QString description = fillDisplayTemplate(def.display, MsgBindings(msg), enums);
#pragma once

#include <QString>

#include <optional>

namespace vexmon {

class CTrapEnumArray;

// What the template needs of one binding.
struct TrapBinding {
    // The binding's name, dotted decimal, instance included. Only an INTEGER is
    // looked up in the labels, so a source may leave it empty for other values.
    QString oid;
    QString text;                   // the display text of its value
    std::optional<qint32> integer;  // set for an INTEGER binding
};

// The bindings of a received trap in the engine's order: index 0 sysUpTime.0,
// 1 snmpTrapOID.0, then the agent's own bindings, last snmpTrapEnterprise.0.
class TrapBindingSource {
public:
    virtual ~TrapBindingSource() = default;
    virtual int count() const = 0;
    // False when the binding cannot be read.
    virtual bool read(int index, TrapBinding& binding) const = 0;
};

// The template with every "%" followed by digits replaced; "?" for a binding past
// the agent's own or one that cannot be read. Any other "%" stays, and a "%" inside
// an inserted text is not expanded again.
QString fillDisplayTemplate(const QString& displayTemplate, const TrapBindingSource& bindings,
                            const CTrapEnumArray& enums);
// The same into result, in its own room when nothing else shares it.
void fillDisplayTemplate(const QString& displayTemplate, const TrapBindingSource& bindings, const CTrapEnumArray& enums,
                         QString& result);

}  // namespace vexmon
