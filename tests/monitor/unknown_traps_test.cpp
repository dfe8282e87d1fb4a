// The unknown-trap inbox, the storm guard's counting and its trap message, and
// the definition made for an unknown trap, without a network or a window.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string>
#include <vector>

#include "base/data_files.h"
#include "base/unwritable_folder.h"
#include "base/user_data_home.h"
#include "eventlog/log_test_support.h"
#include "events/trap.h"
#include "monitor/definition_writer.h"
#include "monitor/storm_guard.h"
#include "monitor/unknown_traps.h"

namespace vexmon {
namespace {

namespace ber = snmp::test;

// An SNMPv1 enterprise-specific trap becomes a notification OID made of the enterprise, a 0 and
// the specific number, so enterprise 1.3.6.1.4.1.32473 with specific 99 gives this text.
constexpr char kUndefinedOid[] = "1.3.6.1.4.1.32473.0.99";

// Binds a value under arc 7 of the test enterprise: own(2, value) is 1.3.6.1.4.1.32473.7.2. The
// inbox tests and the field lines of a definition expect these OIDs.
ber::Bytes own(smiUINT32 arc, const ber::Bytes& value)
{
    return ber::binding({1, 3, 6, 1, 4, 1, 32473, 7, arc}, value);
}

// Copies the bytes, so the result stays valid after the temporary vector it was made from is gone.
QByteArray bytesOf(const ber::Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// A trap no definition of the fixture has: enterprise 32473, specific 99.
QByteArray undefinedTrap(std::int64_t number, const std::string& text = "Tray 2", const std::string& community = "lab")
{
    // Generic trap 6 means enterprise-specific, which is what makes the specific number count. The
    // three bindings differ in type (integer, octet string, object identifier), so each is turned
    // into text in its own way.
    return bytesOf(ber::message(ber::v1TrapPdu(6, 99,
                                               ber::bindings({own(1, ber::integer(number)), own(2, ber::octets(text)),
                                                              own(3, ber::objectId({1, 3, 6, 1, 4, 1, 32473, 5}))})),
                                0, community));
}

class UnknownTrapTest : public test::LogTestBase {
protected:
    // The message decoded into the decoder as a stored one is.
    void decode(const QByteArray& message, const QString& address = QStringLiteral("192.0.2.7"))
    {
        // A failed ASSERT leaves this helper only; the calling test carries on with whatever the
        // decoder then holds.
        ASSERT_EQ(m_decoder.decodeStoredMessage(m_session, address, message), 0);
    }

    // One decoder serves the whole test and holds the message decoded last. Call decode() first,
    // then record() or fill(), since both read the trap from here.
    CTrapMsg m_decoder{m_config};
};

TEST_F(UnknownTrapTest, TheInboxKeepsSenderTimeCommunityTrapOidAndTheOwnBindingsWithTheirTexts)
{
    // The trap goes from raw bytes through the decoder into the inbox, which both stores it and
    // announces it by signal. The test checks the stored entry, the signal and the one-line text
    // made from the entry.
    UnknownTrapInbox inbox;
    std::vector<QString> announced;
    QObject::connect(&inbox, &UnknownTrapInbox::recorded,
                     [&announced](const UnknownTrap& trap) { announced.push_back(trap.trapOid); });
    // The tab is part of the octet string. The stored value has to keep it, while the one-line
    // text, whose columns are parted by tabs, must not.
    decode(undefinedTrap(4321, "Tray\t2"));
    const QDateTime time(QDate(2024, 5, 6), QTime(7, 8, 9));
    inbox.record(m_decoder, time);

    ASSERT_EQ(inbox.size(), 1);
    const UnknownTrap& trap = inbox.at(0);
    EXPECT_EQ(trap.time, time);
    EXPECT_EQ(trap.address, QStringLiteral("192.0.2.7"));
    EXPECT_EQ(trap.community, QStringLiteral("lab"));
    EXPECT_EQ(trap.trapOid, QLatin1String(kUndefinedOid));
    // sysUpTime.0, snmpTrapOID.0 and snmpTrapEnterprise.0 are the conversion's, not the agent's.
    ASSERT_EQ(trap.bindings.size(), 3U);
    EXPECT_EQ(trap.bindings[0].oid, QStringLiteral("1.3.6.1.4.1.32473.7.1"));
    // Values are kept as display text, so 4321 already has its thousands separator here.
    EXPECT_EQ(trap.bindings[0].value, QStringLiteral("4,321"));
    EXPECT_EQ(trap.bindings[1].value, QStringLiteral("Tray\t2"));
    EXPECT_EQ(trap.bindings[2].value, QStringLiteral("1.3.6.1.4.1.32473.5"));
    // One record() call gives exactly one signal, delivered before the call returns.
    EXPECT_EQ(announced, std::vector<QString>{QLatin1String(kUndefinedOid)});

    // One line, the tab inside the octet string made a space.
    EXPECT_EQ(unknownTrapLine(trap), QStringLiteral("unknown trap\t") + CTrap::dateTimeText(time) +
                                         QStringLiteral("\t192.0.2.7\tlab\t1.3.6.1.4.1.32473.0.99"
                                                        "\t1.3.6.1.4.1.32473.7.1 = 4,321"
                                                        "\t1.3.6.1.4.1.32473.7.2 = Tray 2"
                                                        "\t1.3.6.1.4.1.32473.7.3 = 1.3.6.1.4.1.32473.5"));
}

TEST_F(UnknownTrapTest, TheInboxKeepsTheLastThousandInArrivalOrder)
{
    UnknownTrapInbox inbox;
    // Five more than fit, so the first five messages have to drop out.
    constexpr int kRecorded = UnknownTrapInbox::kCapacity + 5;
    for (int n = 1; n <= kRecorded; ++n) {
        // Each message carries its own number in the first binding, which later tells which
        // arrivals were kept and in what order.
        decode(undefinedTrap(n));
        inbox.record(m_decoder, Clock::now());
    }
    ASSERT_EQ(inbox.size(), UnknownTrapInbox::kCapacity);
    // The total goes on counting when old entries drop out, so it can be larger than size().
    EXPECT_EQ(inbox.total(), static_cast<std::uint64_t>(kRecorded));
    // Messages 1 to 5 are gone: index 0 holds message 6, index 1 message 7, and the last index
    // message 1005.
    EXPECT_EQ(inbox.at(0).bindings[0].value, QStringLiteral("6"));
    EXPECT_EQ(inbox.at(1).bindings[0].value, QStringLiteral("7"));
    EXPECT_EQ(inbox.at(UnknownTrapInbox::kCapacity - 1).bindings[0].value, QStringLiteral("1,005"));

    // Clearing empties the list and also starts the total again from zero.
    inbox.clear();
    EXPECT_EQ(inbox.size(), 0);
    EXPECT_EQ(inbox.total(), 0U);
}

// ---- The storm guard ------------------------------------------------------------------------

struct Arrival {
    const char* address;
    // The time is handed to the guard by its caller, so a test can step through seconds without
    // waiting.
    qint64 ms;
};

struct StormCase {
    const char* name;
    // Traps let through per sender and second; 0 switches the guard off and lets everything
    // through.
    int limit;
    std::vector<Arrival> arrivals;
    // Positions in arrivals that must be admitted; every other arrival must be counted as
    // suppressed.
    std::vector<int> admittedIndexes;
};

class StormGuardCases : public ::testing::TestWithParam<StormCase> {};

TEST_P(StormGuardCases, AdmitsUpToTheLimitPerSenderAndSecond)
{
    const StormCase& c = GetParam();
    StormGuard guard;
    guard.setLimit(c.limit);
    std::vector<int> admitted;
    for (std::size_t i = 0; i < c.arrivals.size(); ++i) {
        // The community is the same throughout, so only the address and the time can make a
        // difference here.
        if (guard.admit(QLatin1String(c.arrivals[i].address), QStringLiteral("public"), c.arrivals[i].ms))
            admitted.push_back(static_cast<int>(i));
    }
    EXPECT_EQ(admitted, c.admittedIndexes);
    // What was not admitted must have been counted: four arrivals with two admitted leave two
    // suppressed.
    EXPECT_EQ(guard.suppressedTotal(), c.arrivals.size() - c.admittedIndexes.size());
}

// Seconds begin at multiples of 1000 ms, not at a sender's first trap. With limit 1, the trap at
// 500 uses up the first second, 999 is held, 1000 is admitted although only 500 ms have passed,
// and 1001 is held again. In the last case a and b are each held on their second trap, while c
// still has its own count.
INSTANTIATE_TEST_SUITE_P(
    Cases, StormGuardCases,
    ::testing::Values(
        StormCase{"off", 0, {{"a", 0}, {"a", 1}, {"a", 2}}, {0, 1, 2}},
        StormCase{"limit within one second", 2, {{"a", 0}, {"a", 10}, {"a", 20}, {"a", 999}}, {0, 1}},
        StormCase{"a new second starts a new count", 1, {{"a", 500}, {"a", 999}, {"a", 1000}, {"a", 1001}}, {0, 2}},
        StormCase{"senders are counted apart", 1, {{"a", 0}, {"b", 1}, {"a", 2}, {"b", 3}, {"c", 4}}, {0, 1, 4}}),
    [](const ::testing::TestParamInfo<StormCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in the name of a parameterized
        // test, so the spaces of the readable case name are replaced.
        std::string name = info.param.name;
        for (char& c : name) {
            if (c == ' ') c = '_';
        }
        return name;
    });

TEST(StormGuardTest, ReportsWhatEachStormHeldBackUntilASecondPassesWithNothingHeld)
{
    StormGuard guard;
    guard.setLimit(3);
    const QString a = QStringLiteral("127.0.0.1");
    const QString b = QStringLiteral("127.0.0.2");
    for (int i = 0; i < 10; ++i) guard.admit(a, QStringLiteral("one"), 100 + i);  // 7 held
    for (int i = 0; i < 3; ++i) guard.admit(b, QStringLiteral("two"), 200 + i);   // at the limit, none held
    EXPECT_TRUE(guard.storming());

    // Once a second: the first report tells what the storm held back so far.
    std::vector<StormReport> reports = guard.takeReports(1100);
    // Sender b used its three admissions but had nothing held back, so only sender a is reported.
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_EQ(reports[0].address, a);
    EXPECT_EQ(reports[0].community, QStringLiteral("one"));
    EXPECT_EQ(reports[0].suppressed, 7U);
    // The last trap held came at 109, which is 991 ms before this call, so the storm still counts
    // as running.
    EXPECT_TRUE(guard.storming());
    // A second with nothing held: the storm has ended, and nothing is left to report.
    EXPECT_TRUE(guard.takeReports(2100).empty());
    EXPECT_FALSE(guard.storming());

    // A storm over several seconds: a report each second, the last one when it ends.
    for (int i = 0; i < 5; ++i) guard.admit(a, QStringLiteral("one"), 3000 + i);  // 2 held
    // Only what was held since the previous report is told: five traps from 3000 on, three
    // admitted, two held.
    reports = guard.takeReports(3500);
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_EQ(reports[0].suppressed, 2U);
    for (int i = 0; i < 4; ++i) guard.admit(a, QStringLiteral("one"), 3600 + i);  // 4 held: the second's 3 are used
    // The last trap held came at 3603, now 1097 ms ago. The call therefore returns the remaining
    // count and ends the storm at the same time.
    reports = guard.takeReports(4700);
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_EQ(reports[0].suppressed, 4U);
    EXPECT_FALSE(guard.storming());
    // The sum of all three reports, 7 + 2 + 4. Taking a report does not lower the total.
    EXPECT_EQ(guard.suppressedTotal(), 13U);
}

TEST(StormGuardTest, AFullTableMakesRoomByTheSenderSeenLongestAgo)
{
    StormGuard guard;
    guard.setLimit(1);
    // Fills the table with senders one second apart. Each uses its single admission, and sender 0
    // becomes the one seen longest ago.
    for (std::size_t i = 0; i < StormGuard::kSenders; ++i) {
        EXPECT_TRUE(guard.admit(QString::number(i), {}, static_cast<qint64>(i) * 1000));
    }
    // Sender 0 gave way to the new one, so it starts a fresh count; the newest keeps its count.
    EXPECT_TRUE(guard.admit(QStringLiteral("new"), {}, 100000));
    EXPECT_TRUE(guard.admit(QStringLiteral("0"), {}, static_cast<qint64>(StormGuard::kSenders - 1) * 1000));
    // This is the same second in which the last sender used its one admission. It is refused only
    // while its count is still in the table; a sender the table had dropped would be admitted.
    EXPECT_FALSE(guard.admit(QString::number(StormGuard::kSenders - 1), {},
                             static_cast<qint64>(StormGuard::kSenders - 1) * 1000));
}

// The storm message is an SNMPv1 trap that the sample definitions turn into the summary event.
TEST_F(UnknownTrapTest, TheStormMessageIsBuiltIntoItsSampleDefinitionsEvent)
{
    // A configuration of its own, loaded from the sample data, so the fixture's definitions play
    // no part. It is declared before the receiver and the event, which work with its definitions,
    // and so outlives them.
    CConfig sample;
    ASSERT_TRUE(sample.TrapDefs.load(QStringLiteral(VEXMON_SOURCE_DATA_DIR "/trapdef.ini"), sample.TrapEnums));
    // Kept as a pointer because the check on the event below is for this very object, not for an
    // equal copy.
    const CTrapDef* definition = sample.TrapDefs.findByTrapOid(QLatin1String(kStormTrapOid));
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(definition->severity, SeverityWarning);

    CTrapMsg receiver(sample);
    CTrap event;
    const StormReport report{QStringLiteral("192.0.2.9"), QStringLiteral("lab"), 1234};
    const QDateTime time(QDate(2024, 5, 6), QTime(7, 8, 9));
    // The decoding needs an engine session; the receiver is not open, so the test's session stands in.
    const QByteArray message = stormTrapMessage(report);
    ASSERT_EQ(receiver.decodeStoredMessage(m_session, report.address, message), 0);
    // Passing the message makes the event keep the raw bytes, which the last check compares.
    ASSERT_EQ(event.fill(receiver, time, QStringLiteral("Printer 9"), &message), 0);
    EXPECT_EQ(event.definition, definition);
    // The count went through the trap as a number and comes back as display text, 1234 as 1,234.
    EXPECT_EQ(event.description, QStringLiteral("Storm from 192.0.2.9: 1,234 traps suppressed"));
    EXPECT_EQ(event.severityText, QStringLiteral("Warning"));
    EXPECT_EQ(event.community, QStringLiteral("lab"));
    EXPECT_EQ(event.address, QStringLiteral("192.0.2.9"));
    EXPECT_EQ(event.rawMessage, message);
}

// ---- A definition for an unknown trap -------------------------------------------------------

class DefinitionWriterTest : public UnknownTrapTest {
protected:
    // The base class has to run first, since the trapdef.ini read here must already exist. Were
    // the original empty, the later checks for an unchanged file would prove little, so that stops
    // the test.
    void SetUp() override
    {
        UnknownTrapTest::SetUp();
        m_path = path(QStringLiteral("trapdef.ini"));
        m_original = test::readFile(m_path);
        ASSERT_FALSE(m_original.isEmpty());
    }

    // Takes the way a real trap takes, through decoder and inbox, and returns a copy because the
    // inbox ends with the call. As a side effect m_decoder holds this message afterwards, so a
    // test that wants another trap must decode it after calling this.
    UnknownTrap unknownTrap()
    {
        UnknownTrapInbox inbox;
        decode(undefinedTrap(5));
        inbox.record(m_decoder, Clock::now());
        return inbox.at(0);
    }

    // The files of the folder but the settings.
    QStringList files() const
    {
        // Hidden files are included so that a leftover temporary file would show up. Folders are
        // not listed, which lets tests create some beside the definitions file.
        QStringList names = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(QStringLiteral("settings.ini"));
        return names;
    }

    QString m_path;
    // The bytes of trapdef.ini before the test touches it, for comparing after a save or a
    // refusal.
    QByteArray m_original;
};

// Each binding gives one field line and one placeholder of the same number in the display text, so
// three bindings lead to %1, %2 and %3. The trap's values do not go into the section; only its
// OIDs and its sender do.
TEST_F(DefinitionWriterTest, TheSectionNamesTheOidAndEveryBinding)
{
    EXPECT_EQ(definitionSection(unknownTrap()), QStringLiteral("[Unknown 1.3.6.1.4.1.32473.0.99]\n"
                                                               "category = Unknown\n"
                                                               "trapoid = 1.3.6.1.4.1.32473.0.99\n"
                                                               "severity = Warning\n"
                                                               "display = Trap %0: %1, %2, %3\n"
                                                               "help = Made from a trap that 192.0.2.7 sent.\n"
                                                               "field.1 = 1.3.6.1.4.1.32473.7.1\n"
                                                               "field.2 = 1.3.6.1.4.1.32473.7.2\n"
                                                               "field.3 = 1.3.6.1.4.1.32473.7.3\n"));
}

TEST_F(DefinitionWriterTest, ASavedDefinitionIsInTheFileAndTurnsTheTrapIntoAnEvent)
{
    const int before = m_config.TrapDefs.size();
    QString text = definitionSection(unknownTrap());
    // Stands in for a user's edit. The placeholders are used in reverse order, so the text shows
    // that they follow the field number and not their position.
    text.replace(QStringLiteral("display = Trap %0: %1, %2, %3"), QStringLiteral("display = Tray %2 count %1"));
    QString error;
    // A successful save changes two things together, the file and the loaded definitions passed
    // in, so the trap is known without a restart.
    ASSERT_EQ(saveDefinition(m_path, text, m_config.TrapDefs, error), DefinitionSave::Saved) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());

    EXPECT_EQ(test::readFile(definitionBackupPath(m_path)), m_original);
    // The new section goes to the end after one added newline, and the earlier bytes stay as they
    // were.
    EXPECT_EQ(test::readFile(m_path), m_original + '\n' + text.toUtf8());
    EXPECT_EQ(files(), (QStringList{QStringLiteral("trapdef.ini"), QStringLiteral("trapdef.ini.bak")}));
    // The earlier definitions are the same objects: events built before keep theirs.
    ASSERT_EQ(m_config.TrapDefs.size(), before + 1);
    EXPECT_EQ(m_config.TrapDefs.findByTrapOid(QStringLiteral("1.3.6.1.6.3.1.1.5.3")), &m_config.TrapDefs.at(1));

    // Decoded after the save and after unknownTrap(), so the decoder now holds number 7. In the
    // expected text the first Tray is the display's own word, %2 gives Tray 2 and %1 gives 7.
    decode(undefinedTrap(7));
    CTrap event;
    ASSERT_EQ(event.fill(m_decoder, Clock::now(), QStringLiteral("Printer")), 0);
    EXPECT_EQ(event.description, QStringLiteral("Tray Tray 2 count 7"));
    EXPECT_EQ(event.severityText, QStringLiteral("Warning"));
    ASSERT_NE(event.definition, nullptr);
    EXPECT_EQ(event.definition->category, QStringLiteral("Unknown"));
    EXPECT_EQ(event.definition->fieldName(2), QStringLiteral("1.3.6.1.4.1.32473.7.2"));

    // The saved file loads as a whole, as the next start reads it.
    CConfig reloaded;
    ASSERT_TRUE(reloaded.TrapDefs.load(m_path, reloaded.TrapEnums));
    EXPECT_NE(reloaded.TrapDefs.findByTrapOid(QLatin1String(kUndefinedOid)), nullptr);
    EXPECT_TRUE(m_presenter.boxes.empty());
}

struct RefusedCase {
    const char* name;
    const char* text;
    DefinitionSave result;
    // Only part of the message is compared, enough to tell which rule refused the text or which
    // section it names.
    const char* errorPart;
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second testing::Test
// base beside the one the fixture already has.
class RefusedDefinitionTest : public DefinitionWriterTest, public ::testing::WithParamInterface<RefusedCase> {};

// Whatever the reason for refusing, the file, the folder and the loaded definitions must all be as
// before, with no backup left behind.
TEST_P(RefusedDefinitionTest, ChangesNothing)
{
    const RefusedCase& c = GetParam();
    const int before = m_config.TrapDefs.size();
    QString error;
    EXPECT_EQ(saveDefinition(m_path, QString::fromUtf8(c.text), m_config.TrapDefs, error), c.result);
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.errorPart))) << error.toStdString();
    EXPECT_EQ(test::readFile(m_path), m_original);
    EXPECT_EQ(files(), QStringList{QStringLiteral("trapdef.ini")});
    EXPECT_EQ(m_config.TrapDefs.size(), before);
    EXPECT_EQ(m_config.TrapDefs.findByTrapOid(QLatin1String(kUndefinedOid)), nullptr);
    // The refusal is the caller's to show; the check itself shows nothing.
    EXPECT_TRUE(m_presenter.boxes.empty());
}

