// The settings object against an INI store: defaults, list end rules, round
// trips, wrong-typed values, and the load of the definition files.
#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>

#include <ctime>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/date_time_forms.h"
#include "base/scripted_presenter.h"
#include "base/settings_store.h"
#include "config/config.h"

// Readable failures: gtest finds this by argument-dependent lookup.
void PrintTo(const QDateTime& time, std::ostream* out)
{
    *out << time.toString(Qt::ISODateWithMs).toStdString();
}

namespace vexmon {
namespace {

using test::ScriptedPresenter;

// Every test in the fixture loads at this frozen moment, so a value that falls back to the load
// time can be compared exactly. It has whole seconds because the stored time text carries no
// milliseconds.
const QDateTime kFixedNow(QDate(2023, 11, 14), QTime(9, 30, 15));

// Each test gets its own folder and INI store, a fixed clock and the en_US locale. Tests put raw
// values in with set() or storeOnly(), or call save(), and then read through loaded(), whose new
// CConfig can only know what the store gave it.
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but gtest still runs TearDown().
        ASSERT_TRUE(m_dir.isValid());
        // The path has to be set first, because openSettingsStore() takes no argument and opens
        // whichever file is current.
        setSettingsFile(m_dir.filePath(QStringLiteral("settings.ini")));
        m_store = openSettingsStore();
        Clock::setFixed(kFixedNow);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override
    {
        // The clock, the default locale and the settings path are shared by the whole process, so
        // a value left behind would reach later tests. Some tests change the locale in a loop and
        // rely on this reset.
        Clock::setFixed(QDateTime());
        QLocale::setDefault(QLocale::system());
        setSettingsFile(QString());
    }

    // Takes a full key such as "View/CacheLimit", where the slash separates group and name. It
    // leaves other keys alone, unlike storeOnly(), and loaded() sees the value without a sync()
    // because both use the same QSettings object.
    void set(const char* key, const QVariant& value) { m_store->setValue(QString::fromLatin1(key), value); }

    // Only these values, each key under every one of the groups.
    void storeOnly(std::initializer_list<const char*> groups,
                   const std::vector<std::pair<const char*, const char*>>& values)
    {
        // Table tests call this once per row; without the clear, a longer list from one row would
        // fill the gaps the next row depends on.
        m_store->clear();
        for (const char* group : groups) {
            for (const auto& [key, value] : values) {
                m_store->setValue(QString::fromLatin1(group) + QLatin1Char('/') + QString::fromLatin1(key),
                                  QString::fromUtf8(value));
            }
        }
    }

    // Runs loadSettings() only, so no definition files are needed. A test that expects a warning
    // must have its ScriptedPresenter in place before calling this.
    CConfig loaded() const
    {
        CConfig config;
        config.loadSettings(*m_store);
        return config;
    }

