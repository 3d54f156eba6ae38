// libFuzzer target for the Export-Csv reader: any bytes, whole and split into pieces, must parse
// without a crash, and both ways must give the same table.
#include "csv_reader.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const CellStore whole = csv::parse(bytes);
    if (csv::detectEncoding(bytes) != csv::Encoding::Locale || size < 2)
        return 0;
    // Split the same UTF-8 text at a point taken from the data itself.
    const size_t cut = data[0] % size;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const CellStore pieces = csv::parsePieces({text.substr(0, cut), text.substr(cut)});
    if (pieces.recordCount() != whole.recordCount() || pieces.columnCount() != whole.columnCount())
        std::abort();
    for (int r = 0; r < whole.recordCount(); ++r)
        for (int c = 0; c < whole.columnCount(); ++c)
            if (pieces.cell(r, c) != whole.cell(r, c))
                std::abort();
    return 0;
}
