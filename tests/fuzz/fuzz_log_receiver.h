// Shared by the fuzz targets that read logs: the sample definitions and an engine
// session on which stored messages are decoded, made once per run.
#pragma once

#include <QString>

#include "base/scripted_presenter.h"
#include "config/config.h"
#include "fuzz_support.h"
#include "snmp/snmpapi.h"
#include "snmp/window_messages.h"

namespace vexmon::fuzz {

struct Receiver {
    CConfig config;
    HSNMP_SESSION session = 0;
};

inline Receiver& receiver()
{
    static Receiver* const made = [] {
        scratchDir();
        static Receiver built;
        const test::ScriptedPresenter quiet;
        const QString trapDef = QStringLiteral(VEXMON_SOURCE_DATA_DIR "/trapdef.ini");
        require(built.config.TrapDefs.load(trapDef, built.config.TrapEnums), "the sample trapdef.ini loads");
        require(SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr) != SNMPAPI_FAILURE, "the engine starts");
        built.session = SnmpOpen(nullptr, snmp::kSessionMessage);
        require(built.session != SNMPAPI_FAILURE, "a session opens");
        return &built;
    }();
    return *made;
}

}  // namespace vexmon::fuzz