    QString writeFile(const char* name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        // EXPECT rather than ASSERT, because gtest's fatal checks only work in functions that
        // return void. The file is closed, and so flushed, when it goes out of scope, before the
        // caller uses the path.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    // Declared before m_store so that it is destroyed after it: QSettings writes pending changes
    // in its destructor, and the folder must still exist then.
    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_store;
};

// A list as it stands in the settings: its keys within each group, and what loads.
struct StoredListCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> values;
    // Compared in order and by count, so an empty string in it is a real entry and not the same as
    // no entry.
    QStringList expected;
};

// Every integer value of the settings object with its name and fresh default.
struct IntField {
    const char* key;
    // A member pointer lets one loop read or write any of the fields, as config.*f.field.
    int CConfig::*field;
    int defaultValue;
};

// The defaults, wrong-type and round-trip tests all walk this table, so a new integer setting
// needs a row here to be covered by them.
const IntField kIntFields[] = {
    {"Preferences/SoundSeverity", &CConfig::SoundSeverity, 1},
    {"Preferences/ForegroundSeverity", &CConfig::ForegroundSeverity, 0},
    {"Preferences/SystemTray", &CConfig::SystemTray, 1},
    {"Preferences/DiscoveryMode", &CConfig::DiscoveryMode, 0},
    {"Preferences/ResolveFQDN", &CConfig::ResolveFQDN, 0},
    {"Preferences/Protocol", &CConfig::Protocol, 0},
    {"Access/AcceptV2c", &CConfig::AcceptV2c, 0},
    {"Logging/LogMode", &CConfig::LogMode, 1},
    {"Logging/OverwriteSize", &CConfig::OverwriteSize, 128},
    {"Logging/OverwriteDays", &CConfig::OverwriteDays, 30},
    {"Logging/RollPeriod", &CConfig::RollPeriod, 2},
    {"Logging/LogRollSize", &CConfig::LogRollSize, 128},
    {"Logging/LoadEventLog", &CConfig::LoadEventLog, 1},
    {"View/CacheLimit", &CConfig::CacheLimit, 10000},
    {"View/EventLimit", &CConfig::EventLimit, 500},
    {"View/ShowNotes", &CConfig::ShowNotes, 1},
    {"Report/ReportSelection", &CConfig::ReportSelection, 0},
    {"General/LogSelectionMethod", &CConfig::LogSelectionMethod, 0},
    {"General/ViewSelectionMethod", &CConfig::ViewSelectionMethod, 0},
    {"General/ReportSelectionMethod", &CConfig::ReportSelectionMethod, 0},
    {"Traps/CategorySelection", &CConfig::CategorySelection, 0},
};

// The flags sit one level down, in a TimeWindow inside CConfig, so reaching one takes two member
// pointers: the row "View/LastEvent" leads to config.View.LastEvent.
struct TimeFlag {
    const char* key;
    CConfig::TimeWindow CConfig::*window;
    int CConfig::TimeWindow::*flag;
};

// A flag of 1 leaves that end of the window open; 0 makes the stored start or end time the bound.
const TimeFlag kTimeFlags[] = {
    {"View/FirstEvent", &CConfig::View, &CConfig::TimeWindow::FirstEvent},
    {"View/LastEvent", &CConfig::View, &CConfig::TimeWindow::LastEvent},
    {"Report/FirstEvent", &CConfig::Report, &CConfig::TimeWindow::FirstEvent},
    {"Report/LastEvent", &CConfig::Report, &CConfig::TimeWindow::LastEvent},
};

// Every integer value at its default, both windows open.
void expectNumberDefaults(const CConfig& config)
{
    for (const IntField& f : kIntFields) {
        SCOPED_TRACE(f.key);
        EXPECT_EQ(config.*f.field, f.defaultValue);
    }
    for (const TimeFlag& t : kTimeFlags) {
        SCOPED_TRACE(t.key);
        // The dot binds tighter than .*, and .* groups from the left, so this reads as
        // (config.*(t.window)).*(t.flag) and needs no parentheses.
        EXPECT_EQ(config.*t.window.*t.flag, 1);
    }
}

TEST_F(ConfigTest, FreshStoreGivesTheDefaults)
{
    const CConfig config = loaded();
    expectNumberDefaults(config);
    for (const QDateTime& time :
         {config.View.StartTime, config.View.EndTime, config.Report.StartTime, config.Report.EndTime}) {
        // With no time stored, both ends of both windows take the load time, which the fixed clock
        // makes predictable.
        EXPECT_EQ(time, kFixedNow);
    }
    EXPECT_EQ(config.LogFileDirectory, defaultLogDirectory());
    EXPECT_TRUE(config.ReportFiles.isEmpty());
    EXPECT_TRUE(config.ReportDirs.isEmpty());
    EXPECT_TRUE(config.LogCommunity.names.isEmpty());
    EXPECT_TRUE(config.ViewCommunity.names.isEmpty());
    EXPECT_TRUE(config.ReportCommunity.names.isEmpty());
    EXPECT_EQ(config.Devices.GetSize(), 0);
    // Filling in defaults does not count as a change by the user.
    EXPECT_FALSE(config.Modified);
}

// An unreadable value must give the field's own default, not 0 and not a part of the text. The
// cases after the loops replace three of the values: a list where a number belongs, digits split
// by a blank, and 99999999999, which is beyond the 32-bit limit of 2147483647 and must give 500,
// not a truncated number.
TEST_F(ConfigTest, WrongTypedValuesFallBackToTheDefaults)
{
    for (const IntField& f : kIntFields) {
        set(f.key, QStringLiteral("twelve"));
    }
    for (const TimeFlag& t : kTimeFlags) {
        set(t.key, QStringLiteral("0x"));
    }
    set("Logging/OverwriteDays", QStringList{QStringLiteral("3"), QStringLiteral("4")});
    set("View/CacheLimit", QStringLiteral("12 34"));
    set("View/EventLimit", QStringLiteral("99999999999"));

    expectNumberDefaults(loaded());
}

TEST_F(ConfigTest, IndexedListsStopAtTheFirstMissingOrEmptyValue)
{
    // Loading counts up from key 0 and stops at the first key that is missing or empty. With keys
    // 0 and 2 stored, key 1 is missing, so only /a/Event1.log loads and key 2 is never reached.
    const StoredListCase kCases[] = {
        {"gap after the first", {{"0", "/a/Event1.log"}, {"2", "/a/Event3.log"}}, {"/a/Event1.log"}},
        {"empty first value", {{"0", ""}, {"1", "/a/Event2.log"}}, {}},
        {"no index 0", {{"1", "/a/Event2.log"}}, {}},
        {"three in a row", {{"0", "a"}, {"1", "b"}, {"2", "c"}}, {"a", "b", "c"}},
    };
    for (const StoredListCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Both lists follow the same end rule, so each row is stored under both groups and checked
        // twice.
        storeOnly({"ReportFiles", "ReportDirs"}, c.values);
        const CConfig config = loaded();
        EXPECT_EQ(config.ReportFiles, c.expected);
        EXPECT_EQ(config.ReportDirs, c.expected);
    }
}

TEST_F(ConfigTest, CommunityListsEndAtTheMarkerOrAMissingValue)
{
    // Unlike the file lists, an empty value here is a valid community name and cannot end the
    // list; only a missing key or the marker text does. With Name0 "public", Name1 the marker and
    // Name2 "x", the result is just "public". Names that differ only in case stay separate
    // entries.
    const StoredListCase kCases[] = {
        {"empty value is a name", {{"Name0", "public"}, {"Name1", ""}, {"Name2", "quibro"}}, {"public", "", "quibro"}},
        {"gap ends the list", {{"Name0", "public"}, {"Name2", "quibro"}}, {"public"}},
        {"stored end marker", {{"Name0", "public"}, {"Name1", ".:@END-OF-LIST@:."}, {"Name2", "x"}}, {"public"}},
        {"case matters", {{"Name0", "Public"}, {"Name1", "public"}}, {"Public", "public"}},
    };
    for (const StoredListCase& c : kCases) {
        SCOPED_TRACE(c.name);
        storeOnly({"LogCommunity", "ViewCommunity", "ReportCommunity"}, c.values);
        const CConfig config = loaded();
        EXPECT_EQ(config.LogCommunity.names, c.expected);
        EXPECT_EQ(config.ViewCommunity.names, c.expected);
        EXPECT_EQ(config.ReportCommunity.names, c.expected);
    }
}

TEST_F(ConfigTest, SavingShorterListsLeavesNoStaleEntries)
{
    set("ViewCommunity/Name0", QStringLiteral("old0"));
    set("ViewCommunity/Name1", QStringLiteral("old1"));
    set("ReportDirs/0", QStringLiteral("/old/a"));
    set("ReportDirs/1", QStringLiteral("/old/b"));
    CConfig config = loaded();
    config.ViewCommunity.names.clear();
    // One entry replaces two. If the old key 1 stayed in the store, the next load would count past
    // "/new" and bring back "/old/b".
    config.ReportDirs = QStringList{QStringLiteral("/new")};
    config.save(*m_store);

    m_store->beginGroup(QStringLiteral("ViewCommunity"));
    // An emptied list leaves no keys in its group at all, not even an end marker.
    EXPECT_TRUE(m_store->allKeys().isEmpty());
    // The group has to be closed before loaded() runs, because it reads through the same store and
    // its keys would otherwise be looked up below ViewCommunity.
    m_store->endGroup();
    const CConfig again = loaded();
    EXPECT_TRUE(again.ViewCommunity.names.isEmpty());
    EXPECT_EQ(again.ReportDirs, QStringList{QStringLiteral("/new")});
}

TEST_F(ConfigTest, EveryValueSurvivesSaveAndLoad)
{
    CConfig config = loaded();
    int value = 40;
    for (const IntField& f : kIntFields) {
        config.*f.field = ++value;
    }
    // Choices, each other than its default (numbers beyond them are clamped on loading).
    config.LogMode = 2;
    config.RollPeriod = 1;
    config.View.FirstEvent = 0;
    config.View.LastEvent = 0;
    config.Report.FirstEvent = 0;
    // One flag of the four stays open, so the two windows and their two ends do not all carry the
    // same value.
    config.Report.LastEvent = 1;
    config.View.StartTime = QDateTime(QDate(2021, 1, 2), QTime(3, 4, 5));
    config.View.EndTime = QDateTime(QDate(2021, 12, 31), QTime(23, 59, 59));
    // A leap day at exactly midnight: neither the date nor the zero time may be lost or taken for
    // a missing value.
    config.Report.StartTime = QDateTime(QDate(2020, 2, 29), QTime(0, 0, 0));
    config.Report.EndTime = QDateTime(QDate(2022, 7, 4), QTime(12, 0, 1));
    // Commas and quotes have a meaning of their own in INI values, where a bare comma separates
    // list items. The directory must load as one string.
    config.LogFileDirectory = QStringLiteral("/srv/vexmon, \"logs\"");
    config.ReportFiles = QStringList{QStringLiteral("/a/Event1.log"), QStringLiteral("/a, b/Event2.log")};
    config.ReportDirs = QStringList{QStringLiteral("/b")};
    // The null string stands for an empty community name. It must come back as a second entry;
    // QString compares null and empty as equal, so either form passes.
    config.LogCommunity.names = QStringList{QStringLiteral("public"), QString()};
    config.ViewCommunity.names = QStringList{QStringLiteral("quibro")};
    // The equals sign and the semicolon are INI syntax too, for the key separator and for
    // comments.
    config.ReportCommunity.names = QStringList{QStringLiteral("a=b"), QStringLiteral("semi;colon")};
    config.Devices.Add(CDevice(QStringLiteral("lab"), QStringLiteral("10.0.0.7"), 0x5, kAllPorts, 0, 2));
    config.save(*m_store);

    const CConfig again = loaded();
    for (const IntField& f : kIntFields) {
        SCOPED_TRACE(f.key);
        EXPECT_EQ(again.*f.field, config.*f.field);
    }
    for (const TimeFlag& t : kTimeFlags) {
        SCOPED_TRACE(t.key);
        EXPECT_EQ(again.*t.window.*t.flag, config.*t.window.*t.flag);
    }
    EXPECT_EQ(again.View.StartTime, config.View.StartTime);
    EXPECT_EQ(again.View.EndTime, config.View.EndTime);
    EXPECT_EQ(again.Report.StartTime, config.Report.StartTime);
    EXPECT_EQ(again.Report.EndTime, config.Report.EndTime);
    EXPECT_EQ(again.LogFileDirectory, config.LogFileDirectory);
    EXPECT_EQ(again.ReportFiles, config.ReportFiles);
    EXPECT_EQ(again.ReportDirs, config.ReportDirs);
    EXPECT_EQ(again.LogCommunity.names, config.LogCommunity.names);
    EXPECT_EQ(again.ViewCommunity.names, config.ViewCommunity.names);
    EXPECT_EQ(again.ReportCommunity.names, config.ReportCommunity.names);
    // Fatal, because the next line indexes the first device and must not run on an empty list.
    ASSERT_EQ(again.Devices.GetSize(), 1);
    EXPECT_EQ(again.Devices[0], config.Devices[0]);
}

// A settings file written by hand is plain INI: its [General] section gives the
// selection methods, and saving keeps that one section.
TEST_F(ConfigTest, SelectionMethodsComeFromThePlainGeneralSection)
{
    const QString path = writeFile("plain.ini", "[General]\nLogSelectionMethod=1\nViewSelectionMethod=1\n"
                                                "ReportSelectionMethod=1\n");
    // This test uses its own file. The fixture's m_store stays tied to settings.ini, so the code
    // below works with the local store and does not call loaded().
    setSettingsFile(path);
    const auto store = openSettingsStore();
    CConfig config;
    config.loadSettings(*store);
    EXPECT_EQ(config.LogSelectionMethod, 1);
    EXPECT_EQ(config.ViewSelectionMethod, 1);
    EXPECT_EQ(config.ReportSelectionMethod, 1);

    // The file was written with 1, so a 0 found in it later can only come from save().
    config.ViewSelectionMethod = 0;
    config.save(*store);
    // The file is read back through QFile, past QSettings, so pending changes have to be on disk
    // first.
    store->sync();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    EXPECT_EQ(text.count("[General]"), 1) << text.constData();
    // QSettings keeps keys without a group in [General] and writes a group that is itself named
    // General as [%General]. Saving the methods under such a group would therefore leave two
    // sections, with the hand-written one out of date.
    EXPECT_FALSE(text.contains("[%General]")) << text.constData();
    EXPECT_TRUE(text.contains("ViewSelectionMethod=0")) << text.constData();
}

TEST_F(ConfigTest, StoredTimesAreIsoWhateverTheLocale)
{
    // Single-digit month, day, minute and second show the zero padding, and an afternoon hour
    // shows the 24-hour clock.
    const QDateTime time(QDate(2024, 3, 5), QTime(14, 7, 9));
    for (const QLocale& locale :
         {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::Japanese, QLocale::Japan),
          QLocale(QLocale::English, QLocale::UnitedStates)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        const QString text = CConfig::dateTimeText(time);
        // The same text is expected under each locale, with no zone and no milliseconds, so a file
        // stays readable after the user changes the locale.
        EXPECT_EQ(text, QStringLiteral("2024-03-05T14:07:09"));
        EXPECT_EQ(CConfig::parseDateTimeText(text), time);
    }
}

// Times stored by earlier versions are the locale's long form; they still read.
TEST_F(ConfigTest, EarlierLocaleTimesStillRead)
{
    const QDateTime time(QDate(2024, 3, 5), QTime(14, 7, 9));
    for (const QLocale& locale :
         {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::French, QLocale::France),
          QLocale(QLocale::Japanese, QLocale::Japan), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        // Rebuilds the older text from the locale's own long format. In a Qt format the letter t
        // stands for the time zone; once it is removed, simplified() trims the blank left behind.
        // In en_US this gives "Tuesday, March 5, 2024 2:07:09 PM".
        QString format = locale.dateTimeFormat(QLocale::LongFormat);
        format.remove(QLatin1Char('t'));
        const QString earlier = locale.toString(time, format.simplified());
        // Makes sure the text really has the long form with a month name; a purely numeric text
        // would test a different way of reading.
        ASSERT_TRUE(earlier.contains(locale.monthName(3))) << earlier.toStdString();
        set("View/StartTime", earlier);
        EXPECT_EQ(loaded().View.StartTime, time) << earlier.toStdString();
    }
}

// A zone abbreviation such as IST names several zones and reads back as another
// offset; the stored text is a local time without one.
TEST_F(ConfigTest, StoredTimesDoNotShiftInAZoneWithAnAmbiguousAbbreviation)
{
    const QByteArray previous = qgetenv("TZ");
    // This zone's abbreviation is IST. The tzset() call after it makes the C library take up the
    // new value, and the time, its text and the parsed result are all made while it is in force.
    qputenv("TZ", "Asia/Kolkata");
    ::tzset();
    const QDateTime time(QDate(2024, 3, 5), QTime(14, 7, 9));
    const QString text = CConfig::dateTimeText(time);
    const QDateTime back = CConfig::parseDateTimeText(text);
    qputenv("TZ", previous);
    ::tzset();
    EXPECT_FALSE(text.contains(QLatin1String("IST"))) << text.toStdString();
    EXPECT_EQ(back, time) << text.toStdString();
}

// Each form a stored time may have, read in the locale en_US. A text that none
// of them reads leaves its bound open (the load time in its place) and is told
// once, in one warning that names every such value.
TEST_F(ConfigTest, StoredTimeTexts)
{
    const QDateTime time(QDate(2024, 3, 5), QTime(14, 7, 9));
    struct TimeCase {
        const char* name;
        const char* text;
        QDateTime expected;  // invalid: unreadable
    };
    // An expected value of {} is an invalid QDateTime and selects the unreadable branch below.
    // Seen from the fixed year 2023, "24" is next year and stays in this century, while "99" as
    // 2099 would be 76 years ahead and so becomes 1999.
    const TimeCase kCases[] = {
        {"empty means the load time", "", kFixedNow},
        {"the ISO form", "2024-03-05T14:07:09", time},
        {"the earlier locale form", "Tuesday, March 5, 2024 2:07:09 PM", time},
        {"the event list's form, a two-digit year in this century", "3/5/24 2:07:09 PM", time},
        {"the event list's midnight", "3/5/24 12:00:00 AM", QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {"a two-digit year more than 50 years ahead is of the last century", "3/5/99 2:07:09 PM",
         QDateTime(QDate(1999, 3, 5), QTime(14, 7, 9))},
        {"unparsable", "next Tuesday-ish", {}},
        {"a date without its time", "Tuesday, March 5, 2024", {}},
        {"an impossible date", "2024-02-30T10:00:00", {}},
    };
    for (const TimeCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const bool unreadable = !c.expected.isValid();
        // Both ends are stored as closed. With the default of 1 in place, the test could not see
        // an unreadable time opening its end.
        storeOnly({"View", "Report"}, {{"FirstEvent", "0"}, {"LastEvent", "0"}});
        set("View/StartTime", QString::fromUtf8(c.text));
        set("Report/EndTime", QString::fromUtf8(c.text));
        // Created before the load so that it records the warning, and anew for each row so that
        // the box count starts at zero.
        ScriptedPresenter presenter;
        const CConfig config = loaded();
        EXPECT_EQ(config.View.StartTime, unreadable ? kFixedNow : c.expected);
        EXPECT_EQ(config.Report.EndTime, unreadable ? kFixedNow : c.expected);
        // The flag was stored as 0. A text such as "next Tuesday-ish" turns it into 1, so the
        // unreadable bound does not limit the window to the load time.
        EXPECT_EQ(config.View.FirstEvent, unreadable ? 1 : 0) << "an unreadable start leaves the start open";
        EXPECT_EQ(config.Report.LastEvent, unreadable ? 1 : 0) << "an unreadable end leaves the end open";
        // The ends whose times are simply missing keep their stored 0: a missing time takes the
        // load time quietly, and only an unreadable one opens the window and warns.
        EXPECT_EQ(config.View.LastEvent, 0);
        EXPECT_EQ(config.Report.FirstEvent, 0);
        EXPECT_EQ(config.View.EndTime, kFixedNow);  // missing
        // Two bad values, one in each group, still give a single box. The check is fatal because
        // boxes[0] is read next.
        ASSERT_EQ(presenter.boxes.size(), unreadable ? 1u : 0u);
        if (unreadable) {
            const QString& text = presenter.boxes[0].text;
            EXPECT_TRUE(text.contains(QStringLiteral("[View] StartTime = ") + QString::fromUtf8(c.text)))
                << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("[Report] EndTime = ") + QString::fromUtf8(c.text)))
                << text.toStdString();
            EXPECT_EQ(presenter.boxes[0].style, MB_OK | MB_ICONWARNING);
        }
    }
}

