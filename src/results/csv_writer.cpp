#include "csv_writer.h"

#include "results_model.h"

#include <QDir>
#include <QIODevice>
#include <QSaveFile>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace csv {

namespace {

// The first bytes that make a spreadsheet read a cell as a formula (OWASP, CSV Injection).
bool startsFormula(std::string_view bytes)
{
    return !bytes.empty() && std::string_view("=+-@\t\r").find(bytes.front()) != std::string_view::npos;
}

// Writes the cell as a quoted field from `out` on and returns where it ended; out has room for
// 2 * size + 3 bytes. Most cells hold no quote and are copied whole.
char* writeQuoted(char* out, std::string_view bytes, bool guardFormulas)
{
    *out++ = '"';
    if (guardFormulas && startsFormula(bytes))
        *out++ = '\'';
    const char* from = bytes.data();
    const char* const end = from + bytes.size();
    while (from != end) {
        const auto* quote = static_cast<const char*>(std::memchr(from, '"', size_t(end - from)));
        const char* stop = quote ? quote + 1 : end;
        std::memcpy(out, from, size_t(stop - from));
        out += stop - from;
        if (quote)
            *out++ = '"';
        from = stop;
    }
    *out++ = '"';
    return out;
}

class Out {
public:
    Out(QIODevice& device, const Form& form) : m_device(device), m_buffer(Chunk + 4096), m_guard(form.guardFormulas)
    {
        const QByteArray separator = form.separator.toUtf8();
        if (!separator.isEmpty() && !separator.contains('"') && !separator.contains('\r') && !separator.contains('\n'))
            m_separator.assign(separator.constData(), size_t(separator.size()));
    }

    void put(char c)
    {
        room(1);
        m_buffer[m_used++] = c;
    }
    void separator()
    {
        if (m_separator.size() == 1) [[likely]]
            return put(m_separator.front());
        room(m_separator.size());
        std::memcpy(m_buffer.data() + m_used, m_separator.data(), m_separator.size());
        m_used += m_separator.size();
    }
    void field(std::string_view bytes)
    {
        // Room for the worst case (every byte a quote, and the apostrophe), then one pass that
        // copies and doubles.
        room(2 * bytes.size() + 3);
        m_used = size_t(writeQuoted(m_buffer.data() + m_used, bytes, m_guard) - m_buffer.data());
    }
    bool endRecord()
    {
        room(2);
        m_buffer[m_used++] = '\r';
        m_buffer[m_used++] = '\n';
        return m_ok && (m_used < Chunk || flush());
    }
    bool flush()
    {
        m_ok = m_ok && m_device.write(m_buffer.data(), qint64(m_used)) == qint64(m_used);
        m_used = 0;
        return m_ok;
    }

private:
    void room(size_t bytes)
    {
        if (m_buffer.size() - m_used >= bytes) [[likely]]
            return;
        flush();
        if (m_buffer.size() < bytes)
            m_buffer.resize(bytes); // one cell larger than the buffer
    }

    static constexpr size_t Chunk = size_t(1) << 20;
    QIODevice& m_device;
    std::vector<char> m_buffer;
    size_t m_used = 0;
    bool m_ok = true;
    bool m_guard;
    std::string m_separator = ",";
};

} // namespace

Form excelForm(const QString& listSeparator)
{
    return Form{listSeparator, true};
}

QString saveTypes()
{
    return ExportCsvType + QStringLiteral(";;") + ExcelCsvType;
}

Form formForType(const QString& type, const QString& listSeparator)
{
    return type == ExcelCsvType ? excelForm(listSeparator) : Form{};
}

