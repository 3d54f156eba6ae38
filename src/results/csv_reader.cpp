// A small CSV reader of our own, written for the result files of Export-Csv.
//
// Why not a library: Debian's CSV libraries hand every field over as a separate string (libcsv
// calls back per field for the caller to copy; Qt has no CSV reader), and the general-purpose
// ones decode to UTF-16 first. At a million rows that costs seconds and several times the file
// size in memory. This reader streams the file in 1 MB chunks through a resumable state machine
// and copies each field's unquoted UTF-8 bytes straight into its column's arena (CellStore), so a
// 220 MB file loads in one pass without ever being held whole. The format is small (RFC 4180 with
// line breaks in quotes); a randomized test with a fixed seed checks it against a plain reference
// reader and checks that malformed input never breaks it.

#include "csv_reader.h"

#include <QFile>
#include <QStringDecoder>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <limits>

namespace csv {

Encoding detectEncoding(const QByteArray& bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto n = bytes.size();
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return Encoding::Utf8Bom;
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE)
        return Encoding::Utf16LE;
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF)
        return Encoding::Utf16BE;
    return Encoding::Locale;
}

namespace {

// True when the locale's 8-bit encoding is UTF-8 (always so on Unix); a file without a
// byte-order mark is then used as it is.
bool localeIsUtf8()
{
    static const bool utf8 = [] {
        QStringDecoder decoder(QStringConverter::System);
        const QString decoded = decoder.decode(QByteArrayView("\xC3\xA9\xE2\x82\xAC"));
        return decoded == QString(QChar(0x00E9)) + QChar(0x20AC);
    }();
    return utf8;
}

QByteArray decodeToUtf8(QStringConverter::Encoding encoding, QByteArrayView bytes)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return text.toUtf8();
}

// The next quote in [p, end), or null. Most fields are shorter than 16 bytes, so one vector compare
// usually finds it, without a library call per field.
inline const char* findQuote(const char* p, const char* end)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    for (; end - p >= 16; p += 16) {
        const auto mask =
            unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), quote)));
        if (mask != 0)
            return p + __builtin_ctz(mask);
    }
#endif
    return static_cast<const char*>(std::memchr(p, '"', size_t(end - p)));
}

// Resumable: feed() takes any piece of the text, so a field or a record may span two pieces.
class StreamParser {
public:
    void feed(const char* d, size_t n)
    {
        size_t i = 0;
        while (i < n && !m_tooLarge) {
            switch (m_state) {
            case State::AfterCR:
                m_state = State::FieldStart;
                if (d[i] == '\n')
                    ++i;
                break;
            case State::FieldStart: {
                const char c = d[i];
                if (c == '"') {
                    openField();
                    m_state = State::Quoted;
                    ++i;
                } else if (c == ',') {
                    openField();
                    closeField();
                    ++m_column;
                    ++i;
                } else if (c == '\n' || c == '\r') {
                    if (m_column > 0) { // a record that ends with an empty field
                        openField();
                        closeField();
                        endRecord();
                    } // else an empty line: no record
                    m_state = c == '\r' ? State::AfterCR : State::FieldStart;
                    ++i;
                } else {
                    openField();
                    m_state = State::Unquoted;
                }
                break;
            }
            case State::Unquoted: {
                size_t j = i;
                while (j < n && d[j] != ',' && d[j] != '\n' && d[j] != '\r')
                    ++j;
                append(d + i, j - i);
                i = j;
                if (i < n)
                    i = delimiter(d[i], i);
                break;
            }
            case State::Quoted: {
                const char* q = findQuote(d + i, d + n);
                size_t end = q ? size_t(q - d) : n;
                append(d + i, end - i);
                // The usual closing quote, right before a separator: the field ends here without
                // going through the states after a quote. While the next field opens with a quote
                // too (every field of Export-Csv), it is read here as well, without a trip through
                // the states between.
                while (q && end + 2 < n && (d[end + 1] == ',' || d[end + 1] == '\r' || d[end + 1] == '\n') &&
                       !m_tooLarge) {
                    size_t next = end + 2;
                    if (d[end + 1] == '\r' && d[next] == '\n')
                        ++next;
                    if (next >= n || d[next] != '"')
                        break;
                    delimiter(d[end + 1], end + 1);
                    if (m_tooLarge)
                        break;
                    openField();
                    i = next + 1;
                    m_state = State::Quoted;
                    q = findQuote(d + i, d + n);
                    end = q ? size_t(q - d) : n;
                    append(d + i, end - i);
                }
                if (m_tooLarge) {
                    i = n;
                } else if (q && end + 1 < n && (d[end + 1] == ',' || d[end + 1] == '\r' || d[end + 1] == '\n')) {
                    i = delimiter(d[end + 1], end + 1);
                } else if (q) {
                    m_state = State::QuoteInQuoted;
                    i = end + 1;
                } else {
                    i = n;
                }
                break;
            }
            case State::QuoteInQuoted:
                if (d[i] == '"') { // "" stands for one quote
                    append(d + i, 1);
                    m_state = State::Quoted;
                    ++i;
                } else {
                    // The closing quote. Text up to the next separator is kept as it stands.
                    m_state = State::Unquoted;
                }
                break;
            }
        }
    }