// What a user copies from the event list reads back in each locale, whatever
// the event list shows for it.
TEST_F(ConfigTest, EventListTimesReadInTheirLocale)
{
    for (const QLocale& locale :
         {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedKingdom),
          QLocale(QLocale::Japanese, QLocale::Japan), QLocale::c()}) {
        QLocale::setDefault(locale);
        // One ordinary time and one exact midnight, so that each branch of the text below is used
        // in each locale.
        for (const QDateTime& time :
             {QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)), QDateTime(QDate(2023, 12, 31), QTime(0, 0))}) {
            // Built with the same format functions the event list uses, so the test follows them
            // if they change. At midnight the constant is joined straight to the date, so any
            // separator must be part of it; the other branch adds the blank itself.
            const QString shown =
                locale.toString(time.date(), eventListDateFormat(locale)) +
                (time.time() == QTime(0, 0) ? QString::fromLatin1(kMidnightText)
                                            : u' ' + locale.toString(time.time(), eventListTimeFormat(locale)));
            EXPECT_EQ(CConfig::parseDateTimeText(shown), time)
                << locale.name().toStdString() << ": " << shown.toStdString();
        }
    }
}

// Values that no page could have written come into the pages' ranges.
TEST_F(ConfigTest, OutOfRangeValuesAreClampedWhenLoaded)
{
    struct ClampCase {
        const char* key;
        const char* stored;
        int CConfig::*field;
        int loaded;
    };
    // A readable number outside the range moves to the nearest limit, whereas unreadable text
    // takes the default: a CacheLimit of "0" loads as 1000, but "twelve" loads as 10000. LogMode 4
    // becomes 3 and RollPeriod -7 becomes 0. CategorySelection is held at 0 from below, and 40
    // passes unchanged.
    constexpr ClampCase kCases[] = {
        {"View/CacheLimit", "0", &CConfig::CacheLimit, 1000},
        {"View/CacheLimit", "-5", &CConfig::CacheLimit, 1000},
        {"View/CacheLimit", "2500", &CConfig::CacheLimit, 2500},
        {"Logging/LogMode", "-1", &CConfig::LogMode, 0},
        {"Logging/LogMode", "4", &CConfig::LogMode, 3},
        {"Logging/LogMode", "2", &CConfig::LogMode, 2},
        {"Logging/RollPeriod", "3", &CConfig::RollPeriod, 2},
        {"Logging/RollPeriod", "-7", &CConfig::RollPeriod, 0},
        {"Traps/CategorySelection", "-2", &CConfig::CategorySelection, 0},
        {"Traps/CategorySelection", "40", &CConfig::CategorySelection, 40},
    };
    for (const ClampCase& c : kCases) {
        SCOPED_TRACE(::testing::Message() << c.key << "=" << c.stored);
        m_store->clear();
        set(c.key, QString::fromLatin1(c.stored));
        EXPECT_EQ(loaded().*c.field, c.loaded);
    }
}