bool writeShownRows(const ResultsModel& model, QIODevice& out, const Form& form)
{
    const CellStore& store = model.store();
    const int columns = model.columnCount();
    Out o(out, form);
    o.put('\xEF');
    o.put('\xBB');
    o.put('\xBF');
    for (int c = 0; c < columns; ++c) {
        if (c > 0)
            o.separator();
        o.field(store.recordCount() > 0 ? store.cell(0, c) : std::string_view());
    }
    if (!o.endRecord())
        return false;
    // After a sort the rows lie anywhere in the column arenas, and reading them in display order
    // would miss the cache and the TLB twice per cell. So rows go in blocks: a block's cells are
    // read column by column in ascending record order, which walks each arena forwards (where a
    // cell lies first, then its bytes, each asked for ahead). Each cell is appended to the piece
    // of the block that holds its display row, a few dozen streams written in order; a piece is
    // small enough to stay in the core's cache while its rows are then written in display order.
    // Rows already in file order are written straight from the arenas.
    constexpr int Block = 65536;
    constexpr int PieceBits = 9;
    constexpr size_t SpanAhead = 32, BytesAhead = 16;
    const int rows = model.rowCount();
    struct Cell {
        uint32_t slot; // row in the piece * columns + column
        uint32_t size;
    };
    struct Piece {
        std::string bytes;       // the cells, in the order of `cells`
        std::vector<Cell> cells; // column by column, in record order
    };
    std::vector<uint64_t> order;        // record << 32 | position in the block
    std::vector<CellStore::Span> where; // per record of the block, in record order
    std::vector<Piece> pieces;
    std::vector<std::string_view> shown; // one piece's cells, by row and column
    for (int first = 0; first < rows; first += Block) {
        const int count = std::min(Block, rows - first);
        order.resize(size_t(count));
        bool ascending = true;
        for (int i = 0; i < count; ++i) {
            order[size_t(i)] = uint64_t(model.sourceRow(first + i) + 1) << 32 | uint32_t(i);
            ascending = ascending && (i == 0 || order[size_t(i)] > order[size_t(i) - 1]);
        }
        if (ascending) {
            for (int i = 0; i < count; ++i) {
                const int record = int(order[size_t(i)] >> 32);
                for (int c = 0; c < columns; ++c) {
                    if (c > 0)
                        o.separator();
                    o.field(store.cell(record, c));
                }
                if (!o.endRecord())
                    return false;
            }
            continue;
        }
        std::sort(order.begin(), order.end());
        where.resize(order.size());
        pieces.resize(size_t(((count - 1) >> PieceBits) + 1));
        for (Piece& piece : pieces) {
            piece.bytes.clear();
            piece.cells.clear();
        }
        for (int c = 0; c < columns; ++c) {
            for (size_t k = 0; k < order.size(); ++k) {
                if (k + SpanAhead < order.size())
                    store.prefetchSpan(int(order[k + SpanAhead] >> 32), c);
                where[k] = store.span(int(order[k] >> 32), c);
            }
            for (size_t k = 0; k < order.size(); ++k) {
#if defined(__GNUC__) || defined(__clang__)
                if (k + BytesAhead < order.size())
                    __builtin_prefetch(store.bytesAt(c, where[k + BytesAhead].start));
#endif
                const std::string_view cell = store.cellAt(c, where[k]);
                const auto position = uint32_t(order[k]);
                Piece& piece = pieces[position >> PieceBits];
                piece.bytes.append(cell.data(), cell.size());
                const uint32_t row = position & ((1u << PieceBits) - 1);
                piece.cells.push_back({row * uint32_t(columns) + uint32_t(c), uint32_t(cell.size())});
            }
        }
        for (size_t p = 0; p < pieces.size(); ++p) {
            const Piece& piece = pieces[p];
            const size_t pieceRows = std::min(size_t(1) << PieceBits, size_t(count) - (p << PieceBits));
            shown.resize(pieceRows * size_t(columns));
            const char* at = piece.bytes.data();
            for (const Cell& cell : piece.cells) {
                shown[cell.slot] = std::string_view(at, cell.size);
                at += cell.size;
            }
            for (size_t i = 0; i < pieceRows; ++i) {
                for (int c = 0; c < columns; ++c) {
                    if (c > 0)
                        o.separator();
                    o.field(shown[i * size_t(columns) + size_t(c)]);
                }
                if (!o.endRecord())
                    return false;
            }
        }
    }
    return o.flush();
}

std::optional<QString> saveShownRows(const ResultsModel& model, const QString& path, const Form& form)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (!writeShownRows(model, file, form)) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

QString proposedFileName(const QString& queryName, const QDate& date)
{
    QString name = queryName + u' ' + date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".csv");
    for (QChar& ch : name)
        if (ch.unicode() < 0x20 || ch == u'\x7f' || QStringView(u"\\/:*?\"<>|").contains(ch))
            ch = u'_';
    return name;
}

} // namespace csv