// The cases cover text that fails to load, text that is not one definition, and clashes with
// existing ones. An empty second section such as [Other] is already one too many. Names clash
// regardless of case: [paper out] is refused, and the message gives the file's spelling, [Paper
// Out]. The same section is named when only the trap OID is already in use.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedDefinitionTest,
    ::testing::Values(
        RefusedCase{"severity the loader does not know",
                    "[New]\ncategory = Unknown\ntrapoid = 1.3.6.1.4.1.32473.0.99\nseverity = Severe\ndisplay = x\n",
                    DefinitionSave::WouldNotLoad, "Section = New"},
        RefusedCase{"no display", "[New]\ncategory = Unknown\ntrapoid = 1.3.6.1.4.1.32473.0.99\n",
                    DefinitionSave::WouldNotLoad, "Section = New"},
        RefusedCase{"unknown key", "[New]\ncategory = U\ntrapoid = 1.3.6.1.4.1.32473.0.99\ndisplay = x\ncolour = red\n",
                    DefinitionSave::WouldNotLoad, "Section = New"},
        RefusedCase{"two sections", "[New]\ncategory = U\ntrapoid = 1.3.6.1.4.1.32473.0.99\ndisplay = x\n[Other]\n",
                    DefinitionSave::NotOneSection, "one event definition"},
        RefusedCase{"a key before the header", "category = U\n[New]\ntrapoid = 1.3.6.1.4.1.32473.0.99\ndisplay = x\n",
                    DefinitionSave::NotOneSection, "one event definition"},
        RefusedCase{"a name of value labels", "[1.3.6.1]\nOnline = 1\n", DefinitionSave::NotOneSection,
                    "does not begin with a digit"},
        RefusedCase{"a name the file has", "[paper out]\ncategory = U\ntrapoid = 1.3.6.1.4.1.32473.0.99\ndisplay = x\n",
                    DefinitionSave::NameTaken, "[Paper Out]"},
        RefusedCase{"a trap OID that has a definition",
                    "[New]\ncategory = U\ntrapoid = 1.3.6.1.4.1.32473.0.12\ndisplay = x\n",
                    DefinitionSave::TrapOidTaken, "[Paper Out]"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) {
        std::string name = info.param.name;
        for (char& c : name) {
            if (c == ' ') c = '_';
        }
        return name;
    });