// Plain TEST without the fixture, since these functions work on their arguments and need no store,
// clock or locale.
TEST(SettingRangeTest, TypedNumbersAndLogSizes)
{
    struct RangeCase {
        const char* text;
        SettingRange range;
        // No value means the text is refused. Typed input is not moved to the nearest limit as a
        // loaded value is.
        std::optional<int> value;
    };
    // Both limits belong to the range: 64 and 32000 are accepted, 63 and 32001 are not. Blanks
    // around a number are ignored, but "1e3" is not read as 1000.
    const RangeCase kCases[] = {
        {"64", kLogSizeRange, 64},
        {"63", kLogSizeRange, std::nullopt},
        {"32000", kLogSizeRange, 32000},
        {"32001", kLogSizeRange, std::nullopt},
        {" 100 ", kLogSizeRange, 100},
        {"", kLogSizeRange, std::nullopt},
        {"1e3", kLogSizeRange, std::nullopt},
        {"9", kEventLimitRange, std::nullopt},
        {"10", kEventLimitRange, 10},
        {"100001", kCacheLimitRange, std::nullopt},
        {"0", kOverwriteDaysRange, std::nullopt},
        {"10000", kOverwriteDaysRange, 10000},
    };
    for (const RangeCase& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseInRange(QString::fromLatin1(c.text), c.range), c.value);
    }

    struct SizeCase {
        int typed;
        int stored;
    };
    // Sizes go up to the next multiple of 64, and exact multiples stay: 65 becomes 128, 128 stays,
    // 129 becomes 192. The upper limit 32000 is 500 times 64, so rounding 31999 up does not leave
    // the allowed range.
    constexpr SizeCase kSizes[] = {{64, 64}, {65, 128}, {100, 128}, {128, 128}, {129, 192}, {31999, 32000}};
    for (const SizeCase& c : kSizes) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(roundUpLogSize(c.typed), c.stored);
    }
}

