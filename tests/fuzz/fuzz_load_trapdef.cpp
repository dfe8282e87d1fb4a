// Feeds arbitrary trapdef.ini files to the definition loader. Every section gives
// one of its loader's documented codes; the file loads the sections before the
// first failing one, reports that one once, and fails only when no event
// definition was loaded, with its own message.
#include <QString>

#include <cstddef>
#include <cstdint>

#include "base/profile_reader.h"
#include "base/scripted_presenter.h"
#include "definitions/definition_codes.h"
#include "definitions/trapdef.h"
#include "definitions/trapenum.h"
#include "fuzz_support.h"

namespace vexmon::fuzz {

namespace {

// The codes a CTrapDef may give. An illegal OID or line syntax is not among them: those belong to
// enumeration sections, and one here would fail the run.
bool isDefinitionCode(int result)
{
    return result == trapdef_code::Success || result == trapdef_code::UnrecognizedKey ||
           result == trapdef_code::EmptySection || result == trapdef_code::UnrecognizedSeverity ||
           result == trapdef_code::MissingParameters;
}

bool isEnumerationCode(int result)
{
    return result == trapdef_code::Success || result == trapdef_code::IllegalOid ||
           result == trapdef_code::EmptySection || result == trapdef_code::IllegalLineSyntax;
}

bool isKnownSeverity(qint32 severity)
{
    return severity == SeverityUrgent || severity == SeverityWarning || severity == SeverityInformational ||
           severity == SeverityDebug;
}

// What the file must load to: section by section, up to the first failure.
struct Expected {
    // Both counts cover only the sections ahead of the first failure, and the failing section
    // itself adds to neither.
    int definitions = 0;
    int enumerations = 0;
    bool failed = false;
};

// Loads each section on its own, in file order, to get the result that CTrapDefArray::load is then
// held to. If the sections are a good definition, a good enumeration, a faulty one and another
// good definition, it gives one definition, one enumeration and failed set; the last section is
// not reached.
Expected loadSections(const QString& path)
{
    Expected expected;
    ProfileReader file;
    file.open(path);
    for (const QString& section : file.sectionNames()) {
        int result = 0;
        // The first character alone picks the loader: "1.3.6" is read as an enumeration,
        // "coldStart" as a definition.
        if (section.front() >= u'0' && section.front() <= u'9') {
            CTrapEnum enumeration;
            result = enumeration.load(file, section);
            require(isEnumerationCode(result), "an enumeration section gives a documented code");
            if (result == trapdef_code::Success) {
                require(enumeration.labels.size() == enumeration.values.size(), "labels and values pair up");
                ++expected.enumerations;
            }
        } else {
            CTrapDef definition;
            result = definition.load(file, section);
            require(isDefinitionCode(result), "a definition section gives a documented code");
            if (result == trapdef_code::Success) {
                require(definition.name == section, "a definition is named by its section");
                require(!definition.category.isEmpty() && !definition.trapOid.isEmpty() &&
                            !definition.display.isEmpty(),
                        "a loaded definition has its required keys");
                require(isKnownSeverity(definition.severity), "a loaded definition has a known severity");
                ++expected.definitions;
            }
        }
        // Either kind of section ends the walk, so a faulty enumeration also keeps later
        // definitions from being counted.
        if (result != trapdef_code::Success) {
            expected.failed = true;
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
    const QString path = writeInput(QStringLiteral("trapdef.ini"), inputBytes(data, size));
    const Expected expected = loadSections(path);

    // Created after loadSections(), so the boxes counted below come from the load under test
    // alone.
    test::ScriptedPresenter quiet;
    CTrapDefArray definitions;
    CTrapEnumArray enumerations;
    const bool loaded = definitions.load(path, enumerations);
    // Enumerations do not count here: a file holding nothing else must fail to load, even though
    // they were read.
    require(loaded == (expected.definitions > 0), "the file loads when it has a definition");
    require(definitions.size() == expected.definitions && enumerations.size() == expected.enumerations,
            "the sections before the first failing one are loaded");
    // A good definition followed by a faulty section gives 1 + 0 = 1 box. A faulty first section
    // gives 1 + 1 = 2, and an empty file 0 + 1 = 1.
    const std::size_t boxes = (expected.failed ? 1 : 0) + (loaded ? 0 : 1);
    require(quiet.boxes.size() == boxes, "a failing section and an empty result are reported once each");
    for (int i = 0; i < definitions.size(); ++i) {
        // Compares the OID and not the address, because two sections may share a trap OID and the
        // lookup may then return the other one.
        const CTrapDef* found = definitions.findByTrapOid(definitions.at(i).trapOid);
        require(found != nullptr && found->trapOid == definitions.at(i).trapOid, "every definition is found");
    }
    return 0;
}