    // The end of the text closes an open field and record; an unterminated quote keeps what it held.
    // Throws ReadError when the text is more than the store can hold.
    CellStore finish()
    {
        if (m_tooLarge)
            throw ReadError(m_tooLarge);
        if (m_state == State::Unquoted || m_state == State::Quoted || m_state == State::QuoteInQuoted) {
            closeField();
            endRecord();
        } else if (m_state == State::FieldStart && m_column > 0) {
            openField();
            closeField();
            endRecord();
        }
        m_state = State::FieldStart;
        return m_builder.finish();
    }

    CellStore::Builder& builder() { return m_builder; }
    // The store cannot hold the text: nothing more is taken, and finish() says why.
    bool tooLarge() const { return m_tooLarge != nullptr; }

private:
    enum class State { FieldStart, Unquoted, Quoted, QuoteInQuoted, AfterCR };

    void openField() { m_builder.beginField(m_column); }
    // A cell is found through a 32-bit offset into its column's text, so a column's text ends at
    // 4 GiB; and the grid counts rows in an int. Past either limit the rows would be cut or wrong, so
    // the whole result is refused instead.
    void append(const char* data, size_t size)
    {
        if (size > 0 && !m_builder.append(m_column, data, size))
            m_tooLarge = "The result is too large to load: a column holds more than 4 GiB of text.";
    }
    void closeField() { m_builder.endField(m_column); }
    void endRecord()
    {
        m_builder.endRecord(m_column + 1);
        m_column = 0;
        if (m_builder.records() == std::numeric_limits<int>::max())
            m_tooLarge = "The result is too large to load: it has more rows than the grid can show.";
    }
    // d[i] is ',', '\n' or '\r' after an open field; returns the next position.
    size_t delimiter(char c, size_t i)
    {
        closeField();
        if (c == ',') {
            ++m_column;
            m_state = State::FieldStart;
        } else {
            endRecord();
            m_state = c == '\r' ? State::AfterCR : State::FieldStart;
        }
        return i + 1;
    }

    CellStore::Builder m_builder;
    State m_state = State::FieldStart;
    int m_column = 0;
    const char* m_tooLarge = nullptr;
};

} // namespace

CellStore parse(QByteArray bytes)
{
    qsizetype begin = 0;
    switch (detectEncoding(bytes)) {
    case Encoding::Utf8Bom:
        begin = 3;
        break;
    case Encoding::Utf16LE:
        bytes = decodeToUtf8(QStringConverter::Utf16LE, QByteArrayView(bytes).sliced(2));
        break;
    case Encoding::Utf16BE:
        bytes = decodeToUtf8(QStringConverter::Utf16BE, QByteArrayView(bytes).sliced(2));
        break;
    case Encoding::Locale:
        if (!localeIsUtf8())
            bytes = decodeToUtf8(QStringConverter::System, bytes);
        break;
    }
    StreamParser parser;
    parser.feed(bytes.constData() + begin, size_t(bytes.size() - begin));
    return parser.finish();
}

CellStore parsePieces(const std::vector<std::string_view>& pieces)
{
    StreamParser parser;
    for (const std::string_view piece : pieces)
        parser.feed(piece.data(), piece.size());
    return parser.finish();
}

namespace {

qint64 readSome(QFile& file, const QString& path, char* into, qint64 size)
{
    const qint64 n = file.read(into, size);
    if (n < 0)
        throw ReadError("cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    return n;
}

} // namespace

CellStore readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReadError("cannot open " + path.toStdString() + ": " + file.errorString().toStdString());

    // Small enough to stay in the core's cache between the copy into it and the parse.
    constexpr qint64 kChunk = 1 << 20;
    QByteArray chunk(qsizetype(kChunk), Qt::Uninitialized);
    qint64 got = readSome(file, path, chunk.data(), kChunk);
    const QByteArray head = QByteArray::fromRawData(chunk.constData(), qsizetype(std::min<qint64>(got, 3)));
    const Encoding encoding = detectEncoding(head);

    if (encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE ||
        (encoding == Encoding::Locale && !localeIsUtf8())) {
        // Text that must be decoded first: rare, so it may take the whole file at once.
        QByteArray all = chunk.left(qsizetype(got));
        chunk.clear();
        for (;;) {
            QByteArray more(qsizetype(kChunk), Qt::Uninitialized);
            const qint64 n = readSome(file, path, more.data(), kChunk);
            if (n == 0)
                break;
            all.append(more.constData(), qsizetype(n));
        }
        return parse(std::move(all));
    }

    StreamParser parser;
    const qint64 fileSize = file.size();
    qint64 consumed = 0;
    qsizetype begin = encoding == Encoding::Utf8Bom ? 3 : 0;
    bool reserved = false;
    while (got > 0 && !parser.tooLarge()) {
        parser.feed(chunk.constData() + begin, size_t(got - begin));
        consumed += got;
        begin = 0;
        // After the first chunk the rest of the file can be estimated, and every column's arrays
        // are grown once instead of step by step.
        if (!reserved && consumed < fileSize && parser.builder().records() > 100) {
            reserved = true;
            parser.builder().reserveFor(double(fileSize) / double(consumed) * 1.03);
        }
        got = readSome(file, path, chunk.data(), kChunk);
    }
    chunk.clear();
    return parser.finish();
}

} // namespace csv