// The definition files: trapdef.ini first, rptdef.ini only after it succeeded.
TEST_F(ConfigTest, LoadNeedsBothDefinitionFiles)
{
    const QString trapDef =
        writeFile("trapdef.ini", "[Cold Start]\ncategory = Generic\n"
                                 "trapoid = 1.3.6.1.6.3.1.1.5.1\nseverity = info\ndisplay = Cold start\n");
    const QString reportDef = writeFile("rptdef.ini", "[By Name]\nkey = <EventName>, Event\n");
    // Only a path; the file is never created, so opening it fails.
    const QString missing = m_dir.filePath(QStringLiteral("missing.ini"));

    struct LoadCase {
        const char* name;
        QString trapPath;
        QString reportPath;
        int result;
        int trapDefs;
        int reportDefs;
        std::vector<const char*> boxes;  // beginning of every text shown
    };
    // The result is 1 only if both files load. Without trapdef.ini the report count stays 0
    // although a valid rptdef.ini is given, and only one box appears. Without rptdef.ini the
    // result is 0 too, but the event definition already loaded stays in the object.
    const LoadCase kCases[] = {
        {"both present", trapDef, reportDef, 1, 1, 1, {}},
        {"no trapdef.ini: rptdef.ini is not read", missing, reportDef, 0, 0, 0, {"No event definitions loaded."}},
        {"no rptdef.ini", trapDef, missing, 0, 1, 0, {"No report definitions loaded."}},
    };
    for (const LoadCase& c : kCases) {
        SCOPED_TRACE(c.name);
        ScriptedPresenter presenter;
        CConfig config;
        EXPECT_EQ(config.load(*m_store, c.trapPath, c.reportPath), c.result);
        EXPECT_EQ(config.TrapDefs.size(), c.trapDefs);
        EXPECT_EQ(config.ReportDefs.size(), c.reportDefs);
        // Fatal, because the loop below indexes the recorded boxes by the expected count.
        ASSERT_EQ(presenter.boxes.size(), c.boxes.size());
        for (std::size_t i = 0; i < c.boxes.size(); ++i) {
            EXPECT_TRUE(presenter.boxes[i].text.startsWith(QString::fromUtf8(c.boxes[i])))
                << presenter.boxes[i].text.toStdString();
        }
    }
}

