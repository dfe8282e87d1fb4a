/*
 * Checks how profile files are cut into sections and lines, and how single values are then read.
 * The reader tests open a file once and ask the same object for its section names and for the
 * lines of one section. Both answers are limited by a buffer of 10000 characters that also holds
 * the terminators, which is where the sizes in the cut-off tests come from. The value tests need
 * no file and run tables of text through the two free functions.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <climits>

#include "base/fifo_test_support.h"
#include "base/profile_reader.h"
#include "definitions/definition_test_support.h"

namespace vexmon {
namespace {

using test::DefinitionFileTest;
using ProfileReaderTest = DefinitionFileTest;

// Reduces lines to their text, so that a whole section can be compared in one expectation.
QStringList texts(const QList<ProfileLine>& lines)
{
    QStringList out;
    for (const ProfileLine& line : lines) out.append(line.text);
    return out;
}

TEST_F(ProfileReaderTest, SectionsInFileOrderAndTheirLines)
{
    ProfileReader file;
    // The text mixes line endings, a stray line before the first header, a blank line, padded
    // names, an empty header and a section repeated in another case.
    ASSERT_TRUE(file.open(write("a.ini", "stray = before any section\n"
                                         "[Zeta]\r\n"
                                         "  Key One  =  value, with \"quotes\" \\ and = sign  \r\n"
                                         "\n"
                                         "; a comment = kept for the caller\n"
                                         "no equals here\n"
                                         "[ Alpha ]\n"
                                         "x=1\n"
                                         "[]\n"
                                         "ignored=1\n"
                                         "[zeta]\n"
                                         "second=copy\n")));
    // The empty header is not listed, while the repeated section is, although a lookup by that
    // name reaches the first one.
    EXPECT_EQ(file.sectionNames(), (QStringList{"Zeta", "Alpha", "zeta"}));

    // A repeated name (in any case) reads as its first section.
    const QList<ProfileLine> lines = file.sectionLines("ZETA");
    // The blank line is skipped; the comment and the line without "=" count.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].key, "Key One");
    EXPECT_EQ(lines[0].value, "value, with \"quotes\" \\ and = sign");
    EXPECT_TRUE(lines[0].hasEquals);
    EXPECT_FALSE(lines[0].isComment);
    EXPECT_TRUE(lines[1].isComment);
    // A comment is split at its "=" and joined again like any other line, so the spaces around the
    // sign are lost.
    EXPECT_EQ(lines[1].text, "; a comment=kept for the caller");
    EXPECT_FALSE(lines[2].hasEquals);
    EXPECT_EQ(lines[2].key, "no equals here");

    // "[]" still ends Alpha, or "ignored=1" would show up here.
    EXPECT_EQ(texts(file.sectionLines("Alpha")), QStringList{"x=1"});
    EXPECT_TRUE(file.sectionLines("Missing").isEmpty());
}

TEST_F(ProfileReaderTest, MissingFileReadsAsEmpty)
{
    ProfileReader file;
    EXPECT_FALSE(file.open(missingPath()));
    EXPECT_TRUE(file.sectionNames().isEmpty());
}

// A definition file that is no regular file would block a read for good: it
// reads as missing, which the loaders report as definitions that did not load.
TEST_F(ProfileReaderTest, WhatIsNotARegularFileReadsAsMissing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath("trapdef.ini");
    ASSERT_TRUE(test::makeFifo(fifo));
    for (const QString& path : {fifo, dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        ProfileReader file;
        // The lambda may hold references because withoutHanging waits for the call's result before
        // it returns.
        EXPECT_FALSE(test::withoutHanging(fifo, [&file, &path] { return file.open(path); }));
        EXPECT_TRUE(file.sectionNames().isEmpty());
    }
}

TEST_F(ProfileReaderTest, SectionListStopsBeforeTheNameTheBufferWouldCut)
{
    // 99-character names take 100 characters each of the 10000; with the list's
    // final terminator, 99 fit and the 100th would be cut.
    QByteArray content;
    // 120 names would need 12000 characters, well past the limit. The number at the end of each
    // shows which was kept last: counting from 0, the 99th is 98.
    for (int i = 0; i < 120; ++i) content += "[" + QByteArray::number(i).rightJustified(99, 'N') + "]\nk=v\n";
    ProfileReader file;
    ASSERT_TRUE(file.open(write("names.ini", content)));
    const QStringList names = file.sectionNames();
    ASSERT_EQ(names.size(), 99);
    EXPECT_EQ(names.last(), QByteArray::number(98).rightJustified(99, 'N'));
}

TEST_F(ProfileReaderTest, SectionTextIsCutAtTheBuffer)
{
    const QByteArray longValue(100000, 'x');
    ProfileReader file;
    ASSERT_TRUE(file.open(write("long.ini", "[S]\nfirst=1\nlong=" + longValue + "\nafter=2\n[T]\nk=v\n")));
    const QList<ProfileLine> lines = file.sectionLines("S");
    // The cut ends the list as well, so "after=2" is missing.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].text, "first=1");
    // "first=1\0" + the cut line + "\0" + the final "\0" fill the 10000 characters.
    EXPECT_EQ(lines[1].text.size(), ProfileReader::kBufferSize - 8 - 2);
    EXPECT_TRUE(lines[1].text.startsWith("long=xxx"));
    // The cut belongs to that one answer: a section further down the file still reads whole.
    EXPECT_EQ(texts(file.sectionLines("T")), QStringList{"k=v"});
}

TEST_F(ProfileReaderTest, NulBytesEndTheirLine)
{
    static constexpr char kContent[] = "[S]\nkey=va\0lue\n\0\0\n[T\0]\nk=v\n";
    // The explicit size keeps the NUL bytes inside the text and leaves out only the literal's own
    // terminator.
    ProfileReader file;
    ASSERT_TRUE(file.open(write("nul.ini", QByteArray(kContent, sizeof(kContent) - 1))));
    EXPECT_EQ(file.sectionNames(), QStringList{"S"});
    // "[T" and "]" become two lines, neither of them a header, so "k=v" still belongs to S. The
    // line of two NULs leaves nothing behind.
    EXPECT_EQ(texts(file.sectionLines("S")), (QStringList{"key=va", "lue", "[T", "]", "k=v"}));
}

TEST(ProfileValueTest, LeadingInt)
{
    struct Case {
        const char* text;
        int expected;
    };
    // Leading spaces and one sign are accepted, then digits up to the first other character.
    // Without a digit right after the sign the result is 0, as for "- 3", and numbers beyond the
    // range of int stop at its limits.
    constexpr Case cases[] = {
        {"12", 12},
        {"12abc", 12},
        {"  -7", -7},
        {"+5", 5},
        {"abc", 0},
        {"", 0},
        {"- 3", 0},
        {"007", 7},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(leadingInt(QString::fromLatin1(c.text)), c.expected);
    }
}

TEST(ProfileValueTest, StripEnclosingQuotes)
{
    struct Case {
        const char* value;
        const char* expected;
    };
    // One pair of quotes goes, and only when the value both starts and ends with its own quote: a
    // lone quote stays, and so do inner quotes and the spaces inside the pair.
    constexpr Case cases[] = {
        {"\"abc\"", "abc"}, {"\" a b \"", " a b "}, {"\"\"", ""},         {"\"", "\""},
        {"\"abc", "\"abc"}, {"a\"b\"", "a\"b\""},   {"\"a\"b\"", "a\"b"}, {"plain", "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(stripEnclosingQuotes(QString::fromLatin1(c.value)), QString::fromLatin1(c.expected));
    }
}

}  // namespace
}  // namespace vexmon
