#include "csv_writer.h"

#include "results_model.h"

#include <QDir>
#include <QIODevice>
#include <QSaveFile>

#include <cstring>
#include <string>
#include <string_view>

namespace csv {

namespace {

class Out {
public:
    explicit Out(QIODevice& device) : m_device(device) { m_buffer.reserve(Chunk + 4096); }

    void put(char c)
    {
        m_buffer.push_back(c);
    }
    void field(std::string_view bytes)
    {
        m_buffer.push_back('"');
        // Most cells hold no quote; they are copied in one piece.
        for (size_t quote = bytes.find('"'); quote != std::string_view::npos; quote = bytes.find('"')) {
            m_buffer.append(bytes.data(), quote + 1);
            m_buffer.push_back('"');
            bytes.remove_prefix(quote + 1);
        }
        m_buffer.append(bytes.data(), bytes.size());
        m_buffer.push_back('"');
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
    const int rows = model.rowCount();
    for (int r = 0; r < rows; ++r) {
        const int source = model.sourceRow(r);
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                o.put(',');
            o.field(store.dataCell(source, c));
        }
        if (!o.endRecord())
            return false;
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
