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

// Writes the cell as a quoted field from `out` on and returns where it ended.
char* writeQuoted(char* out, std::string_view bytes)
{
    *out++ = '"';
    for (const char c : bytes) {
        *out++ = c;
        if (c == '"')
            *out++ = '"';
    }
    *out++ = '"';
    return out;
}

class Out {
public:
    explicit Out(QIODevice& device) : m_device(device) { m_buffer.reserve(Chunk + 4096); }

    void put(char c) { m_buffer.push_back(c); }
    void field(std::string_view bytes)
    {
        // Room for the worst case (every byte a quote), then one pass that copies and doubles.
        const size_t at = m_buffer.size();
        m_buffer.resize(at + 2 * bytes.size() + 2);
        m_buffer.resize(size_t(writeQuoted(m_buffer.data() + at, bytes) - m_buffer.data()));
    }
    bool endRecord()
    {
        m_buffer.append("\r\n", 2);
        return m_buffer.size() < Chunk || flush();
    }
    bool flush()
    {
        const bool ok = m_device.write(m_buffer.data(), qint64(m_buffer.size())) == qint64(m_buffer.size());
        m_buffer.clear();
        return ok;
    }

private:
    static constexpr size_t Chunk = size_t(1) << 20;
    QIODevice& m_device;
    std::string m_buffer;
};

} // namespace

bool writeShownRows(const ResultsModel& model, QIODevice& out)
{
    const CellStore& store = model.store();
    const int columns = model.columnCount();
    Out o(out);
    o.put('\xEF');
    o.put('\xBB');
    o.put('\xBF');
    for (int c = 0; c < columns; ++c) {
        if (c > 0)
            o.put(',');
        o.field(store.recordCount() > 0 ? store.cell(0, c) : std::string_view());
    }
    if (!o.endRecord())
        return false;
    // After a sort the rows lie anywhere in the column arenas, and reading them in display order
    // would miss the cache (and the TLB) twice per cell. So rows go in blocks: a block's cells are
    // read column by column in ascending record order, which walks memory forwards, into a
    // staging buffer, and written from there in display order. Rows already in file order are
    // written straight from the arenas.
    constexpr int Block = 65536;
    const int rows = model.rowCount();
    std::vector<std::pair<uint32_t, uint32_t>> order; // record, position in the block
    std::vector<std::pair<size_t, size_t>> spans;     // per position and column, in the stage
    std::string stage;
    for (int first = 0; first < rows; first += Block) {
        const int count = std::min(Block, rows - first);
        order.resize(size_t(count));
        bool ascending = true;
        for (int i = 0; i < count; ++i) {
            order[size_t(i)] = {uint32_t(model.sourceRow(first + i) + 1), uint32_t(i)};
            ascending = ascending && (i == 0 || order[size_t(i)].first > order[size_t(i) - 1].first);
        }
        if (ascending) {
            for (int i = 0; i < count; ++i) {
                for (int c = 0; c < columns; ++c) {
                    if (c > 0)
                        o.put(',');
                    o.field(store.cell(int(order[size_t(i)].first), c));
                }
                if (!o.endRecord())
                    return false;
            }
            continue;
        }
        std::sort(order.begin(), order.end());
        spans.resize(size_t(count) * size_t(columns));
        stage.clear();
        for (int c = 0; c < columns; ++c)
            for (const auto& [record, position] : order) {
                const std::string_view cell = store.cell(int(record), c);
                spans[size_t(position) * size_t(columns) + size_t(c)] = {stage.size(), cell.size()};
                stage.append(cell.data(), cell.size());
            }
        for (int i = 0; i < count; ++i) {
            for (int c = 0; c < columns; ++c) {
                if (c > 0)
                    o.put(',');
                const auto& [start, size] = spans[size_t(i) * size_t(columns) + size_t(c)];
                o.field(std::string_view(stage.data() + start, size));
            }
            if (!o.endRecord())
                return false;
        }
    }
    return o.flush();
}

std::optional<QString> saveShownRows(const ResultsModel& model, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (!writeShownRows(model, file)) {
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