TEST_F(DefinitionWriterTest, ASaveThatCannotWriteTheBackupChangesNothing)
{
    // A folder where the backup would go: it cannot be replaced by a file, whoever runs the test.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("trapdef.ini.bak")));
    QString error;
    // Without a backup the definitions file itself must not be touched, so the save stops at this
    // point.
    EXPECT_EQ(saveDefinition(m_path, definitionSection(unknownTrap()), m_config.TrapDefs, error),
              DefinitionSave::CannotWrite);
    EXPECT_TRUE(error.contains(QStringLiteral("backup"))) << error.toStdString();
    EXPECT_EQ(test::readFile(m_path), m_original);
    // The blocking folder does not appear, as files() lists files only.
    EXPECT_EQ(files(), QStringList{QStringLiteral("trapdef.ini")});
    EXPECT_EQ(m_config.TrapDefs.findByTrapOid(QLatin1String(kUndefinedOid)), nullptr);
}

TEST_F(DefinitionWriterTest, ASaveIntoAFolderThatCannotBeWrittenChangesNothing)
{
    QString error;
    // Starts with the value the test must not end with, so the check below passes only if the save
    // really returned a failure.
    DefinitionSave result = DefinitionSave::Saved;
    {
        // The block ends the lock before the checks below and before the fixture clears its
        // folder.
        const test::UnwritableFolder locked(m_dir.path());
        if (!locked.ready()) GTEST_SKIP() << locked.why();
        result = saveDefinition(m_path, definitionSection(unknownTrap()), m_config.TrapDefs, error);
    }
    EXPECT_EQ(result, DefinitionSave::CannotWrite);
    EXPECT_TRUE(error.contains(m_dir.path())) << error.toStdString();
    EXPECT_EQ(test::readFile(m_path), m_original);
    EXPECT_EQ(m_config.TrapDefs.findByTrapOid(QLatin1String(kUndefinedOid)), nullptr);
}

