// Feeds arbitrary rptdef.ini files to the report loader. Every section gives one
// of its documented codes; the file loads the reports before the first failing
// section (and no more than the limit), reports what stopped it once, and fails
// only when no report was loaded, with its own message.
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

#include "base/profile_reader.h"
#include "base/scripted_presenter.h"
#include "definitions/reportdef.h"
#include "fuzz_support.h"

namespace vexmon::fuzz {

namespace {

bool isReportCode(int result)
{
    return result == reportdef_code::Success || result == reportdef_code::UnrecognizedKey ||
           result == reportdef_code::EmptySection || result == reportdef_code::MissingKey ||
           result == reportdef_code::DuplicateKey;
}

// What the file must load to: report by report, up to the first failure or the limit.
struct Expected {
    int reports = 0;
    bool stopped = false;  // a failing section or one report too many
};

Expected parseSections(const QString& path)
{
    Expected expected;
    ProfileReader file;
    file.open(path);
    const QStringList sections = file.sectionNames();
    for (qsizetype i = 0; i < sections.size(); ++i) {
        CReportDef report;
        const int result = report.parse(file, sections.at(i));
        require(isReportCode(result), "a report section gives a documented code");
        if (result == reportdef_code::Success) {
            require(report.name == sections.at(i), "a report is named by its section");
            require(!report.key.isEmpty(), "a loaded report has its key");
            ++expected.reports;
        }
        if ((expected.reports == kMaxReportDefinitions && i + 1 < sections.size()) ||
            result != reportdef_code::Success) {
            expected.stopped = true;
            break;
        }
    }
    return expected;
}

}  // namespace

}  // namespace vexmon::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vexmon;
    using namespace vexmon::fuzz;
    const QString path = writeInput(QStringLiteral("rptdef.ini"), inputBytes(data, size));
    const Expected expected = parseSections(path);

    test::ScriptedPresenter quiet;
    CReportDefArray reports;
    const bool loaded = reports.load(path);
    require(loaded == (expected.reports > 0), "the file loads when it has a report");
    require(reports.size() == expected.reports, "the reports before the first failing section are loaded");
    require(reports.size() <= kMaxReportDefinitions, "no more reports than the limit are loaded");
    const std::size_t boxes = (expected.stopped ? 1 : 0) + (loaded ? 0 : 1);
    require(quiet.boxes.size() == boxes, "what stopped the load and an empty result are reported once each");
    return 0;
}
