#include "csv_reader.h"
#include "locale_encoding.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using Table = std::vector<std::vector<std::string>>;

Table cells(const CellStore& store)
{
    Table table;
    for (int r = 0; r < store.recordCount(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < store.columnCount(); ++c)
            row.emplace_back(store.cell(r, c));
        table.push_back(row);
    }
    return table;
}

Table parseText(const std::string& text)
{
    return cells(csv::parse(QByteArray(text.data(), qsizetype(text.size()))));
}

struct CsvCase {
    const char* name;
    std::string input;
    Table expected;
};

class CsvCases : public ::testing::TestWithParam<CsvCase> {};

TEST_P(CsvCases, ParsesAsExpected)
{
    const std::string& input = GetParam().input;
    const bool marked = input.rfind("\xEF\xBB\xBF", 0) == 0;
    const bool ascii = std::all_of(input.begin(), input.end(), [](char c) { return (c & 0x80) == 0; });
    if (!marked && !ascii && !testenv::localeIsUtf8())
        GTEST_SKIP() << testenv::NotUtf8LocaleReason;
    EXPECT_EQ(parseText(GetParam().input), GetParam().expected);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Csv, CsvCases,
    ::testing::Values(
        CsvCase{"ExportCsvShape",
                "\"Name\",\"Count\"\r\n\"Ann\",\"3\"\r\n\"Bob\",\"10\"\r\n",
                {{"Name", "Count"}, {"Ann", "3"}, {"Bob", "10"}}},
        CsvCase{"LfLineEnds", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
        CsvCase{"CrLineEnds", "a,b\r1,2\r", {{"a", "b"}, {"1", "2"}}},
        CsvCase{"NoFinalLineBreak", "a,b\n1,2", {{"a", "b"}, {"1", "2"}}},
        CsvCase{"DoubledQuotes", "h\n\"say \"\"hi\"\"\"\n", {{"h"}, {"say \"hi\""}}},
        CsvCase{"LineBreaksInsideQuotes", "h,i\n\"a\r\nb\",\"c\nd\"\n", {{"h", "i"}, {"a\r\nb", "c\nd"}}},
        CsvCase{"CommaInsideQuotes", "h\n\"O'Brien, Seán\"\n", {{"h"}, {"O'Brien, Seán"}}},
        CsvCase{"EmptyFields", "a,b,c\n,,\n\"\",x,\n", {{"a", "b", "c"}, {"", "", ""}, {"", "x", ""}}},
        CsvCase{"EmptyLinesSkipped", "a\n\n\r\n1\n\n", {{"a"}, {"1"}}},
        CsvCase{"QuotedEmptyLineIsARecord", "a\n\"\"\n", {{"a"}, {""}}},
        CsvCase{"ShortRecordPadded", "a,b,c\n1\n", {{"a", "b", "c"}, {"1", "", ""}}},
        CsvCase{"LongRecordWidensTable", "a,b\n1,2,3\n4\n", {{"a", "b", ""}, {"1", "2", "3"}, {"4", "", ""}}},
        CsvCase{"UnterminatedQuoteRunsToTheEnd", "a,b\n\"x,y\nz", {{"a", "b"}, {"x,y\nz", ""}}},
        CsvCase{"TextAfterClosingQuoteKept", "a,b\n\"ab\"cd,e\n", {{"a", "b"}, {"abcd", "e"}}},
        CsvCase{"QuoteInsideUnquotedField", "a,b\nx\"y,z\n", {{"a", "b"}, {"x\"y", "z"}}},
        CsvCase{"NulByteKept", "a,b\nx\0y,z\n"s, {{"a", "b"}, {"x\0y"s, "z"}}},
        CsvCase{"InvalidUtf8Kept", "a\n\xC3(\xFF\n", {{"a"}, {"\xC3(\xFF"}}},
        CsvCase{"Utf8ByteOrderMarkSkipped", "\xEF\xBB\xBF\"Identity\"\r\n\"DB1\"\r\n", {{"Identity"}, {"DB1"}}},
        CsvCase{"HeaderOnly", "\"a\",\"b\"\r\n", {{"a", "b"}}}, CsvCase{"Empty", "", {}}),
    [](const ::testing::TestParamInfo<CsvCase>& info) { return std::string(info.param.name); });

TEST(CsvReader, Utf16ByteOrderMarksSelectTheEncoding)
{
    const QString text = QStringLiteral("\"Name\",\"Size\"\r\n\"Zoë D'Arcy\",\"1.5\"\r\n");
    for (const auto encoding : {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
        QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
        const QByteArray bytes = encoder.encode(text);
        EXPECT_EQ(csv::detectEncoding(bytes),
                  encoding == QStringConverter::Utf16LE ? csv::Encoding::Utf16LE : csv::Encoding::Utf16BE);
        const CellStore store = csv::parse(bytes);
        ASSERT_EQ(store.recordCount(), 2);
        EXPECT_EQ(store.text(1, 0), QStringLiteral("Zoë D'Arcy"));
        EXPECT_EQ(store.text(0, 1), QStringLiteral("Size"));
    }
}

TEST(CsvReader, WithoutByteOrderMarkTheLocaleEncodingIsUsed)
{
    // The locale's encoding is UTF-8 here; on Windows it is the ANSI code page.
    const QByteArray bytes = QStringEncoder(QStringConverter::System).encode(QStringLiteral("h\nJosé\n"));
    EXPECT_EQ(csv::detectEncoding(bytes), csv::Encoding::Locale);
    EXPECT_EQ(csv::parse(bytes).text(1, 0), QStringLiteral("José"));
}

TEST(CsvReader, MissingOrUnreadableFileThrows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_THROW(csv::readFile(dir.filePath(QStringLiteral("missing.csv"))), std::runtime_error);
    EXPECT_THROW(csv::readFile(dir.path()), std::runtime_error); // a folder is not a file
}

// A plain reader written from the format's rules, one record and one field at a time, to check the
// streaming state machine against.
Table referenceParse(const std::string& s)
{
    Table records;
    size_t pos = 0;
    const size_t n = s.size();
    auto isLineEnd = [&](size_t p) { return p < n && (s[p] == '\r' || s[p] == '\n'); };
    auto skipLineEnd = [&] {
        if (s[pos] == '\r' && pos + 1 < n && s[pos + 1] == '\n')
            pos += 2;
        else
            ++pos;
    };
    while (pos < n) {
        if (isLineEnd(pos)) { // an empty line
            skipLineEnd();
            continue;
        }
        std::vector<std::string> record;
        for (;;) {
            std::string field;
            if (pos < n && s[pos] == '"') {
                ++pos;
                while (pos < n) {
                    if (s[pos] == '"') {
                        if (pos + 1 < n && s[pos + 1] == '"') {
                            field += '"';
                            pos += 2;
                            continue;
                        }
                        ++pos;
                        break;
                    }
                    field += s[pos++];
                }
            }
            while (pos < n && s[pos] != ',' && !isLineEnd(pos))
                field += s[pos++];
            record.push_back(field);
            if (pos < n && s[pos] == ',') {
                ++pos;
                if (pos == n) {
                    record.emplace_back();
                    break;
                }
                continue;
            }
            if (pos < n)
                skipLineEnd();
            break;
        }
        records.push_back(record);
    }
    size_t width = 0;
    for (const auto& r : records)
        width = std::max(width, r.size());
    for (auto& r : records)
        r.resize(width);
    return records;
}

TEST(CsvReader, RandomInputMatchesTheReferenceReaderWhereverItIsSplit)
{
    // Fixed seed: the same cases every run. Short texts over the characters that matter, split into
    // random pieces as the chunked file reader would hand them over.
    std::mt19937 random(4242);
    const std::string alphabet = std::string("ab,\"\"\r\n\n") + '\0' + "\xC3\xA9\xFF";
    for (int iteration = 0; iteration < 4000; ++iteration) {
        const size_t length = random() % 60;
        std::string text;
        for (size_t i = 0; i < length; ++i)
            text += alphabet[random() % alphabet.size()];
        std::vector<std::string_view> pieces;
        size_t at = 0;
        while (at < text.size()) {
            const size_t piece = 1 + random() % 7;
            pieces.emplace_back(text.data() + at, std::min(piece, text.size() - at));
            at += piece;
        }
        const Table expected = referenceParse(text);
        const CellStore whole = csv::parsePieces({std::string_view(text)});
        const CellStore split = csv::parsePieces(pieces);
        ASSERT_EQ(cells(whole), expected) << "input: " << ::testing::PrintToString(text);
        ASSERT_EQ(cells(split), expected) << "input: " << ::testing::PrintToString(text);
        for (int r = 0; r < split.recordCount(); ++r)
            for (int c = 0; c < split.columnCount(); ++c)
                ASSERT_NO_THROW((void)split.text(r, c));
    }
}

TEST(CsvReader, FileLargerThanOneReadChunkLoadsWhole)
{
    // Records with quoted multi-line fields and doubled quotes fall across the reader's 8 MB chunks.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("big.csv"));
    std::string text = "\xEF\xBB\xBF\"Name\",\"Note\",\"Id\"\r\n";
    int records = 0;
    while (text.size() < (9u << 20)) {
        text += "\"User " + std::to_string(records) + "\",\"line one\r\n\"\"quoted\"\" " +
                std::string(size_t(records % 97), 'x') + "\",\"" + std::to_string(records * 7) + "\"\r\n";
        ++records;
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), qint64(text.size()));
    file.close();

    const CellStore store = csv::readFile(path);
    ASSERT_EQ(store.dataRowCount(), records);
    ASSERT_EQ(store.columnCount(), 3);
    for (const int r : {0, 1, records / 2, records - 1}) {
        EXPECT_EQ(std::string(store.dataCell(r, 0)), "User " + std::to_string(r));
        EXPECT_EQ(std::string(store.dataCell(r, 1)), "line one\r\n\"quoted\" " + std::string(size_t(r % 97), 'x'));
        EXPECT_EQ(std::string(store.dataCell(r, 2)), std::to_string(r * 7));
    }
    EXPECT_EQ(cells(store), cells(csv::parse(QByteArray(text.data(), qsizetype(text.size())))));
}

} // namespace