// An installed program's shipped file is read-only: a new definition goes into
// the user's own trapdef.ini in the user's data folder, made with its folder at
// the first save, and the next start reads it over the shipped file.
TEST_F(DefinitionWriterTest, TheFirstSaveMakesTheUsersOwnFileAndLeavesTheShippedOneAlone)
{
    // Moves the user's data folder into the test's temporary one. It has to come before
    // userDataFile(), which works out the path from it.
    const test::UserDataHome home(m_dir.filePath(QStringLiteral("home")));
    const QString userPath = userDataFile(QStringLiteral("trapdef.ini"));
    // Stops the test before anything is written if the path should lie outside the temporary
    // folder.
    ASSERT_TRUE(userPath.startsWith(m_dir.filePath(QStringLiteral("home/")))) << userPath.toStdString();
    ASSERT_FALSE(QFileInfo::exists(QFileInfo(userPath).path()));

    const QString text = definitionSection(unknownTrap());
    QString error;
    ASSERT_EQ(saveDefinition(userPath, text, m_config.TrapDefs, error), DefinitionSave::Saved) << error.toStdString();
    // The same rule as for an existing file, applied to empty content: a newline, then the
    // section.
    EXPECT_EQ(test::readFile(userPath), '\n' + text.toUtf8());
    // There was no earlier file, so there is nothing to back up.
    EXPECT_FALSE(QFileInfo::exists(definitionBackupPath(userPath)));
    EXPECT_EQ(test::readFile(m_path), m_original);
    EXPECT_EQ(files(), QStringList{QStringLiteral("trapdef.ini")});
    EXPECT_NE(m_config.TrapDefs.findByTrapOid(QLatin1String(kUndefinedOid)), nullptr);

    CConfig reloaded;
    // Reads the shipped file and then the user's, as a start does. The result must have as many
    // definitions as the live table that the save extended.
    ASSERT_TRUE(reloaded.TrapDefs.load(m_path, userPath, reloaded.TrapEnums));
    EXPECT_EQ(reloaded.TrapDefs.size(), m_config.TrapDefs.size());
    EXPECT_NE(reloaded.TrapDefs.findByTrapOid(QLatin1String(kUndefinedOid)), nullptr);
    EXPECT_TRUE(m_presenter.boxes.empty());

    // A shipped definition's name is taken even though the user's file lacks it.
    const int before = m_config.TrapDefs.size();
    // The clash is found in the loaded definitions, not in the file being written. The trap OID
    // ends in 98, unlike the one just saved, so the name is what gets refused.
    EXPECT_EQ(
        saveDefinition(userPath,
                       QStringLiteral("[Paper Out]\ncategory = U\ntrapoid = 1.3.6.1.4.1.32473.0.98\ndisplay = x\n"),
                       m_config.TrapDefs, error),
        DefinitionSave::NameTaken);
    EXPECT_EQ(m_config.TrapDefs.size(), before);
}

TEST_F(DefinitionWriterTest, AnEarlierSectionThatFailsStopsTheNewOneFromLoading)
{
    // The broken section is put into the file only; the loaded definitions know nothing of it.
    test::writeFile(m_path, m_original + "\n[Broken]\ncategory = U\ntrapoid = 1.2\nseverity = loud\ndisplay = x\n");
    const QByteArray broken = test::readFile(m_path);
    QString error;
    // The check covers the whole file with the new section added, because an earlier error would
    // keep the new section from loading at the next start. The message therefore names Broken and
    // not the new section.
    EXPECT_EQ(saveDefinition(m_path, definitionSection(unknownTrap()), m_config.TrapDefs, error),
              DefinitionSave::WouldNotLoad);
    EXPECT_TRUE(error.contains(QStringLiteral("Section = Broken"))) << error.toStdString();
    EXPECT_EQ(test::readFile(m_path), broken);
    EXPECT_EQ(files(), QStringList{QStringLiteral("trapdef.ini")});
}

}  // namespace
}  // namespace vexmon
