// Event definition lookup by trap OID: the cost must not grow with the number of
// definitions (compare the /10 and /10000 rows).
#include <benchmark/benchmark.h>

#include <memory>

#include "definitions/trapdef.h"

namespace {

using vexmon::CTrapDef;
using vexmon::CTrapDefArray;

std::unique_ptr<CTrapDefArray> makeDefinitions(int count)
{
    auto defs = std::make_unique<CTrapDefArray>();
    for (int i = 0; i < count; ++i) {
        auto def = std::make_unique<CTrapDef>();
        def->name = QStringLiteral("Event %1").arg(i);
        def->trapOid = QStringLiteral("1.3.6.1.4.1.32473.0.%1").arg(i);
        defs->append(std::move(def));
    }
    return defs;
}

void BM_FindByTrapOid(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const auto defs = makeDefinitions(count);
    // The last definition: a scan in file order would have to pass every other one.
    const QString last = QStringLiteral("1.3.6.1.4.1.32473.0.%1").arg(count - 1);
    for (auto _ : state) {
        const CTrapDef* found = defs->findByTrapOid(last);
        if (!found) {
            state.SkipWithError("definition not found");
            break;
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FindByTrapOid)->Arg(10)->Arg(10000);

}  // namespace