TEST_F(ConfigTest, DefinitionFlagsAreSavedAndLoadedWithTheSettings)
{
    const QString trapDef =
        writeFile("trapdef.ini", "[Link Down]\ncategory = Generic\n"
                                 "trapoid = 1.3.6.1.6.3.1.1.5.3\nseverity = warning\ndisplay = Link %1 down\n");
    const QString reportDef = writeFile("rptdef.ini", "[By Name]\nkey = <EventName>, Event\n");
    ScriptedPresenter presenter;

    CConfig config;
    ASSERT_EQ(config.load(*m_store, trapDef, reportDef), 1);
    ASSERT_EQ(config.TrapDefs.size(), 1);
    EXPECT_EQ(config.TrapDefs.at(0).displayFlag, 1);  // missing reads as selected
    // Only one of the three flags changes, so the checks on logFlag and reportFlag below show that
    // the flags are stored separately.
    config.TrapDefs.at(0).displayFlag = 0;
    config.CategorySelection = 3;
    // save() is given only the settings store, so the flags go there and the definition files stay
    // as they were.
    config.save(*m_store);

    CConfig again;
    // A second object reads the same definition files again; the cleared flag can only reach it
    // through the settings.
    ASSERT_EQ(again.load(*m_store, trapDef, reportDef), 1);
    EXPECT_EQ(again.TrapDefs.at(0).logFlag, 1);
    EXPECT_EQ(again.TrapDefs.at(0).displayFlag, 0);
    EXPECT_EQ(again.TrapDefs.at(0).reportFlag, 1);
    EXPECT_EQ(again.CategorySelection, 3);
    // One presenter covers both loads, so this also shows that neither of them raised a message.
    EXPECT_TRUE(presenter.boxes.empty());
}

}  // namespace
}  // namespace vexmon
